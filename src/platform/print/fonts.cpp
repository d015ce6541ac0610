/*
 * Builds the QFont for a print font and measures text with that same QFont, so measured widths and
 * line heights match what is painted with it.
 */
#include "platform/print/fonts.h"

#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>

namespace print::detail {

QString familyFor(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (key == QLatin1String("times new roman"))
        return QStringLiteral("Liberation Serif");
    return name.trimmed();
}

QFont qFont(const Font& font)
{
    QFont result(familyFor(font.name));
    // 12 points become 240 pixels, one per twip; the minimum of 1 is there because Qt refuses a
    // pixel size of zero or less.
    result.setPixelSize(std::max(1, qRound(font.size * 20)));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    // Kerning and hinting would make a text's width depend on letter pairs and on pixel rounding.
    result.setKerning(false);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

Metrics metrics(const Font& font)
{
    const QFontMetricsF m(qFont(font));
    return {m.ascent(), m.lineSpacing()};
}

double textWidth(const Font& font, const QString& text)
{
    return QFontMetricsF(qFont(font)).horizontalAdvance(text);
}

} // namespace print::detail
