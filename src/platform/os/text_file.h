#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text files read and written line by line, as the files shared with the
// outside are kept: Windows-1252 on disk, every line ended by CR LF. Reading
// accepts lines ended by CR LF, LF or CR alike.
//
// Failures throw core::Error: 53 the file does not exist (reading), 76 its
// folder does not exist, 70 permission denied, 75 any other access failure.
namespace core {
class HeldFolder;
}

namespace os {

using core::HeldFolder;

// Every line of the file, without line ends. A last line without an end is
// a line; "a\r\n" is one line, an empty file none.
QStringList readLines(const QString& path);

// The first line, or nothing when the file is empty.
std::optional<QString> readFirstLine(const QString& path);

// Writes the file anew (created or replaced whole) with these lines, each
// followed by CR LF.
void writeLines(const QString& path, const QStringList& lines);

// The same for the file `name` of a held folder, reached through it: a
// link there is never read nor written through (writing replaces it).
QStringList readLines(const HeldFolder& folder, const QString& name);
void writeLines(const HeldFolder& folder, const QString& name, const QStringList& lines);

// Adds lines at the end of the file, creating it when missing.
void appendLines(const QString& path, const QStringList& lines);
void appendLine(const QString& path, const QString& line);

// Splits decoded text into lines at CR LF, LF or CR.
QStringList splitLines(QStringView text);

// Encodes lines for disk: Windows-1252, each line followed by CR LF.
QByteArray joinLines(const QStringList& lines);

} // namespace os
