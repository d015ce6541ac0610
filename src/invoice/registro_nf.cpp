/*
 * Records in the database what an invoice printing produced, then cancels and looks up invoices by
 * number or sale. ConfereEntrada has to accept the typed entry first, because the writers read its
 * date without testing it. GravaDadosNF stores the sale's CatDadosNF row alone; GravaNumerosNF
 * stores it together with the CatFisco, CatNFImpressa and CatProdNF rows of each numbered sheet.
 * The writes run inside app::gravaTudoOuNada, whose false result GravaNumerosNF and CancelaNF
 * report as Desistiu. Cancelling marks the CatFisco rows and leaves them in place, so both queries
 * can still find the invoice and show its state.
 */
#include "invoice/registro_nf.h"

#include "app/gravacao.h"
#include "db/upgrades.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/value.h"
#include "platform/os/format.h"

#include <QRegularExpression>
#include <optional>
#include <set>

namespace invoice {

namespace {

// A money entry as stored: empty counts as 0.
std::optional<double> valor(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return 0.0;
    // Text that does not parse gives no value, which lets ConfereEntrada tell a wrong amount from
    // an empty one.
    return data::parseNumber(texto);
}

// A text for a field that takes no empty text: Null when empty.
data::Value texto(const QString& t) { return t.isEmpty() ? data::Value() : data::Value(t); }

// The sheet number in the form that rate and item entries carry in `folha`, so they can be
// compared as text: sheet 3 is "03".
QString folhaTexto(int folha)
{
    return QStringLiteral("%1").arg(folha, 2, 10, QLatin1Char('0'));
}

} // namespace

// Accepts one to six digits, blanks around them ignored, and pads with zeros on the left: "123"
// becomes "000123". Anything else gives an empty text, which GravaNumerosNF answers with
// SemNumero.
QString NumeroNF(const QString& digitado)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,6}$"));
    const QString t = digitado.trimmed();
    if (!digitos.match(t).hasMatch())
        return {};
    return t.rightJustified(6, QLatin1Char('0'));
}

QString CodigoNatureza(const QString& linha)
{
    // Characters 107 to 111 counted from 1; a shorter line gives a shorter or empty code.
    return linha.mid(106, 5);
}

CampoInvalido ConfereEntrada(const EntradaNF& e)
{
    // The order here decides which field is reported when several are wrong. The pairs point into
    // `e`, so no text is copied.
    const std::pair<const char*, const QString*> valores[] = {
        {"Frete", &e.Frete}, {"Seguro", &e.Seguro}, {"Despesas", &e.Despesas}};
    for (const auto& [campo, texto] : valores)
        if (!valor(*texto))
            return {QString::fromUtf8(campo), QStringLiteral("Valor inválido")};
    // A date still holding an underscore is refused even if it would parse.
    if (!data::parseDateTime(e.Emissão) || e.Emissão.contains(QLatin1Char('_')))
        return {QStringLiteral("Emissão"), QStringLiteral("Data Inválida !")};
    return {};
}

