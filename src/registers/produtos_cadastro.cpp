/*
 * Checks, stores, renames and deletes products in CatItem together with the rows of other tables
 * that carry their code, and looks up free codes and suppliers. A save is meant to pass through
 * Verifica_Campos first, which rewrites the boxes that GravaProduto then turns into numbers;
 * GravaProduto itself refuses no box. The writes run as units of work and report expected outcomes
 * as enum values, while other database errors travel up to the caller. ProdutoEmNotaFiscal stands
 * before new codes, code changes and deletions alike, because invoice items go on naming a product
 * by its code.
 */
#include "registers/produtos_cadastro.h"

#include "app/cadastro_base.h"
#include "db/upgrades.h"
#include "registers/campo_opcional.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/convert.h"
#include "registers/produtos_precos.h"

namespace registers {

using namespace Qt::StringLiterals;

using data::Value;
using data::Values;

// Entry i of CamposProduto::Estados belongs to entry i here. GravaProduto and CarregaEstados pair
// the two by index, so whoever fills Estados must keep this order.
const QStringList& siglasEstados()
{
    static const QStringList siglas = {
        u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"GO"_s,
        u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s,
        u"RJ"_s, u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s,
    };
    return siglas;
}

QString textoPadrao() { return QStringLiteral("Padrão"); }

const QStringList& itensICMSCF()
{
    // Positions and texts are both data: GravaProduto stores the position and the first two
    // characters of the entry. Position 0 is the default, 1 to 16 are "01" to "16", 17 to 25 are
    // "#1" to "#9", and 26 to 28 are "II", "FF" and "NN". Moving or rewording an entry changes
    // what is stored.
    static const QStringList itens = [] {
        QStringList l{QStringLiteral("Utilizar Padrão")};
        for (int i = 1; i <= 16; ++i)
            l << QStringLiteral("%1 Totaliz Parcial").arg(i, 2, 10, QLatin1Char('0'));
        for (int i = 1; i <= 9; ++i)
            l << QStringLiteral("#%1 Não Sujeito ICMS").arg(i);
        l << QStringLiteral("II - Parc. de Isenção") << QStringLiteral("FF - Parc Subst Trib")
          << QStringLiteral("NN -  Parc N Inciden");
        return l;
    }();
    return itens;
}

const QStringList& itensProcedencia()
{
    static const QStringList itens = {QStringLiteral("Nacional"), QStringLiteral("Estrangeira - Importação direta"),
                                      QStringLiteral("Estrangeira - Adquirida no mercado interno")};
    return itens;
}

namespace {

// The queries passed here select the constant 1, so a null answer can only mean that no row
// matched, not that a matching field was null.
bool existe(data::Database& db, const QString& sql, const Values& valores) { return !db.scalar(sql, valores).isNull(); }

QString semBrancosAoFim(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}


double numero(const QString& texto)
{
    // Starts at 0, so a text for which leNumero sets nothing counts as 0.
    double v = 0;
    leNumero(texto, v);
    return v;
}

// A 13-digit numeric code: thirteen digits, nothing else.
bool codigoNumerico(const QString& c)
{
    if (c.size() != 13)
        return false;
    for (QChar ch : c)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// Thrown inside a unit of work to undo it.
struct Desfaz {};

} // namespace

std::optional<CampoRecusado> VerificaCodigo(data::Database& db, const QString& codigo, int operacao,
                                            const QString& codProdAtual)
{
    if (codigo.trimmed().isEmpty())
        return CampoRecusado{Campo::Codigo, QStringLiteral("Código do Produto/Serviço não deve estar em Branco")};
    const bool achou = existe(db, QStringLiteral("SELECT 1 FROM CatItem WHERE Coditem = ?"), {codigo});
    // An alteration finds its own record under its own code, so a hit is refused only when the
    // code differs from the loaded one.
    if (achou && (operacao == OperacaoNovo || codigo != codProdAtual))
        return CampoRecusado{Campo::Codigo, QStringLiteral("Código Cadastrado")};
    // Reached when CatItem has no such product but invoice items may still name the code. An
    // alteration does not make this test.
    if (!achou && operacao == OperacaoNovo && ProdutoEmNotaFiscal(db, codigo))
        return CampoRecusado{Campo::Codigo, mensagemCodigoProdutoEmNotaFiscal()};
    return std::nullopt;
}

std::optional<CampoRecusado> VerificaDescricao(data::Database& db, const QString& descricao, int operacao,
                                               const QString& descricaoCarregada)
{
    if (descricao.trimmed().isEmpty())
        return CampoRecusado{Campo::Descricao,
                             QStringLiteral("Descrição do Produto/Serviço não pode estar em branco")};
    // The query below does not leave out the product's own row, so an unchanged description has to
    // pass before it. "Parafuso " against a loaded "PARAFUSO" counts as unchanged; blanks at the
    // start do count as a change.
    if (operacao == OperacaoAlteracao
        && semBrancosAoFim(descricao).toUpper() == semBrancosAoFim(descricaoCarregada).toUpper())
        return std::nullopt;
    if (existe(db, QStringLiteral("SELECT 1 FROM CatItem WHERE Descrição = ?"), {descricao}))
        return CampoRecusado{Campo::Descricao, QStringLiteral("Descrição do Produto/Serviço já existente")};
    return std::nullopt;
}

std::optional<CampoRecusado> Verifica_Campos(data::Database& db, CamposProduto& c, int operacao,
                                             const QString& codProdAtual, const QString& descricaoCarregada,
                                             const CamposProduto& guardados)
{
    // The code and description checks only read their boxes, so a refusal by either leaves `c` as
    // it was typed.
    if (auto r = VerificaCodigo(db, c.Codigo, operacao, codProdAtual))
        return r;
    if (auto r = VerificaDescricao(db, c.Descricao, operacao, descricaoCarregada))
        return r;
    // The steps after the code and the description, in their order: a
    // number box's check rewrites it and may refuse it; an optional text
    // left empty becomes one blank.
    struct Passo {
        Campo campo;
        // Points into `c`, so a rewritten box is what the later steps read.
        QString* caixa;
        std::function<Verificacao()> verifica;   // empty: an optional text
    };
    // The order carries data as well as focus. PrecoCompra is settled before PrecoVenda and
    // LucroBruto, which both use it, and each of those two is handed the other's box to update.
    // The lambdas hold references, so they read the boxes when they run, not when this table is
    // built.
    const Passo passos[] = {
        {Campo::CodigoOriginal, &c.CodigoOriginal, {}},
        {Campo::Unidade, &c.Unidade, {}},
        {Campo::Tamanho, &c.Tamanho, {}},
        {Campo::Peso, &c.Peso, [&] { return VerificaNumero(c.Peso); }},
        {Campo::Localizacao, &c.Localizacao, {}},
        {Campo::LucroPret, &c.LucroPret, [&] { return VerificaNumero(c.LucroPret); }},
        {Campo::BaseICMS, &c.BaseICMS, [&] { return VerificaNumero(c.BaseICMS); }},
        {Campo::PrecoLista, &c.PrecoLista, [&] { return VerificaPreco(c.PrecoLista, guardados.PrecoLista); }},
        {Campo::PrecoCompra, &c.PrecoCompra, [&] { return VerificaPreco(c.PrecoCompra, guardados.PrecoCompra); }},
        {Campo::PrecoVenda, &c.PrecoVenda, [&] {
             return VerificaPrecoVenda(c.PrecoVenda, c.PrecoCompra, &c.LucroBruto, guardados.PrecoVenda);
         }},
        {Campo::PrecoVenda2, &c.PrecoVenda2, [&] { return VerificaPreco(c.PrecoVenda2, guardados.PrecoVenda2); }},
        {Campo::PrecoVenda3, &c.PrecoVenda3, [&] { return VerificaPreco(c.PrecoVenda3, guardados.PrecoVenda3); }},
        {Campo::LucroBruto, &c.LucroBruto, [&] { return VerificaLucroBruto(c.LucroBruto, c.PrecoCompra, &c.PrecoVenda); }},
        {Campo::IPI, &c.IPI, [&] { return VerificaNumero(c.IPI); }},
        {Campo::CLFiscal, &c.CLFiscal, {}},
        {Campo::SituTribu, &c.SituTribu, {}},
        {Campo::TxtNCM, &c.TxtNCM, {}},
    };
    for (const Passo& p : passos) {
        if (!p.verifica) {
            *p.caixa = textoParaCampo(*p.caixa);
            continue;
        }
        // The returned text goes into the box even when it is refused, which is how a refused
        // price gets its stored figure back. Boxes after the refused one stay as typed.
        const Verificacao v = p.verifica();
        *p.caixa = v.texto;
        if (v.recusado)
            return CampoRecusado{p.campo, v.mensagem};
    }
    return std::nullopt;
}

QString avisoItemBloqueado() { return QStringLiteral("Item sendo atualizado por outro Usuário !"); }

Gravacao GravaProduto(data::Database& db, const CamposProduto& c, int operacao)
{
    const bool novo = operacao == OperacaoNovo;
    bool excluido = false;
    const bool gravou = app::gravaComPergunta(db, [&] {
        // Reset on entry because the work may run again after the lock question, and the flag of
        // an earlier attempt must not survive.
        excluido = false;
        db::GuardaNotasAntesDeGravar(db);
        data::Recordset item = db.openTable(QStringLiteral("CatItem"));
        if (novo) {
            item.addNew();
        } else {
            item.setIndex(QStringLiteral("iCódigo"));
            item.seek(u"=", {c.Codigo});
            if (item.noMatch()) {
                // Leaves before any product field is set; the flag becomes ProdutoExcluido once
                // the unit has ended.
                excluido = true;
                return;
            }
            item.edit();
        }
        auto poe = [&](const char* campo, const Value& v) { item.setValue(QString::fromUtf8(campo), v); };
        poe("Coditem", c.Codigo);
        poe("CodOrigem", c.CodigoOriginal);
        poe("Descrição", c.Descricao);
        // A service gets fixed fillers whatever its boxes hold, so turning a product into a
        // service discards its unit, size, weight, location and tax figures. The two AliquotaECF
        // fields are not touched for a service and keep what they had.
        if (c.Produto) {
            poe("Tipo", u"P"_s);
            poe("Unidade", c.Unidade);
            poe("Tamanho", c.Tamanho);
            poe("Peso", numero(c.Peso));
            poe("Local", c.Localizacao);
            poe("BaseICMS", numero(c.BaseICMS));
            poe("IPI", numero(c.IPI));
            poe("ICMS", c.ICMS);
            // The clamp keeps the position inside the list, since at() must not be given an index
            // outside it. Position 17 is stored as "17" and "#1", position 0 as "00" and "Ut".
            const int i = std::clamp(c.ICMSCF, 0, int(itensICMSCF().size()) - 1);
            poe("AliquotaECF1", QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            poe("AliquotaECF2", itensICMSCF().at(i).left(2));
        } else {
            poe("Tipo", u"S"_s);
            poe("Unidade", u"0"_s);
            poe("Tamanho", u"0"_s);
            poe("Peso", 0);
            poe("Local", u" "_s);
            poe("BaseICMS", 0);
            poe("IPI", 0);
            poe("ICMS", false);
        }
        poe("LucroPretendido", numero(c.LucroPret));
        // A blank supplier box is stored as supplier 0; otherwise the number is cut to a whole
        // one.
        poe("CodFornec", c.CodFornec.trimmed().isEmpty() ? 0 : qint64(numero(c.CodFornec)));
        poe("PreçoLista", numero(c.PrecoLista));
        poe("PreçoCompra", numero(c.PrecoCompra));
        poe("PreçoVenda1", numero(c.PrecoVenda));
        poe("PreçoVenda2", numero(c.PrecoVenda2));
        poe("PreçoVenda3", numero(c.PrecoVenda3));
        poe("LucroBruto", numero(c.LucroBruto));
        poe("ClassFiscal", c.CLFiscal);
        poe("SituTribu", c.SituTribu);
        // The bounds are the first and last positions of itensProcedencia.
        poe("Procedencia", std::clamp(c.Procedencia, 0, 2));
        poe("NCM", c.TxtNCM);
        // Set once at creation, so an alteration leaves both fields as stored.
        if (novo) {
            poe("Tipo1", u"0"_s);
            poe("Tipo2", u"0"_s);
        }
        poe("Bloqueio", c.Bloqueado);
        // The accumulated quantity and the three sets of reorder fields start empty on a new
        // record and are cleared at each save of a service. An altered product keeps them, and
        // Histórico is written only for a new record.
        if (!c.Produto || novo) {
            poe("Acumulada", 0);
            if (novo)
                poe("Histórico", u" "_s);
            // Builds the names ReData1 to ReData3, RePreco1 and so on; the date is cleared with
            // null, the others with 0.
            for (int n = 1; n <= 3; ++n) {
                const QString s = QString::number(n);
                item.setValue(u"ReData"_s + s, Value());
                for (const char* f : {"RePreco", "ReQuant", "RePedido", "ReFornec", "ReLoja"})
                    item.setValue(QString::fromUtf8(f) + s, 0);
            }
        }
        // The record is stored before its dependent rows, so a code taken meanwhile stops the save
        // before a stock row is added for it.
        item.update();

        if (novo)
            db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, 0)"),
                       {c.Codigo});
        // The rates are replaced as a whole: deleting first is what makes a state set back to
        // "Padrão" lose its old rate, as the loop writes rows only for the other states.
        db.execute(QStringLiteral("DELETE FROM CatICMSDiferenciado WHERE CodProd = ?"), {c.Codigo});
        const QStringList& siglas = siglasEstados();
        // Both lengths bound the loop, so a short or empty Estados is allowed and its missing
        // states simply get no row.
        for (int i = 0; i < siglas.size() && i < c.Estados.size(); ++i) {
            if (c.Estados.at(i) == textoPadrao())
                continue;
            db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES (?, ?, ?)"),
                       {c.Codigo, siglas.at(i), numero(c.Estados.at(i))});
        }
    }, avisoItemBloqueado());
    if (!gravou)
        return Gravacao::Desistiu;
    return excluido ? Gravacao::ProdutoExcluido : Gravacao::Gravado;
}

