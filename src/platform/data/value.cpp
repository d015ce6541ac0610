#include "platform/data/value.h"

#include "platform/data/error.h"

#include <QDateTime>
#include <QStringDecoder>
#include <cmath>
#include <cstring>

namespace data {

namespace {

// One visitor made of several lambdas: overload resolution picks the one for the kind held.
template <class... Ts> struct overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> overloaded(Ts...) -> overloaded<Ts...>;

// Not returning lets the text branches end here without a value.
[[noreturn]] void mismatch(const QString& text)
{
    raise(err::TypeMismatch, QStringLiteral("\"%1\"").arg(text));
}

double textToNumber(const QString& s)
{
    if (auto v = parseNumber(s))
        return *v;
    mismatch(s);
}

} // namespace

// Keeps the date and time as they read; the time zone is not carried over.
Value::Value(const QDateTime& dt) : v_(DateTime{dt.date(), dt.time()}) {}

void Value::setUtf8(const char* utf8, qsizetype bytes)
{
    // Shared text is replaced, not written to, since other strings still read the same memory.
    auto* text = std::get_if<QString>(&v_);
    // UTF-8 never takes more UTF-16 units than it has bytes.
    if (!text || !text->isDetached() || text->capacity() < bytes) {
        v_ = QString::fromUtf8(utf8, bytes);
        return;
    }
    // The byte count is only an upper bound, cut at the end: "Não" is 4 bytes, so 4 units are set
    // and 3 remain. The data pointer is taken after this.
    text->resize(bytes);
    // Plain ASCII is copied as it is; the rest goes through the decoder,
    // which keeps a leading byte-order mark as a character, as
    // QString::fromUtf8 reads.
    char16_t* out = reinterpret_cast<char16_t*>(text->data());
    qsizetype ascii = 0;
    // Eight bytes at a time while none has its high bit set.
    for (; ascii + 8 <= bytes; ascii += 8) {
        unsigned char eight[8];
        quint64 chunk;
        std::memcpy(eight, utf8 + ascii, 8);
        std::memcpy(&chunk, eight, 8);
        // The eight bytes are left uncounted, so the loop below still copies the plain ones before
        // the first high byte.
        if (chunk & 0x8080808080808080ULL)
            break;
        for (int k = 0; k < 8; ++k)
            out[ascii + k] = char16_t(eight[k]);
    }
    while (ascii < bytes && static_cast<unsigned char>(utf8[ascii]) < 0x80) {
        out[ascii] = char16_t(static_cast<unsigned char>(utf8[ascii]));
        ++ascii;
    }
    if (ascii == bytes)
        return;
    // Kept per thread to avoid building it for each value; stateless, so a sequence cut short in
    // one text cannot leak into the next.
    thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out + ascii),
                                        QByteArrayView(utf8 + ascii, bytes - ascii));
    text->resize(end - text->constData());
}

QString Value::toString() const
{
    return std::visit(overloaded{
        [](std::monostate) { return QString(); },
        [](bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); },
        [](qint64 i) { return QString::number(i); },
        [](double d) { return numberToText(d); },
        [](const QString& s) { return s; },
        [](const DateTime& d) {
            QString s = d.date.toString(QStringLiteral("dd/MM/yyyy"));
            if (d.hasTime())
                s += QLatin1Char(' ') + d.time.toString(QStringLiteral("HH:mm:ss"));
            return s;
        },
    }, v_);
}

double Value::toDouble() const
{
    return std::visit(overloaded{
        [](std::monostate) { return 0.0; },
        [](bool b) { return b ? -1.0 : 0.0; },
        [](qint64 i) { return double(i); },
        [](double d) { return d; },
        [](const QString& s) { return textToNumber(s); },
        [](const DateTime& d) { return dateTimeToSerial(d); },
    }, v_);
}

qint64 Value::toInt() const
{
    // Whole numbers skip the double, which is exact only up to 2^53: 9007199254740993 would come
    // back as 9007199254740992.
    if (auto i = std::get_if<qint64>(&v_))
        return *i;
    const double d = toDouble();
    // So 2.5 gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(d)); // default rounding mode: half to even
}

bool Value::toBool() const
{
    return std::visit(overloaded{
        [](std::monostate) { return false; },
        [](bool b) { return b; },
        [](qint64 i) { return i != 0; },
        [](double d) { return d != 0; },
        [](const QString& s) {
            const QString t = s.trimmed();
            for (const char* yes : {"S", "Sim", "Verdadeiro", "True", "Yes"})
                if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                    return true;
            // Decoded as UTF-8, unlike the list above, because of the "ã".
            for (const char* no : {"N", "Não", "Falso", "False", "No"})
                if (t.compare(QString::fromUtf8(no), Qt::CaseInsensitive) == 0)
                    return false;
            // Any other text must be a number: "0" is false, "-1" true, and "abc" raises the
            // mismatch.
            return textToNumber(t) != 0;
        },
        [](const DateTime& d) { return dateTimeToSerial(d) != 0; },
    }, v_);
}

DateTime Value::toDateTime() const
{
    return std::visit(overloaded{
        [](std::monostate) { return DateTime{}; },
        [](bool b) { return dateTimeFromSerial(b ? -1 : 0); },
        [](qint64 i) { return dateTimeFromSerial(double(i)); },
        [](double d) { return dateTimeFromSerial(d); },
        [](const QString& s) {
            if (auto d = parseDateTime(s))
                return *d;
            mismatch(s);
        },
        [](const DateTime& d) { return d; },
    }, v_);
}

QDateTime Value::toQDateTime() const
{
    const DateTime d = toDateTime();
    // A date without a time becomes midnight of that day.
    return QDateTime(d.date, d.time.isValid() ? d.time : QTime(0, 0));
}

QString Value::debugText() const
{
    // kind() is the variant's index cast to Kind, so the enumerators and the variant's
    // alternatives must stay in the same order.
    switch (kind()) {
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Text: return QLatin1Char('"') + std::get<QString>(v_) + QLatin1Char('"');
    case Kind::Date: return QLatin1Char('#') + dateTimeToStorage(std::get<DateTime>(v_)) + QLatin1Char('#');
    case Kind::Bool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    default: return toString();
    }
}

} // namespace data
