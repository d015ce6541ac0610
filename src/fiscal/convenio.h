#pragma once

#include "fiscal/convenio_registros.h"

#include <QString>
#include <vector>

namespace data { class Database; }

namespace fiscal {

// What a complete run wrote.
struct ResultadoConvenio {
    QString caminho;
    ContagemConvenio contagem;
    // Sales of the period with invoice data but no row in the fiscal
    // register, in the order met: left out of the file.
    std::vector<qint64> vendasSemRegistro;
};

// Writes the convênio file of the period DataI..DataF (both included) named
// by `d.Arquivo` in PastaArquivos(): records 10 and 11, then 50, 51 and 54 of
// the period's invoices (those that keep what they were by their own
// emission date, nature, CFOP and customer; those recorded before through
// their sale's invoice data), the 60M and 60A of the fiscal printers' day
// summaries, the 75 of the products met, and 90. Every line is 126 bytes in
// Windows-1252 followed by CR LF.
//
// A printed number of the period without a kept invoice is kept first
// (GuardaNotasAnteriores), or the run refuses with the numbers named;
// otherwise the database is only read: every statement binds its values,
// dates as dates. A run that cannot finish throws Cancelamento (a nature of operation
// or a customer missing, a value too wide for its field) or data::Error (the
// database or the file failed); the file is then left as it was before the
// run. The name, the dates and the establishment's number are checked before
// anything is read or written (Cancelamento).
ResultadoConvenio GeraConvenio(data::Database& db, const DadosConvenio& d);

// The warning that lists the sales left out for want of a fiscal register
// row (the first twenty numbers, then how many more).
QString AvisoVendasSemRegistro(const std::vector<qint64>& vendas);

} // namespace fiscal
