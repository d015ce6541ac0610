#pragma once

#include "platform/data/error.h"

namespace print {

// Printer failures are thrown as the program's one error type, carrying the
// number the callers test (482: no printer, or the printer cannot be used)
// and a Portuguese description.
using Error = data::Error;

namespace err {
inline constexpr int InvalidValue = 380;  // a paper code, size or scale the printer does not know
inline constexpr int PrinterError = 482;  // no printer installed, or it cannot be used
inline constexpr int FolderRefused = 75;  // the PDF printer's folder is a link: its text says so
} // namespace err

// Throws Error(number) with its standard description, followed by `detail`
// when one is given.
[[noreturn]] void raise(int number, const QString& detail = {});

} // namespace print