QStringList CarregaEstados(data::Database& db, const QString& codigo)
{
    QStringList estados;
    // Starts with the default for all states, since only states with a rate of their own have a
    // row.
    for (int i = 0; i < siglasEstados().size(); ++i)
        estados << textoPadrao();
    data::Recordset rs = db.query(QStringLiteral("SELECT Estado, ICMSDiferenciado FROM CatICMSDiferenciado "
                                                 "WHERE CodProd = ? ORDER BY rowid"), {codigo});
    for (; !rs.eof(); rs.moveNext()) {
        const int i = siglasEstados().indexOf(rs.value(0).toString().toUpper());
        // The first row of a state wins, because its entry is then no longer "Padrão": rows SP 18
        // and SP 12 show 18. Rows with an unknown state are ignored.
        if (i >= 0 && estados.at(i) == textoPadrao())
            estados[i] = formatoNumero(rs.value(1).toDouble());
    }
    return estados;
}

std::optional<QString> CodigoLivre(data::Database& db)
{
    // Numeric codes of products and of invoice items in ascending order; the
    // first hole below the largest is the answer, else the largest plus one.
    data::Recordset rs = db.query(QStringLiteral(
        "SELECT Coditem FROM CatItem WHERE length(Coditem) = 13 AND Coditem NOT GLOB '*[^0-9]*' "
        "UNION SELECT CodProd FROM CatProdNF WHERE length(CodProd) = 13 AND CodProd NOT GLOB '*[^0-9]*' "
        "ORDER BY 1"));
    // Codes of equal length sort as text in numeric order, and UNION removes repeats, so one pass
    // is enough. With 1, 2 and 4 stored the expected code goes from 1 to 2 to 3, the 4 ends the
    // loop, and the answer is "0000000000003".
    qint64 esperado = 1;
    for (; !rs.eof(); rs.moveNext()) {
        const QString c = rs.value(0).toString();
        if (!codigoNumerico(c))
            continue;
        const qint64 n = c.toLongLong();
        if (n > esperado)
            break;
        // A code of thirteen zeros is below the first expected value and passes without effect.
        if (n == esperado)
            ++esperado;
    }
    // One past the largest code would need a fourteenth digit, so there is nothing left to offer.
    if (esperado > 9999999999999LL)
        return std::nullopt;
    return QStringLiteral("%1").arg(esperado, 13, 10, QLatin1Char('0'));
}

