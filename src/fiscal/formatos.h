#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

// The field formatters of the tax-authority files. None of them touches the
// database, the screen or a file, and none keeps any state.
//
// Numbers given as text are read the Brazilian way ("1.234,5", "-0,125");
// numbers given as double are written as if they had been turned into such
// text first, so both forms give the same field.
namespace fiscal {

// A text field: the first `largura` characters of the text, filled with
// blanks on the right to exactly `largura` characters. A control character
// (a line break, a tab) is written as a blank and a character beyond the
// Basic Multilingual Plane (an emoji, which Windows-1252 cannot hold) as one
// "?", so the field keeps its width in the file; nothing else is altered.
QString FormataTexto(QStringView texto, int largura);

// A text field of digits: the digits of the text in order (every other
// character dropped), the first `largura` of them, filled with blanks on the
// right to exactly `largura` characters. "ISENTO" gives only blanks.
QString SoNumeroTexto(QStringView texto, int largura);

// A number field: with `decimais` above 0 the text is first rewritten with
// exactly that many decimals, a half rounded away from zero (text that is
// not a number stays as it is); then its digits are kept (sign and decimal
// comma vanish), the last `largura` of them, filled with zeros on the left to
// exactly `largura` characters. With 0 decimals nothing is rounded: the
// digits of "12,5" give "125".
QString SoNumero(QStringView texto, int largura, int decimais);
QString SoNumero(double valor, int largura, int decimais);

// The text repeated `vezes` times; nothing for 0 or less.
QString Replicate(QStringView texto, int vezes);

// The first `caracteres` characters of the text, a surrogate pair counted as
// one character and never cut in two.
QStringView Esquerda(QStringView texto, int caracteres);

// The digits of the text, in order, nothing else; no filling and no cut.
QString SoDigitos(QStringView texto);

// A value written with exactly `decimais` decimals and a decimal comma, a
// half rounded away from zero, no grouping, a negative one with "-"; then
// only its last `largura` characters. With 0 decimals, or for text that is
// not a number, the text is not rewritten.
QString FormataValor(QStringView texto, int largura, int decimais);

// The value written as FormataValor writes it, whole (nothing cut).
QString ValorFixo(double valor, int decimais);

// SoNumero of the value when its digits fit the width whole; nothing when
// high-order digits would be lost.
std::optional<QString> SoNumeroInteiro(double valor, int largura, int decimais);

// How many digits SoNumero keeps of the value before filling or cutting,
// leading zeros left out: a field narrower than this loses high-order digits.
int DigitosSignificativos(double valor, int decimais);

// A record built field by field in one string, each field written as the
// formatter of the same rule above writes it; what the records of a long
// run use, so that a record costs one string rather than one per field.
// Fields are written straight into the string's memory.
class Campos {
public:
    explicit Campos(qsizetype reserva = 0);
    Campos(const Campos&) = delete;
    Campos& operator=(const Campos&) = delete;

    Campos& operator<<(QStringView texto)
    {
        copia(texto.utf16(), texto.size());
        return *this;
    }
    Campos& operator<<(QChar c)
    {
        *espaco(1) = c.unicode();
        return *this;
    }
    // The text with each of the characters `quais`, and every control
    // character (a line break, a tab), written as `por`.
    Campos& trocando(QStringView texto, QStringView quais, QChar por);
    // The character `vezes` times (Replicate).
    Campos& repete(QChar c, int vezes);
    // FormataTexto.
    Campos& texto(QStringView texto, int largura);
    // SoDigitos.
    Campos& digitos(QStringView texto);
    // SoNumeroTexto.
    Campos& digitosTexto(QStringView texto, int largura);
    // SoNumero of a text without decimals.
    Campos& numero(QStringView texto, int largura);
    // SoNumero of a value.
    Campos& numero(double valor, int largura, int decimais);
    // SoNumeroInteiro: false, and nothing written, when the value's digits
    // do not fit the width whole.
    bool inteiro(double valor, int largura, int decimais);
    // ValorFixo.
    Campos& valorFixo(double valor, int decimais);
    // The date as "yyyyMMdd" in 8 characters (blanks for an invalid date).
    Campos& dataAMD(const QDate& data);
    // The date as "dd/MM/yyyy" (nothing for an invalid date).
    Campos& dataDMA(const QDate& data);

    QStringView vista() const { return QStringView(inicio_, usados_); }
    QString toma();
    // Empties the record, keeping its room for the next one.
    void limpa() { usados_ = 0; }

    // Room for `n` more characters, to be written at once; grows the string
    // when needed.
    char16_t* espaco(qsizetype n)
    {
        if (usados_ + n > livre_)
            cresce(n);
        char16_t* p = inicio_ + usados_;
        usados_ += n;
        return p;
    }

private:
    void copia(const char16_t* de, qsizetype n);
    void cresce(qsizetype n);

    QString texto_;             // sized to its room; the first usados_ characters are written
    char16_t* inicio_ = nullptr;
    qsizetype usados_ = 0;
    qsizetype livre_ = 0;
};

} // namespace fiscal
