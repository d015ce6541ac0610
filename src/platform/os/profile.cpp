#include "platform/os/profile.h"

#include "platform/core/error.h"
#include "platform/os/text_file.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace os {

namespace {

// A section header gives its name; other lines give nothing.
std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// For a "key=value" line, its key; blank and comment lines have none.
std::optional<QString> keyOf(const QString& line)
{
    if (isComment(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The file's lines (none for a missing file); nothing when the file exists
// but cannot be read, so a write never replaces a file it could not read.
std::optional<QStringList> loadLines(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringList();
    try {
        return readLines(path);
    } catch (const core::Error&) {
        return std::nullopt;
    }
}

bool store(const QString& path, const QStringList& lines)
{
    try {
        writeLines(path, lines);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

// A section's header line and the end of its body (the next header, or the
// end of the file); header is -1 when the section is missing. The first
// section of that name counts.
struct Span {
    qsizetype header = -1;
    qsizetype end = -1;
};

Span findSection(const QStringList& lines, const QString& section)
{
    Span span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(*name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

qsizetype findKey(const QStringList& lines, const Span& span, const QString& key)
{
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && sameName(*k, key))
            return i;
    }
    return -1;
}

QString unquoted(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

} // namespace

QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& path, int bufferSize)
{
    const qsizetype room = std::max(bufferSize - 1, 0);
    QString value = withoutTrailingBlanks(defaultValue);
    const QStringList lines = loadLines(path).value_or(QStringList());
    const Span span = findSection(lines, section);
    if (span.header >= 0) {
        const qsizetype at = findKey(lines, span, key);
        if (at >= 0) {
            const QString& line = lines[at];
            value = unquoted(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed());
        }
    }
    return value.left(room);
}

bool writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& path)
{
    auto loaded = loadLines(path);
    if (!loaded)
        return false;
    QStringList& lines = *loaded;
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    const Span span = findSection(lines, section);
    if (span.header < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines.append(entry);
        return store(path, lines);
    }
    const qsizetype at = findKey(lines, span, key);
    if (at >= 0) {
        const QString& line = lines[at];
        lines[at] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        return store(path, lines);
    }
    // After the section's last non-blank line, so a blank line that
    // separates it from the next section stays in place.
    qsizetype insertAt = span.end;
    while (insertAt > span.header + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, entry);
    return store(path, lines);
}

bool removeProfileKey(const QString& section, const QString& key, const QString& path)
{
    auto loaded = loadLines(path);
    if (!loaded)
        return false;
    QStringList& lines = *loaded;
    const Span span = findSection(lines, section);
    const qsizetype at = span.header >= 0 ? findKey(lines, span, key) : -1;
    if (at < 0)
        return true;
    lines.removeAt(at);
    return store(path, lines);
}

bool removeProfileSection(const QString& section, const QString& path)
{
    auto loaded = loadLines(path);
    if (!loaded)
        return false;
    QStringList& lines = *loaded;
    const Span span = findSection(lines, section);
    if (span.header < 0)
        return true;
    lines.remove(span.header, span.end - span.header);
    return store(path, lines);
}

} // namespace os