QString mensagemSemCodigoLivre()
{
    return QStringLiteral("Não há Código Livre: todos os códigos numéricos de 13 dígitos estão em uso !");
}

const std::vector<CampoDeCodigo>& camposDeCodigo()
{
    // TrocaCodigo works from this list alone: a table missing here would keep the old code after a
    // change.
    static const std::vector<CampoDeCodigo> campos = {
        {u"CatCompraProd"_s, u"CodProd"_s},   {u"CatEstoque"_s, u"CodProduto"_s},
        {u"CatItem"_s, u"Coditem"_s},         {u"CatMovEst"_s, u"CProduto"_s},
        {u"CatOrcaProd"_s, u"CodProd"_s},     {u"CatProdNF"_s, u"CodProd"_s},
        {u"CatVendaProd"_s, u"CodProd"_s},    {u"CatICMSDiferenciado"_s, u"CodProd"_s},
    };
    return campos;
}

Troca TrocaCodigo(data::Database& db, const QString& atual, const QString& novo,
                  const std::function<void(int)>& aposComando)
{
    Troca resultado = Troca::Trocado;
    try {
        const bool gravou = app::gravaComPergunta(db, [&] {
            // Each attempt starts from success, so a refusal found before the lock question does
            // not outlive it.
            resultado = Troca::Trocado;
            db::GuardaNotasAntesDeGravar(db);
            // Giving a product the code it already has also ends here, since its own record is
            // found.
            if (existe(db, QStringLiteral("SELECT 1 FROM CatItem WHERE Coditem = ?"), {novo})) {
                resultado = Troca::CodigoJaExiste;
                return;
            }
            if (ProdutoEmNotaFiscal(db, novo)) {
                resultado = Troca::CodigoEmNotaFiscal;
                return;
            }
            int ordem = 0;
            for (const CampoDeCodigo& c : camposDeCodigo()) {
                // Table and field names cannot be bound parameters, so they are put into the text
                // from the fixed list; the two codes are bound.
                const int linhas = db.execute(
                    QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(c.tabela, c.campo), {novo, atual});
                ++ordem;
                // CatItem is third in the list, so two tables have already been updated when the
                // product turns out to be gone. Throwing undoes them, where a plain return would
                // let them be kept.
                if (c.tabela == u"CatItem" && linhas != 1) {
                    resultado = Troca::ProdutoExcluido;
                    throw Desfaz{};
                }
                if (aposComando)
                    aposComando(ordem);
            }
        }, avisoItemBloqueado());
        if (!gravou)
            return Troca::Desistiu;
    } catch (const Desfaz&) {
    }
    // After Desfaz this still holds ProdutoExcluido, which was set before the throw.
    return resultado;
}

