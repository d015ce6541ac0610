// How the engine's own file system opens files, in a data folder that other
// users of a share write to (engine_files.cpp).
#pragma once

namespace data::detail {

// Puts this layer's rules under every file the engine opens (the database,
// its journals, -wal and -shm, the copies of a backup and of compaction),
// once for the process, before the first is opened:
// - a file the engine makes is made new (O_EXCL); where one is already at
//   its name, that one is opened instead, never through a link;
// - a plain file that has another name besides the one opened (a hard link,
//   which may lead to another user's file) is refused: the open fails with
//   EMLINK, and the engine reports that it cannot open it;
// - a file of a held folder (FolderEntry::enginePath()), and that folder
//   when the engine syncs it, are reached through the folder's descriptor,
//   relative to it, whether or not the system lists its descriptors.
void guardEngineFiles();

// True unless the plain file open at `fd` has a name besides `path` (a hard
// link) or `path` no longer leads to it; errno EMLINK then. Other kinds of
// file are true.
bool isSoleName(int fd, const char* path);

} // namespace data::detail
