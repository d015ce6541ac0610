#pragma once

#include <QString>

// File and folder failures are thrown as core::Error, like every other
// failure of the platform, carrying the numbers the callers test.
namespace core {

namespace err {
inline constexpr int TypeMismatch = 13;      // text that is not a number or a date
inline constexpr int FileNotFound = 53;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;      // reading a line past the end of a file
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;    // e.g. creating a folder that exists
inline constexpr int PathNotFound = 76;
} // namespace err

// The Portuguese text of one of the numbers above (empty for others).
QString describe(int number);

// Why a system call failed with `error` (an errno value), in Portuguese,
// as a clause that follows a file's name ("é um link para outro lugar").
QString systemCause(int error);

// Throws Error(number) with its text, followed by `detail` (usually
// the path) in parentheses when one is given.
[[noreturn]] void fail(int number, const QString& detail = {});

} // namespace core
