#include "invoice/registro_nf.h"

#include "app/gravacao.h"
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
    return data::parseNumber(texto);
}

// A text for a field that takes no empty text: Null when empty.
data::Value texto(const QString& t) { return t.isEmpty() ? data::Value() : data::Value(t); }

QString folhaTexto(int folha)
{
    return QStringLiteral("%1").arg(folha, 2, 10, QLatin1Char('0'));
}

} // namespace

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
    return linha.mid(106, 5);
}

CampoInvalido ConfereEntrada(const EntradaNF& e)
{
    const std::pair<const char*, const QString*> valores[] = {
        {"Frete", &e.Frete}, {"Seguro", &e.Seguro}, {"Despesas", &e.Despesas}};
    for (const auto& [campo, texto] : valores)
        if (!valor(*texto))
            return {QString::fromUtf8(campo), QStringLiteral("Valor inválido")};
    if (!data::parseDateTime(e.Emissão) || e.Emissão.contains(QLatin1Char('_')))
        return {QStringLiteral("Emissão"), QStringLiteral("Data Inválida !")};
    return {};
}

namespace {

// Writes the sale's CatDadosNF row inside the caller's unit.
void escreveDadosNF(data::Database& db, const DadosNF& dados)
{
    const VendaNF& venda = dados.venda;
    const EntradaNF& e = dados.entrada;
    const qint64 nvenda = venda.Documento.toLongLong();
    const auto cliente = db.query(QStringLiteral("SELECT Estado, Código FROM CatFicha WHERE Código = ?"),
                                  {venda.CodCli.toLongLong()});
    const data::Value estado = cliente.hasCurrent() ? cliente[QStringLiteral("Estado")] : data::Value();
    const data::Value codCli = cliente.hasCurrent() ? cliente[QStringLiteral("Código")] : data::Value();
    data::Recordset r = db.openTable(QStringLiteral("CatDadosNF"));
    r.setIndex(QStringLiteral("xNVenda"));
    r.seek(u"=", {nvenda});
    if (r.noMatch())
        r.addNew();
    else
        r.edit();
    r.setValue(QStringLiteral("NVenda"), nvenda);
    r.setValue(QStringLiteral("Natureza"), CodigoNatureza(e.Natureza));
    if (dados.produtosEServicos)
        r.setValue(QStringLiteral("Natureza2"), CodigoNatureza(e.Natureza2));
    r.setValue(QStringLiteral("IEST"), e.IEST);
    r.setValue(QStringLiteral("Emissão"), *data::parseDateTime(e.Emissão));
    r.setValue(QStringLiteral("SaídaEntrada"), e.ES == 0 ? "S" : "E");
    r.setValue(QStringLiteral("RevCons"), e.RC == 0 ? "C" : "R");
    r.setValue(QStringLiteral("Reducao"), e.Reduzido == 0 ? "N" : "S");
    r.setValue(QStringLiteral("VrFrete"), valor(e.Frete).value_or(0));
    r.setValue(QStringLiteral("VrSeguro"), valor(e.Seguro).value_or(0));
    r.setValue(QStringLiteral("VrDespesas"), valor(e.Despesas).value_or(0));
    r.setValue(QStringLiteral("EstadoCliente"), estado);
    r.setValue(QStringLiteral("CodCli"), codCli);
    qint64 transportadora = 999999;
    if (e.Transporte != 0) {
        const data::Value c = db.scalar(
            QStringLiteral("SELECT Código FROM CatFicha WHERE Nome = ? ORDER BY rowid LIMIT 1"), {e.TransporteTexto});
        if (!c.isNull())
            transportadora = c.toInt();
    }
    r.setValue(QStringLiteral("Transportadora"), transportadora);
    r.setValue(QStringLiteral("Placa"), e.Placa);
    r.setValue(QStringLiteral("UFVeiculo"), e.UF == 0 ? QStringLiteral("Nenhum") : e.UFTexto);
    r.setValue(QStringLiteral("Frete"), e.Frete12 == 0 ? "E" : "D");
    const std::pair<const char*, const QString*> textos[] = {
        {"SPedido", &e.SPedido}, {"NPedido", &e.NPedido}, {"Quantidade", &e.Quantidade},
        {"Espécie", &e.Espécie}, {"Marca", &e.Marca}, {"Número", &e.Número}, {"Bruto", &e.Bruto},
        {"Líquido", &e.Líquido}, {"Local1", &e.Local1}, {"Local2", &e.Local2}, {"IC1", &e.IC1},
        {"IC2", &e.IC2}, {"IC3", &e.IC3}, {"Obs1", &e.Obs1}, {"Obs2", &e.Obs2}, {"Obs3", &e.Obs3}};
    for (const auto& [campo, texto] : textos)
        r.setValue(QString::fromUtf8(campo), *texto);
    r.update();
}

// The text of a field of a ficha row, "" for Null or without the row.
QString textoDe(const std::optional<data::Recordset>& r, const QString& campo)
{
    return r && r->hasCurrent() ? (*r)[campo].toString() : QString();
}

// Keeps, inside the caller's unit, what invoice `numero` of the printing is
// as its sheet printed it: its sale, date, nature, transport and notes, the
// freight, insurance and expenses of its printing when it is the first sheet,
// and its customer and carrier as their fichas stand while it is recorded
// (as the printing read them). A service sheet of a sale with products and
// services keeps the services' nature.
void escreveNotaImpressa(data::Database& db, const DadosNF& dados, const QString& numero, bool primeiraFolha,
                         bool servicos)
{
    const EntradaNF& e = dados.entrada;
    const QString& natureza = servicos && dados.produtosEServicos ? e.Natureza2 : e.Natureza;
    const std::optional<data::Recordset> cliente =
        db.query(QStringLiteral("SELECT Código, Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Bairro, Cidade, Estado, Cep, "
                                "Telefone1 FROM CatFicha WHERE Código = ?"),
                 {dados.venda.CodCli.toLongLong()});
    std::optional<data::Recordset> transportadora;
    if (e.Transporte != 0)
        transportadora = db.query(QStringLiteral("SELECT Código, Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Cidade, "
                                                 "Estado FROM CatFicha WHERE Nome = ? ORDER BY Código LIMIT 1"),
                                  {e.TransporteTexto});
    const bool temTransportadora = transportadora && transportadora->hasCurrent();
    auto sn = [&](int posicao) { return natureza.mid(posicao - 1, 1) == QLatin1String("S") ? -1 : 0; };
    auto despesa = [&](const QString& t) { return primeiraFolha ? valor(t).value_or(0) : 0.0; };
    const std::pair<const char*, data::Value> campos[] = {
        {"NúmeroNF", numero},
        {"NVenda", dados.venda.Documento.toLongLong()},
        {"Emissão", *data::parseDateTime(e.Emissão)},
        {"SaídaEntrada", e.ES == 0 ? "S" : "E"},
        {"Natureza", CodigoNatureza(natureza)},
        {"NomeNatureza", natureza.mid(13, 30).trimmed()},
        {"CFOP", natureza.left(10).trimmed()},
        {"CalculaICMS", sn(80)},
        {"CalculaIPI", sn(92)},
        {"IEST", e.IEST},
        {"VrFrete", despesa(e.Frete)},
        {"VrSeguro", despesa(e.Seguro)},
        {"VrDespesas", despesa(e.Despesas)},
        {"Frete", e.Frete12 == 0 ? "E" : "D"},
        {"Placa", e.Placa},
        {"UFVeiculo", e.UF == 0 ? QStringLiteral("Nenhum") : e.UFTexto},
        {"Quantidade", e.Quantidade}, {"Espécie", e.Espécie}, {"Marca", e.Marca}, {"Número", e.Número},
        {"IC1", e.IC1}, {"IC2", e.IC2}, {"IC3", e.IC3}, {"Obs1", e.Obs1}, {"Obs2", e.Obs2}, {"Obs3", e.Obs3},
        {"CodCli", cliente->hasCurrent() ? (*cliente)[QStringLiteral("Código")] : data::Value()},
        {"EstadoCliente", textoDe(cliente, QStringLiteral("Estado"))},
        {"CliNome", textoDe(cliente, QStringLiteral("Nome"))},
        {"CliPessoa", textoDe(cliente, QStringLiteral("Pessoa"))},
        {"CliCpf_Cgc", textoDe(cliente, QStringLiteral("Cpf_Cgc"))},
        {"CliInsc_Rg", textoDe(cliente, QStringLiteral("Insc_Rg"))},
        {"CliEndereço", textoDe(cliente, QStringLiteral("Endereço"))},
        {"CliBairro", textoDe(cliente, QStringLiteral("Bairro"))},
        {"CliCidade", textoDe(cliente, QStringLiteral("Cidade"))},
        {"CliEstado", textoDe(cliente, QStringLiteral("Estado"))},
        {"CliCep", textoDe(cliente, QStringLiteral("Cep"))},
        {"CliTelefone", textoDe(cliente, QStringLiteral("Telefone1"))},
        {"Transportadora", temTransportadora ? (*transportadora)[QStringLiteral("Código")] : data::Value()},
        {"TraNome", textoDe(transportadora, QStringLiteral("Nome"))},
        {"TraPessoa", textoDe(transportadora, QStringLiteral("Pessoa"))},
        {"TraCpf_Cgc", textoDe(transportadora, QStringLiteral("Cpf_Cgc"))},
        {"TraInsc_Rg", textoDe(transportadora, QStringLiteral("Insc_Rg"))},
        {"TraEndereço", textoDe(transportadora, QStringLiteral("Endereço"))},
        {"TraCidade", textoDe(transportadora, QStringLiteral("Cidade"))},
        {"TraEstado", textoDe(transportadora, QStringLiteral("Estado"))},
    };
    data::Recordset r = db.openTable(QStringLiteral("CatNFImpressa"));
    r.addNew();
    for (const auto& [campo, v] : campos)
        r.setValue(QString::fromUtf8(campo), v);
    r.update();
}

} // namespace

