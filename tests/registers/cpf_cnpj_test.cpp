#include "registers/cpf_cnpj.h"

#include <QString>
#include <gtest/gtest.h>

using registers::Documento;
using registers::TipoPessoa;

namespace {

struct Caso {
    const char16_t* texto;
    TipoPessoa pessoa;
    Documento esperado;
};

} // namespace

TEST(CpfCnpj, FixedPositionRulesAndCharacterScan)
{
    const Caso casos[] = {
        // valid punctuated numbers
        {u"123.456.789-09", TipoPessoa::Fisica, Documento::Correto},
        {u"11.222.333/0001-81", TipoPessoa::Juridica, Documento::Correto},
        // a wrong second, or first, check digit
        {u"123.456.789-00", TipoPessoa::Fisica, Documento::DigitoErrado},
        {u"123.456.789-19", TipoPessoa::Fisica, Documento::DigitoErrado},
        {u"11.222.333/0001-80", TipoPessoa::Juridica, Documento::DigitoErrado},
        {u"11.222.333/0001-91", TipoPessoa::Juridica, Documento::DigitoErrado},
        // unpunctuated: read at the punctuated positions, so it fails
        {u"12345678909", TipoPessoa::Fisica, Documento::DigitoErrado},
        {u"11222333000181", TipoPessoa::Juridica, Documento::DigitoErrado},
        // one repeated digit is not refused as such: only the arithmetic counts
        {u"111.111.111-11", TipoPessoa::Fisica, Documento::Correto},
        {u"000.000.000-00", TipoPessoa::Fisica, Documento::Correto},
        {u"11.111.111/1111-11", TipoPessoa::Juridica, Documento::DigitoErrado},
        {u"11.111.111/1111-80", TipoPessoa::Juridica, Documento::Correto},
        // a CPF read by the CNPJ rule
        {u"123.456.789-09", TipoPessoa::Juridica, Documento::DigitoErrado},
        // an empty box passes (every position counts 0); a blank does not
        {u"", TipoPessoa::Fisica, Documento::Correto},
        {u"", TipoPessoa::Juridica, Documento::Correto},
        {u" ", TipoPessoa::Fisica, Documento::CaracterInvalido},
        // characters outside "-./0-9"
        {u"123 456", TipoPessoa::Fisica, Documento::CaracterInvalido},
        {u"12A.456.789-09", TipoPessoa::Juridica, Documento::CaracterInvalido},
        {u"123,456", TipoPessoa::Nenhuma, Documento::CaracterInvalido},
        // no person type: only the scan
        {u"123.456.789-00", TipoPessoa::Nenhuma, Documento::Correto},
    };
    for (const Caso& c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        SCOPED_TRACE(texto.toStdString());
        EXPECT_EQ(registers::confereDocumento(texto, c.pessoa), c.esperado);
    }
}

TEST(CpfCnpj, ScanAcceptsOnlyPunctuationAndDigits)
{
    EXPECT_TRUE(registers::soCaracteresDeDocumento(u"-./0123456789"));
    for (const char16_t* t : {u" ", u"a", u",", u"+", u":"}) {
        SCOPED_TRACE(QString::fromUtf16(t).toStdString());
        EXPECT_FALSE(registers::soCaracteresDeDocumento(QString::fromUtf16(t)));
    }
}
