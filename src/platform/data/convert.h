#pragma once

#include "platform/core/convert.h"

#include <QString>

// The platform's conversions (platform/core/convert.h), as this layer's own,
// and the SQL function that reads a Single field as its decimal.
namespace data {

using core::DateTime;
using core::dateTimeFromSerial;
using core::dateTimeFromStorage;
using core::dateTimeToSerial;
using core::dateTimeToStorage;
using core::dayZero;
using core::numberToText;
using core::parseDateTime;
using core::parseNumber;
using core::singleAsDecimal;

// The name of the SQL function of singleAsDecimal(), and `column` (a Single
// field as a statement names it) read through it.
inline constexpr const char* kSingleDecimalFunction = "decimal_single";
inline QString singleAsDecimalSql(const QString& column)
{
    return QLatin1String(kSingleDecimalFunction) + QLatin1Char('(') + column + QLatin1Char(')');
}

} // namespace data