bool GravaDadosNF(data::Database& db, const VendaNF& venda, const EntradaNF& entrada, bool produtosEServicos)
{
    return app::gravaTudoOuNada(db, [&] { escreveDadosNF(db, {venda, entrada, produtosEServicos}); });
}

Captura GravaNumerosNF(data::Database& db, const std::vector<QString>& numeros,
                       const std::vector<AliquotaNF>& aliquotas, const std::vector<ItemNF>& itens,
                       qint64 numVenda, double frSeDe, const DadosNF* dados)
{
    std::set<QString> vistos;
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        if (numeros[i].isEmpty())
            return {Captura::SemNumero, int(i) + 1, {}};
        if (!vistos.insert(numeros[i]).second)
            return {Captura::Repetido, int(i) + 1, numeros[i]};
    }
    Captura fim;
    const bool gravou = app::gravaTudoOuNada(db, [&] {
        fim = {};
        for (std::size_t i = 0; i < numeros.size(); ++i)
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = ?"), {numeros[i]}).toInt()
                > 0) {
                fim = {Captura::Repetido, int(i) + 1, numeros[i]};
                return;
            }
        if (dados && !numeros.empty())
            escreveDadosNF(db, *dados);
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
            if (dados)
                escreveNotaImpressa(db, *dados, n, i == 0, !temAliquota);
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
            int numItem = 0;
            for (const ItemNF& it : itens) {
                if (it.folha != folha)
                    continue;
                db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, "
                                          "NumItem, VrFull, VrImpresso, VrLiquido, BaseImpressa, ICMSImpresso, "
                                          "IPIImpresso, AliqIPIImpressa, SituacaoImpressa, CSTImpresso, "
                                          "PercBaseImpressa) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {n, it.CodItem, it.aliquota, data::parseNumber(it.quantidade).value_or(0), it.valor,
                            ++numItem, it.bruto, it.impresso, it.liquido, it.base, it.icms, it.ipi, it.aliquotaIPI,
                            texto(it.situacao), texto(it.cst), it.percBase});
            }
        }
    });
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
        const int marcadas = db.execute(
            QStringLiteral("UPDATE CatFisco SET Cancela = 'S' WHERE NúmeroNF = ? AND (Cancela IS NULL OR Cancela <> 'S')"),
            {numero});
        fim = linhas == 0 ? Cancelamento::NaoEncontrado
              : marcadas == 0 ? Cancelamento::JaCancelado
                              : Cancelamento::Cancelado;
    });
    return gravou ? fim : Cancelamento::Desistiu;
}

QString ConsultaPorVenda(data::Database& db, qint64 venda)
{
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
    return partes.join(QStringLiteral(" / "));
}

QString ConsultaPorNumero(data::Database& db, const QString& numero)
{
    auto r = db.query(QStringLiteral("SELECT NumVenda, Cancela FROM CatFisco WHERE NúmeroNF = ? ORDER BY rowid LIMIT 1"),
                      {numero});
    if (!r.hasCurrent())
        return QStringLiteral("Não foi encontrada nenhuma venda para este número de N.F. !");
    QString t = QStringLiteral("Venda número : ") + os::format(r[QStringLiteral("NumVenda")].toDouble(), "00000000");
    if (r[QStringLiteral("Cancela")].toString() == QLatin1String("S"))
        t += QStringLiteral(" - Atenção, este número de N.F. está cancelado !");
    return t;
}

} // namespace invoice
