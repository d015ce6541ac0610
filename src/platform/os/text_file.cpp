/*
 * Moves text between lists of lines and Windows-1252 bytes on disk. Reading fetches the whole
 * file, decodes it and splits it; writing encodes all lines into one block before handing it over.
 * The overloads for a path and for a held folder share splitLines and joinLines, so both keep the
 * same line format.
 */
#include "platform/os/text_file.h"

#include "platform/os/cp1252.h"
#include "platform/os/error.h"
#include "platform/os/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace os {

namespace {

// The order matters: a file in a missing folder is missing too, so the folder is tested first. A
// missing file is an error only when reading, since the writers create it.
[[noreturn]] void failOpen(const QFileDevice& file, const QString& path, bool reading)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        fail(err::PathNotFound, path);
    if (reading && !info.exists())
        fail(err::FileNotFound, path);
    if (file.error() == QFileDevice::PermissionsError)
        fail(err::PermissionDenied, path);
    fail(err::PathFileAccess, path);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A directory is refused here without being opened, and failOpen then reports it as
    // PathFileAccess.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        failOpen(file, path, true);
    return file.readAll();
}

} // namespace

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start).toString());
        // CR LF counts as one end: "a\r\n\nb" gives "a", "" and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text that finishes with a line end leaves nothing after it, so no empty last line is added.
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

QByteArray joinLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += toCp1252(line);
        out += "\r\n";
    }
    return out;
}

QStringList readLines(const QString& path)
{
    return splitLines(fromCp1252(readAll(path)));
}

std::optional<QString> readFirstLine(const QString& path)
{
    // A file that begins with a blank line answers an empty string, not nullopt.
    const QStringList lines = readLines(path);
    if (lines.isEmpty())
        return std::nullopt;
    return lines.front();
}

void writeLines(const QString& path, const QStringList& lines)
{
    // Written beside the file and renamed over it, so a failure never
    // leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failOpen(file, path, false);
    const QByteArray bytes = joinLines(lines);
    // Until commit() succeeds the old file stays in place; leaving by the exception discards the
    // temporary one.
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(err::PathFileAccess, path);
}

QStringList readLines(const HeldFolder& folder, const QString& name)
{
    return splitLines(fromCp1252(folder.readWhole(name)));
}

void writeLines(const HeldFolder& folder, const QString& name, const QStringList& lines)
{
    folder.writeWhole(name, joinLines(lines));
}

void appendLines(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        failOpen(file, path, false);
    const QByteArray bytes = joinLines(lines);
    // The flush brings a failure of the buffered write out here, where it can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(err::PathFileAccess, path);
}

void appendLine(const QString& path, const QString& line)
{
    appendLines(path, QStringList{line});
}

} // namespace os
