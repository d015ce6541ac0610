/*
 * Gets the text of a PDF by running pdftotext and cutting its output at form feeds into pages,
 * then at newlines into lines. A failed run comes back as an empty string, which ends as an empty
 * vector of pages.
 */
#include "support/pdf_text.h"

#include <QProcess>
#include <QStandardPaths>

namespace testing_support {

QString runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList nonEmptyLines(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            result << line;
    return result;
}

std::vector<QStringList> pdfTextPages(const QString& file)
{
    const QString text = runProgram(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-fixed"), QStringLiteral("6"), file, QStringLiteral("-")});
    std::vector<QStringList> pages;
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        }
        pages.push_back(nonEmptyLines(lines));
    }
    // A form feed ends each page, so two pages split into three pieces and the empty last one goes
    // here. Blank pages between others stay as empty lists, so index n remains page n + 1.
    while (!pages.empty() && pages.back().isEmpty())
        pages.pop_back();
    return pages;
}

bool hasPdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

} // namespace testing_support
