#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace testing_support {

// Runs a program and answers what it wrote on its standard output; empty
// when it could not run or failed.
QString runProgram(const QString& program, const QStringList& arguments);

// The lines that hold more than blanks.
QStringList nonEmptyLines(const QStringList& lines);

// The text of a PDF file as poppler's "pdftotext -fixed 6" lays it out: one
// list of non-empty lines a page, trailing blanks cut. Courier New 10 is 6
// points a column, so a character printed in column c stands at position c
// of its line. Nothing when pdftotext is missing.
std::vector<QStringList> pdfTextPages(const QString& file);

// True when pdftotext can be run.
bool hasPdfToText();

} // namespace testing_support