QList<long> PedidosDeCompraAbertos(data::Database& db, const QString& codigo)
{
    QList<long> pedidos;
    // A null Status counts as open and needs its own test, because null <> 'B*' is not true in
    // SQL. The asterisk is an ordinary character here, not a wildcard.
    data::Recordset rs = db.query(QStringLiteral("SELECT Documento FROM CatCompraProd WHERE CodProd = ? "
                                                 "AND (Status IS NULL OR Status <> 'B*') ORDER BY rowid"), {codigo});
    for (; !rs.eof(); rs.moveNext())
        pedidos << long(rs.value(0).toInt());
    return pedidos;
}

QString ListaDePedidos(const QList<long>& pedidos)
{
    QString lista = QStringLiteral(" ");
    const QString separador = QStringLiteral(",      ");
    // Positions 0 to 13 are numbers and position 14 becomes the points, so 15 or more orders show
    // 14 numbers. New lines start at 0, 5 and 10, with the separator closing the line before. An
    // empty list gives just the blank.
    for (int k = 0; k < pedidos.size() && k <= 14; ++k) {
        const QString numero = QStringLiteral("%1").arg(pedidos.at(k), 8, 10, QLatin1Char('0'));
        if (k == 0)
            lista += u'\r' + numero;
        else if (k == 5 || k == 10)
            lista += separador + u'\r' + numero;
        else if (k < 14)
            lista += separador + numero;
        else
            lista += separador + QStringLiteral("...........");
    }
    return lista;
}

