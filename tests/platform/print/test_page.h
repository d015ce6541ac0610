#pragma once

#include "platform/print/printer.h"

#include <QStringList>
#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace print_test {

// Prints the two-page test document the way the shop's reports do: character
// cells, an empty Arial line to open the page, then Courier New 10 at
// explicit rows and columns, with rules.
void printTestPage(print::Printer& printer);

// What printTestPage() shows, page by page, as character grids.
QStringList expectedPage1();
QStringList expectedPage2();

// A grid without its rule rows and rule characters: what a text extractor
// finds on the page.
QStringList textOnly(const print::RecordedPage& page);

} // namespace print_test
