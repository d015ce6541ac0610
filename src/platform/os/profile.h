#pragma once

#include <QString>

// Profile (INI) files: "[section]" lines followed by "key=value" lines,
// Windows-1252 with CR LF on disk, as the files other programs of the shop
// also read. Section and key names match without regard to case; blanks
// around names and values are ignored; lines starting with ";" are comments.
namespace os {

// The size of the answer buffer that callers traditionally pass.
inline constexpr int ProfileBufferSize = 255;

// The value of `key` in `section` of the file at `path`, or `defaultValue`
// (without its trailing blanks) when the file, the section or the key is
// missing. A value enclosed in a matching pair of double or single quotes
// loses them. Like the answer of a buffer of `bufferSize` characters that
// ends in a terminating NUL, the result holds at most bufferSize - 1
// characters (254 for the usual 255).
QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& path, int bufferSize = ProfileBufferSize);

// Sets `key` in `section` to `value`, creating the file, the section or the
// key as needed; an existing key keeps its place and spelling, the rest of
// the file is kept as it is. False when the file cannot be written (its
// folder missing, no permission).
bool writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& path);

// Removes one key, or a whole section with its keys. True when the file is
// as asked afterwards (nothing to remove counts as success).
bool removeProfileKey(const QString& section, const QString& key, const QString& path);
bool removeProfileSection(const QString& section, const QString& path);

} // namespace os