namespace {

// A field's name and value.
using Campo = std::pair<const char*, data::Value>;

// The fields that the sale's invoice data and each of its kept invoices hold
// alike, taken from the printing's entry and the parties it read.
std::vector<Campo> camposDaEntrada(const DadosNF& dados)
{
    // The emission date is dereferenced below without a test, so the entry must have passed
    // ConfereEntrada. "Frete" here takes a one-letter choice; the freight amount goes to VrFrete
    // in the callers' own lists.
    const EntradaNF& e = dados.entrada;
    const FichaNF& cliente = dados.partes.cliente;
    return {
        {"NVenda", dados.venda.Documento.toLongLong()},
        {"Emissão", *data::parseDateTime(e.Emissão)},
        {"SaídaEntrada", e.ES == 0 ? "S" : "E"},
        {"IEST", e.IEST},
        {"Frete", e.Frete12 == 0 ? "E" : "D"},
        {"Placa", e.Placa},
        {"UFVeiculo", e.UF == 0 ? QStringLiteral("Nenhum") : e.UFTexto},
        {"Quantidade", e.Quantidade}, {"Espécie", e.Espécie}, {"Marca", e.Marca}, {"Número", e.Número},
        {"IC1", e.IC1}, {"IC2", e.IC2}, {"IC3", e.IC3}, {"Obs1", e.Obs1}, {"Obs2", e.Obs2}, {"Obs3", e.Obs3},
        {"CodCli", cliente.achada ? data::Value(cliente.Código) : data::Value()},
        {"EstadoCliente", texto(cliente.Estado)},
    };
}

void escreveCampos(data::Recordset& r, const std::vector<Campo>& campos)
{
    for (const auto& [campo, v] : campos)
        r.setValue(QString::fromUtf8(campo), v);
}

// Writes the sale's CatDadosNF row inside the caller's unit. A number of
// the sale that a workstation of an earlier program printed without
// keeping it is kept first, from the row about to change.
void escreveDadosNF(data::Database& db, const DadosNF& dados)
{
    // This has to come before the edit below, which overwrites the values that the older invoice
    // would be kept from.
    if (db::VendaTemNotaPorGuardar(db, dados.venda.Documento.toLongLong()))
        db::GuardaNotasNaUnidade(db);
    const EntradaNF& e = dados.entrada;
    const FichaNF& transportadora = dados.partes.transportadora;
    data::Recordset r = db.openTable(QStringLiteral("CatDadosNF"));
    r.setIndex(QStringLiteral("xNVenda"));
    r.seek(u"=", {dados.venda.Documento.toLongLong()});
    // One row per sale: a second printing of the same sale edits the row found through the index
    // instead of adding another.
    if (r.noMatch())
        r.addNew();
    else
        r.edit();
    escreveCampos(r, camposDaEntrada(dados));
    // An amount that does not parse is stored as 0 here. A carrier that was not found is stored as
    // code 999999, while CatNFImpressa gets Null for it.
    const std::vector<Campo> campos = {
        {"Natureza", CodigoNatureza(e.Natureza)},
        {"RevCons", e.RC == 0 ? "C" : "R"},
        {"Reducao", e.Reduzido == 0 ? "N" : "S"},
        {"VrFrete", valor(e.Frete).value_or(0)},
        {"VrSeguro", valor(e.Seguro).value_or(0)},
        {"VrDespesas", valor(e.Despesas).value_or(0)},
        {"Transportadora", transportadora.achada ? transportadora.Código : qint64(999999)},
        {"SPedido", e.SPedido}, {"NPedido", e.NPedido}, {"Bruto", e.Bruto}, {"Líquido", e.Líquido},
        {"Local1", e.Local1}, {"Local2", e.Local2}};
    escreveCampos(r, campos);
    // For other sales the field is left alone, so an edited row keeps the Natureza2 it already
    // had.
    if (dados.produtosEServicos)
        r.setValue(QStringLiteral("Natureza2"), CodigoNatureza(e.Natureza2));
    r.update();
}

// Keeps, inside the caller's unit, what invoice `numero` of the printing is
// as its sheet printed it: its sale, date, nature, transport and notes, the
// freight, insurance and expenses of its printing when it is the first sheet,
// and its customer and carrier as the printing read them. A service sheet of
// a sale with products and services keeps the services' nature.
void escreveNotaImpressa(data::Database& db, const DadosNF& dados, const QString& numero, bool primeiraFolha,
                         bool servicos)
{
    const EntradaNF& e = dados.entrada;
    const FichaNF& c = dados.partes.cliente;
    const FichaNF& t = dados.partes.transportadora;
    const QString& natureza = servicos && dados.produtosEServicos ? e.Natureza2 : e.Natureza;
    // Reads a flag of the nature line by its position counted from 1, so sn(80) looks at index 79.
    // "S" gives -1 and anything else, a line that is too short included, gives 0.
    auto sn = [&](int posicao) { return natureza.mid(posicao - 1, 1) == QLatin1String("S") ? -1 : 0; };
    // Later sheets get 0, so adding up the invoices of one printing counts each expense once.
    auto despesa = [&](const QString& v) { return primeiraFolha ? valor(v).value_or(0) : 0.0; };
    const std::vector<Campo> campos = {
        {"NúmeroNF", numero},
        {"Natureza", CodigoNatureza(natureza)},
        {"NomeNatureza", natureza.mid(13, 30).trimmed()},
        {"CFOP", natureza.left(10).trimmed()},
        {"CalculaICMS", sn(80)},
        {"CalculaIPI", sn(92)},
        {"VrFrete", despesa(e.Frete)},
        {"VrSeguro", despesa(e.Seguro)},
        {"VrDespesas", despesa(e.Despesas)},
        {"CliNome", c.Nome}, {"CliPessoa", c.Pessoa}, {"CliCpf_Cgc", c.Cpf_Cgc}, {"CliInsc_Rg", c.Insc_Rg},
        {"CliEndereço", c.Endereço}, {"CliBairro", c.Bairro}, {"CliCidade", c.Cidade}, {"CliEstado", c.Estado},
        {"CliCep", c.Cep}, {"CliTelefone", c.Telefone1},
        {"Transportadora", t.achada ? data::Value(t.Código) : data::Value()},
        {"TraNome", t.Nome}, {"TraPessoa", t.Pessoa}, {"TraCpf_Cgc", t.Cpf_Cgc}, {"TraInsc_Rg", t.Insc_Rg},
        {"TraEndereço", t.Endereço}, {"TraCidade", t.Cidade}, {"TraEstado", t.Estado},
    };
    // Adds a row without looking for an existing one; GravaNumerosNF has by then refused numbers
    // already present in CatFisco.
    data::Recordset r = db.openTable(QStringLiteral("CatNFImpressa"));
    r.addNew();
    escreveCampos(r, camposDaEntrada(dados));
    escreveCampos(r, campos);
    r.update();
}

} // namespace

