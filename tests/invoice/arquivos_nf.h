#pragma once

// The two tax-authority files of one day written from the shop's register,
// as lists of lines, and the figures a printed sheet shows in its fields.

#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "invoice/modelo_nf.h"
#include "platform/print/printer.h"

#include <QDate>
#include <QFile>
#include <QStringList>

namespace arquivos_nf {

inline QStringList linhasDe(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// The convênio file of `inicio` to `fim`: every record of the totality of
// operations.
inline QStringList convenio(data::Database& db, const QDate& inicio, const QDate& fim)
{
    fiscal::DadosConvenio d;
    d.cgc = QStringLiteral("12.345.678/0001-95");
    d.IE = QStringLiteral("110.042.490.114");
    d.Razão = QStringLiteral("LOJA CENTRO");
    d.Numero = QStringLiteral("1");
    d.Estado = QStringLiteral("SP");
    d.DataI = inicio;
    d.DataF = fim;
    d.Arquivo = QStringLiteral("Conv");
    d.Modelo = QStringLiteral("01-Nota Fiscal, modelo 1");
    d.Série = QStringLiteral("1");
    d.Padrão = QStringLiteral("3-Totalidade das operações do informante");
    d.Finalidade = QStringLiteral("01-Normal");
    return linhasDe(fiscal::GeraConvenio(db, d).caminho);
}

// The convênio file of `dia`.
inline QStringList convenio(data::Database& db, const QDate& dia) { return convenio(db, dia, dia); }

// The NF Paulista file of `inicio` to `fim`.
inline QStringList cat102(data::Database& db, const QDate& inicio, const QDate& fim)
{
    return linhasDe(
        fiscal::GeraCAT102(db, {QStringLiteral("12.345.678/0001-95"), inicio, fim, QStringLiteral("1"),
                                QStringLiteral("CAT102_") + inicio.toString(QStringLiteral("yyMM"))})
            .caminho);
}

// The NF Paulista file of `dia`.
inline QStringList cat102(data::Database& db, const QDate& dia) { return cat102(db, dia, dia); }

// The records of one kind ("50", "54") of invoice `numero`, whose number
// stands at `posicao` in them.
inline QStringList registros(const QStringList& linhas, const char* tipo, const QString& numero)
{
    const int posicao = QByteArray(tipo) == "50" ? 45 : 21;
    QStringList achados;
    for (const QString& l : linhas)
        if (l.startsWith(QLatin1String(tipo)) && l.mid(posicao, 6) == numero)
            achados << l;
    return achados;
}

// A fixed-width amount of a record (`casas` decimals) as a number.
inline double valor(const QString& registro, int inicio, int largura, int casas = 2)
{
    double v = registro.mid(inicio, largura).toDouble();
    for (int i = 0; i < casas; ++i)
        v /= 10;
    return v;
}

// What a sheet printed on the report paper shows in field `campo` of its
// layout: the text at the field's line and column, trimmed; empty when
// nothing stands there.
inline QString campoImpresso(const print::RecordedPage& folha, const invoice::Registros& layout, int campo)
{
    const double x = invoice::ColunaCampo(layout[campo]) * 120.0;
    const double y = invoice::LinhaCampo(layout[campo]).toInt() * 240.0;
    for (const print::RecordedText& t : folha.texts)
        if (std::abs(t.x - x) < 1 && std::abs(t.y - y) < 1 && !t.text.trimmed().isEmpty())
            return t.text.trimmed();
    return {};
}

} // namespace arquivos_nf
