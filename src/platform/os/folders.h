#pragma once

#include <QString>

// The program's folders and path helpers. Paths use the native separator.
namespace os {

// The folder of the program's own files (layouts, QUELVO.INI, help pages):
// the environment variable QUELVO_HOME when it is set, else the folder of
// the executable (found also before the application object is made).
// Without a trailing separator.
QString programFolder();

// The folder of the file that tells every program of the shop where the data
// folder is (the machine's "system folder"): QUELVO_SYSTEM_DIR when set,
// else the user's configuration folder (created when missing). Without a
// trailing separator.
QString systemFolder();

// `name` inside `folder`, joined with exactly one separator; an absolute
// `name` is returned as it is.
QString joinPath(const QString& folder, const QString& name);

// The folder path ending in the native separator, as the data folder's path
// always does ("/home/loja/dados/"). An empty path stays empty.
QString withTrailingSeparator(const QString& folder);

// Creates one folder. Throws core::Error 75 when it exists already and 76
// when its parent folder does not exist.
void makeFolder(const QString& path);

// The entry of `folder` whose name equals `name` without regard to case
// ("dravik.mdb" finds "DRAVIK.MDB"), preferring the exact spelling; when
// there is none, joinPath(folder, name).
QString findNoCase(const QString& folder, const QString& name);

} // namespace os
