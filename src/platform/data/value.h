#pragma once

#include "platform/data/convert.h"

#include <QString>
#include <initializer_list>
#include <variant>
#include <vector>

class QDateTime;

namespace data {

// One field value: Null, Yes/No, a whole number, a floating number, text or a
// date (with optional time). Values read from a table carry the kind of
// their field; values written are converted to the field's kind.
class Value {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Date };

    Value() = default;                          // Null
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(qint64(i)) {}
    Value(long i) : v_(qint64(i)) {}
    Value(long long i) : v_(qint64(i)) {}
    Value(unsigned i) : v_(qint64(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(double(f)) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const char16_t* s) : v_(QString::fromUtf16(s)) {}
    Value(const QDate& d) : v_(DateTime{d, QTime()}) {}
    Value(const DateTime& dt) : v_(dt) {}
    Value(const QDateTime& dt);

    static Value null() { return Value(); }

    // Makes this the text of `bytes` bytes of UTF-8 at `utf8`, writing into
    // the memory of the text it holds when that is its own and large enough
    // (a result read row after row into the same values allocates nothing).
    void setUtf8(const char* utf8, qsizetype bytes);
    // Make this the value given, in place.
    void setNull() { v_ = std::monostate(); }
    void setBool(bool b) { v_ = b; }
    void setInt(qint64 i) { v_ = i; }
    void setDouble(double d) { v_ = d; }
    void setDate(const DateTime& d) { v_ = d; }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    // The memory of the text it holds, in UTF-16 units; 0 when it holds none.
    qsizetype textCapacity() const
    {
        const auto* text = std::get_if<QString>(&v_);
        return text ? text->capacity() : 0;
    }
    bool isNull() const { return kind() == Kind::Null; }
    // The text it holds, where it holds it (no copy); nullptr when it
    // holds no text.
    const QString* textIf() const { return std::get_if<QString>(&v_); }

    // Conversions as the shop's code reads fields. Null gives 0, "", false or
    // an invalid date; text that is not a number or date raises error 13.
    QString toString() const;     // numbers the pt-BR way ("1,5"), dates "dd/mm/yyyy[ hh:mm:ss]", Yes/No "-1"/"0"
    double toDouble() const;
    qint64 toInt() const;         // rounds half to even, as the engine converts
    bool toBool() const;          // numbers: non-zero; text: "S", "Sim", "Verdadeiro", "True", "-1", non-zero number
    DateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date; }
    QDateTime toQDateTime() const;

    // Same kind and same content (text compared exactly).
    bool operator==(const Value& other) const { return v_ == other.v_; }

    // For diagnostics and test output.
    QString debugText() const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, DateTime> v_;
};

using Values = std::vector<Value>;

} // namespace data