// Returns what gravaTudoOuNada reports for the unit.
bool GravaDadosNF(data::Database& db, const DadosNF& dados)
{
    return app::gravaTudoOuNada(db, [&] { escreveDadosNF(db, dados); });
}

// Gives sheet i + 1 the number numeros[i] and writes the sheet's rows under it. Rates and items
// find their sheet by its two-digit text, so an entry whose `folha` matches no sheet is not
// written. A refusal carries the position, counted from 1, of the number at fault.
Captura GravaNumerosNF(data::Database& db, const std::vector<QString>& numeros,
                       const std::vector<AliquotaNF>& aliquotas, const std::vector<ItemNF>& itens,
                       qint64 numVenda, double frSeDe, const DadosNF* dados)
{
    // Empty numbers and repeats within the list are caught before the database is touched.
    std::set<QString> vistos;
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        if (numeros[i].isEmpty())
            return {Captura::SemNumero, int(i) + 1, {}};
        if (!vistos.insert(numeros[i]).second)
            return {Captura::Repetido, int(i) + 1, numeros[i]};
    }
    Captura fim;
    const bool gravou = app::gravaTudoOuNada(db, [&] {
        // Cleared at the start of the unit so that no outcome from an earlier run of it can
        // remain.
        fim = {};
        // All numbers are checked before the first write, so the return below leaves the unit with
        // nothing written. It ends the lambda alone; `fim` carries the refusal out.
        for (std::size_t i = 0; i < numeros.size(); ++i)
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = ?"), {numeros[i]}).toInt()
                > 0) {
                fim = {Captura::Repetido, int(i) + 1, numeros[i]};
                return;
            }
        if (dados && !numeros.empty())
            escreveDadosNF(db, *dados);
        // Marks the first CatFisco row of the whole printing, the one that takes frSeDe. With
        // frSeDe 50 and two rates on sheet "01", the rows get 50 and 0, and the rows of sheet "02"
        // get none of it.
        bool primeira = true;
        for (std::size_t i = 0; i < numeros.size(); ++i) {
            const QString folha = folhaTexto(int(i) + 1), &n = numeros[i];
            bool temAliquota = false;
            for (const AliquotaNF& a : aliquotas) {
                if (a.folha != folha)
                    continue;
                temAliquota = true;
                db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, "
                                          "FrSeDe, IsenICMS, TotalNFA, ProdSer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'P')"),
                           {n, a.base, a.aliquota, numVenda, a.ipi, primeira ? frSeDe : 0.0, a.isento, a.total});
                primeira = false;
            }
            // Has to follow the rate loop: a sheet for which no rate was found counts as a service
            // sheet, which decides the nature that is kept.
            if (dados)
                escreveNotaImpressa(db, *dados, n, i == 0, !temAliquota);
            // A sheet without rates still needs a CatFisco row, since the duplicate check, the
            // cancelling and the queries look for the number there. FrSeDe is named in the insert
            // just when there is an amount to store.
            if (!temAliquota) {
                if (primeira && frSeDe != 0)
                    db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, FrSeDe, ProdSer) "
                                              "VALUES (?, ?, ?, 'S')"),
                               {n, numVenda, frSeDe});
                else
                    db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer) VALUES (?, ?, 'S')"),
                               {n, numVenda});
                primeira = false;
            }
            // Item numbers start again at 1 on each sheet.
            int numItem = 0;
            for (const ItemNF& it : itens) {
                if (it.folha != folha)
                    continue;
                // The item code is written twice, as CodProd and as CodProdImpresso. A quantity
                // that does not parse is stored as 0, and empty texts passed through texto()
                // become Null.
                db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, "
                                          "NumItem, VrFull, VrImpresso, VrLiquido, BaseImpressa, ICMSImpresso, "
                                          "IPIImpresso, AliqIPIImpressa, SituacaoImpressa, CSTImpresso, "
                                          "PercBaseImpressa, DescricaoImpressa, NCMImpresso, UnidadeImpressa, "
                                          "ProcedenciaImpressa, CodProdImpresso) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {n, it.CodItem, it.aliquota, data::parseNumber(it.quantidade).value_or(0), it.valor,
                            ++numItem, it.bruto, it.impresso, it.liquido, it.base, it.icms, it.ipi, it.aliquotaIPI,
                            texto(it.situacao), texto(it.cst), it.percBase, texto(it.descricao), texto(it.ncm),
                            texto(it.unidade), it.procedencia, it.CodItem});
            }
        }
    });
    // This takes precedence over whatever `fim` was set to inside the unit.
    if (!gravou)
        return {Captura::Desistiu, 0, {}};
    return fim;
}

