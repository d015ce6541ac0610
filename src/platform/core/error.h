// The error every layer of the platform throws, below both the database
// layer and the OS layer.
#pragma once

#include <QString>
#include <stdexcept>

namespace core {

// Every failure of the platform (the database layer, files and folders,
// conversions) is thrown as an Error carrying the number callers test (the
// same numbers the shop's older engine used) and a Portuguese description
// for the user.
class Error : public std::runtime_error {
public:
    // `engineCode` is the storage engine's own (extended) result code, for
    // the log; 0 when the error did not come from the engine.
    Error(int number, const QString& description, int engineCode = 0);

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    int engineCode() const noexcept { return engineCode_; }
    // "número - descrição", as the program shows an error to the user.
    QString message() const;

private:
    int number_;
    QString description_;
    int engineCode_ = 0;
};

} // namespace core