bool TemEstoque(data::Database& db, const QString& codigo)
{
    // Negative stock counts as stock too; a null quantity does not.
    return existe(db, QStringLiteral("SELECT 1 FROM CatEstoque WHERE CodProduto = ? AND Atual <> 0"), {codigo});
}

bool ProdutoEmNotaFiscal(data::Database& db, const QString& codigo)
{
    return existe(db, QStringLiteral("SELECT 1 FROM CatProdNF WHERE CodProd = ? LIMIT 1"), {codigo});
}

QString mensagemProdutoEmNotaFiscal()
{
    return QStringLiteral("Esse Item consta de Notas Fiscais emitidas e não pode ser excluído: "
                          "os arquivos fiscais precisam dele !");
}

QString mensagemCodigoProdutoEmNotaFiscal()
{
    return QStringLiteral("Esse Código consta de Notas Fiscais emitidas e não pode ser dado a um novo Item !");
}

Exclusao ApagaProduto(data::Database& db, const QString& codigo)
{
    bool achou = true;
    bool emNota = false;
    try {
        data::runAtomically(db, [&] {
            // Tested inside the unit and ahead of the deletions, so a product named by an invoice
            // loses none of its rows.
            emNota = ProdutoEmNotaFiscal(db, codigo);
            if (emNota)
                return;
            db.execute(QStringLiteral("DELETE FROM CatEstoque WHERE CodProduto = ?"), {codigo});
            db.execute(QStringLiteral("DELETE FROM CatICMSDiferenciado WHERE CodProd = ?"), {codigo});
            // Only the count from CatItem decides between Apagado and JaExcluido; stock or rate
            // rows left without a record do not make the product count as found.
            achou = db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = ?"), {codigo}) > 0;
        });
    } catch (const data::Error& e) {
        // There is no retry question here: a lock becomes an answer for the caller to show, and
        // other errors are passed on unchanged.
        if (data::isLockError(e.number()))
            return Exclusao::Bloqueado;
        throw;
    }
    if (emNota)
        return Exclusao::EmNotaFiscal;
    return achou ? Exclusao::Apagado : Exclusao::JaExcluido;
}

