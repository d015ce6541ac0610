#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace data { class Database; }

// The Nota Fiscal Paulista file (Portaria CAT 102): pipe-delimited records
// 10, 20, 30, 40, 50, 60 and 90, one per line, Windows-1252 with CR LF.
namespace fiscal {

// What the NF Paulista window holds when the file is generated.
struct DadosCAT102 {
    QString CNPJ;          // the masked text, literals included
    QDate DataI, DataF;
    QString Serie;
    QString Arquivo;       // the file name without ".TXT"
};

// Record counts of one run (records 10 and 90 not counted).
struct ContagemCAT102 {
    qint64 Qtd20 = 0, Qtd30 = 0, Qtd40 = 0, Qtd50 = 0, Qtd60 = 0;
};

// The fields of one record joined by "|". A "|" or a control character (a
// carriage return, a line feed, a tab) inside a field would shift the fields
// after it or split the line: each is written as a blank.
QString Registro(const QStringList& campos);

// The first and the second code of a nature's CFOP ("5102/6102"), the second
// empty when there is none.
std::pair<QString, QString> PartesCFOP(const QString& CFOP);

QString Registro10CAT102(const DadosCAT102& d);
QString Registro90CAT102(const ContagemCAT102& c);

struct ResultadoCAT102 {
    QString caminho;
    ContagemCAT102 contagem;
};

// Writes the file of the invoices issued from DataI to DataF (both
// included) in PastaArquivos(): for every invoice number of every sale of
// the period, in order of issue date and then of the fiscal register, a
// record 20 and, unless it is cancelled, its records 30 (one per item), 40,
// 50 and 60. A sale without products rows in the fiscal register is left
// out. Values are written whole, with a decimal comma. Each invoice says
// what its sheet printed, whatever changed in the registers or was printed
// since: an invoice that keeps what it was (CatNFImpressa) is chosen by its
// own emission date and written with its kept nature, switches, customer
// and carrier; one recorded before is chosen and written through its sale's
// invoice data, its customer the one they name; an item at its printed line,
// without the IPI its price holds, with the IPI, rate and tax situation kept
// with it (a line that gained a surcharge at the value it came to); the
// discount the sum of what the lines lost, and the total the register's
// totals with the exempt amount and the freight, insurance and expenses, so
// that products less discount plus IPI and the freight, insurance and
// expenses make the total; each item with the description, NCM and unit
// its product had when the item was kept, never the product as it is later.
//
// Keeps first any printed number of the period without a kept invoice
// (GuardaNotasDoPeriodo), or refuses naming it; otherwise only reads the
// database, binding every value (dates as dates). Throws
// Cancelamento for an invalid name or period, data::Error when the database
// or the file fails; the file is then left as it was before the run.
ResultadoCAT102 GeraCAT102(data::Database& db, const DadosCAT102& d);

} // namespace fiscal