Cancelamento CancelaNF(data::Database& db, const QString& numero)
{
    Cancelamento fim = Cancelamento::NaoEncontrado;
    const bool gravou = app::gravaTudoOuNada(db, [&] {
        const qint64 linhas =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = ?"), {numero}).toInt();
        // Null has to be tested by itself, because in SQL a comparison of Null with 'S' is not
        // true and those rows would be passed over.
        const int marcadas = db.execute(
            QStringLiteral("UPDATE CatFisco SET Cancela = 'S' WHERE NúmeroNF = ? AND (Cancela IS NULL OR Cancela <> 'S')"),
            {numero});
        // The row count separates an unknown number from one already cancelled. An invoice with
        // two rates has two rows: the first call marks 2 and gives Cancelado, a second call marks
        // 0 and gives JaCancelado.
        fim = linhas == 0 ? Cancelamento::NaoEncontrado
              : marcadas == 0 ? Cancelamento::JaCancelado
                              : Cancelamento::Cancelado;
    });
    return gravou ? fim : Cancelamento::Desistiu;
}

QString ConsultaPorVenda(data::Database& db, qint64 venda)
{
    // Holds each number once, in the order first met, with the state of its first row. CatFisco
    // has a row per rate, so one number can come back several times; CancelaNF marks all of them,
    // so the first row is enough.
    std::vector<std::pair<QString, bool>> lista;
    auto r = db.query(QStringLiteral("SELECT NúmeroNF, Cancela FROM CatFisco WHERE NumVenda = ? ORDER BY rowid"),
                      {venda});
    for (; !r.eof(); r.moveNext()) {
        const QString n = r[QStringLiteral("NúmeroNF")].toString();
        if (std::none_of(lista.begin(), lista.end(), [&](const auto& p) { return p.first == n; }))
            lista.push_back({n, r[QStringLiteral("Cancela")].toString() == QLatin1String("S")});
    }
    if (lista.empty())
        return QStringLiteral("Não foi encontrada nenhuma N.F. impressa para esta venda");
    QStringList partes;
    for (const auto& [n, cancelada] : lista)
        partes << QStringLiteral("Nota Fiscal ") + n + (cancelada ? QStringLiteral(" (cancelada)") : QString());
    // Two invoices read, for example, "Nota Fiscal 000123 (cancelada) / Nota Fiscal 000124".
    return partes.join(QStringLiteral(" / "));
}

QString ConsultaPorNumero(data::Database& db, const QString& numero)
{
    // One row is enough, since GravaNumerosNF writes the same sale number in all the rows of an
    // invoice.
    auto r = db.query(QStringLiteral("SELECT NumVenda, Cancela FROM CatFisco WHERE NúmeroNF = ? ORDER BY rowid LIMIT 1"),
                      {numero});
    if (!r.hasCurrent())
        return QStringLiteral("Não foi encontrada nenhuma venda para este número de N.F. !");
    // The sale number is shown with eight digits, so 1234 appears as 00001234.
    QString t = QStringLiteral("Venda número : ") + os::format(r[QStringLiteral("NumVenda")].toDouble(), "00000000");
    if (r[QStringLiteral("Cancela")].toString() == QLatin1String("S"))
        t += QStringLiteral(" - Atenção, este número de N.F. está cancelado !");
    return t;
}

} // namespace invoice
