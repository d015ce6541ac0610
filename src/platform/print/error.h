#pragma once

#include <QString>
#include <stdexcept>

namespace print {

// Every failure of the printer is thrown as an Error carrying the number the
// callers test (482: no printer, or the printer cannot be used) and a
// Portuguese description.
class Error : public std::runtime_error {
public:
    Error(int number, const QString& description);

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }

private:
    int number_;
    QString description_;
};

namespace err {
inline constexpr int InvalidValue = 380;  // a paper code, size or scale the printer does not know
inline constexpr int PrinterError = 482;  // no printer installed, or it cannot be used
} // namespace err

// Throws Error(number) with its standard description, followed by `detail`
// when one is given.
[[noreturn]] void raise(int number, const QString& detail = {});

} // namespace print
