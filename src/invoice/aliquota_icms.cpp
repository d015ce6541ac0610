/*
 * Finds the buyer's state, then looks for a rate from the most specific table to the most general,
 * stopping at the first row found.
 */
#include "invoice/aliquota_icms.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/convert.h"
#include "platform/ui/dialogs.h"

namespace invoice {

std::optional<double> PegaAliquotaICMS(data::Database& db, const QString& codigo, const QString& tipo,
                                       const QString& codCli)
{
    data::Value estado;
    if (tipo == QLatin1String("C")) {
        data::Recordset loja = db.query(QStringLiteral("SELECT Estado FROM CatLoja WHERE Código = 1"));
        if (loja.eof()) {
            ui::msgBox(QStringLiteral("Atenção ! Não está cadastrado um Estado para a loja ativa.\r\r"
                                      "Impressão da N.F. cancelada !"),
                       ui::MsgIcon::Exclamation);
            return std::nullopt;
        }
        estado = loja.value(0);
    } else {
        // The code arrives as text and is bound as a whole number. An unknown customer, unlike a
        // missing store 1, does not stop here: the state stays null and the rate lookups decide.
        data::Recordset ficha = db.query(QStringLiteral("SELECT Estado FROM CatFicha WHERE Código = ?"),
                                         {data::Value(static_cast<qint64>(os::val(codCli)))});
        if (!ficha.eof())
            estado = ficha.value(0);
    }
    const QString uf = estado.isNull() ? QString() : estado.toString();

    data::Recordset proprio = db.query(
        QStringLiteral("SELECT ICMSDiferenciado FROM CatICMSDiferenciado WHERE CodProd = ? AND Estado = ?"),
        {codigo, uf});
    // A stored rate of 0 is an answer too, and ends the search before the state's general rate;
    // totalizaProdutos counts such an item as exempt.
    if (!proprio.eof())
        return proprio.value(0).toDouble();
    data::Recordset geral = db.query(QStringLiteral("SELECT Aliquota FROM CatICMS WHERE Estado = ?"), {uf});
    if (!geral.eof())
        return geral.value(0).toDouble();
    ui::msgBox(QStringLiteral("Atenção ! Alíquota de ICMS não cadastrada.\r\rImpressão da NF cancelada !"),
               ui::MsgIcon::Exclamation);
    // Empty, not 0, so that carregaItens can tell a missing rate from a zero one and cancel before
    // any number is taken.
    return std::nullopt;
}

} // namespace invoice