namespace {

// `condicao` goes into the SQL text as a field name, so it must be a fixed name like those the two
// callers below pass; the key itself is bound.
Fornecedor fornecedor(data::Database& db, const QString& condicao, const Value& chave)
{
    // An "F" record wins over an "A" record with the same key wherever they stand in the table;
    // within one type the lowest rowid is taken.
    for (const char* tipo : {"F", "A"}) {
        data::Recordset rs = db.query(QStringLiteral("SELECT Código, Nome, Bloqueio FROM CatFicha WHERE %1 = ? "
                                                     "AND ClienFornec = ? ORDER BY rowid LIMIT 1").arg(condicao),
                                      {chave, QString::fromLatin1(tipo)});
        // The values follow the member order of Fornecedor, not the order of the SELECT, hence
        // field 2 before field 0.
        if (!rs.eof())
            return {true, rs.value(2).toBool(), long(rs.value(0).toInt()), rs.value(1).toString()};
    }
    return {};
}

} // namespace

Fornecedor FornecedorPorCodigo(data::Database& db, long codigo)
{
    return fornecedor(db, QStringLiteral("Código"), qint64(codigo));
}

Fornecedor FornecedorPorNome(data::Database& db, const QString& nome)
{
    return fornecedor(db, QStringLiteral("Nome"), nome);
}

} // namespace registers
