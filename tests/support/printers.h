#pragma once

// How gtest shows the values a failed comparison names: one definition for
// every test, so that tests sharing a unit of compilation share it too.

#include "platform/data/value.h"

#include <QString>
#include <ostream>

namespace data {
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
