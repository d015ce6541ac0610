/*
 * Stores sales, reverses them and checks whether a write-off of quotations can start. Salvar
 * checks the entry, then writes it or prepares instalments for BotOk to post; both end in grava,
 * which runs gravaVenda as one unit and turns its result or exception into a FimSalvar. Conditions
 * that another workstation can change are tested again inside the unit, because the instalment
 * panel may stay open between check and write. Estornar wraps estornaVenda in the same way, with
 * Recusa as the means to refuse from inside the unit.
 */
#include "sales/venda_gravacao.h"

#include "app/estado.h"
#include "app/gravacao.h"
#include "app/rights.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "documents/linhas.h"
#include "documents/numeracao.h"
#include "app/titulo.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sales {

using namespace documentos;

namespace {

const QString kTitulo = app::titulo();

void aviso(const QString& texto) { ui::msgBox(texto, ui::MsgIcon::Exclamation, kTitulo); }
void informa(const QString& texto) { ui::msgBox(texto, ui::MsgIcon::Information, kTitulo); }
bool pergunta(const QString& texto)
{
    return ui::msgBox(texto, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo) == ui::Answer::Yes;
}

// Blank text means no customer and gives 0. Other text that is not a whole number raises a
// conversion error, so a mistyped code is not stored as 0.
long codigoCliente(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const long codigo = t.toLong(&ok);
    if (!ok)
        data::raise(data::err::ConversionError, t);
    return codigo;
}

QString mensagemCupomFiscal()
{
    return u"Atenção ! Esta venda deve ser estornada em:\r\r* Venda de Itens - Brenquia *"_s;
}

QString mensagemEstornoSemCodigoVenda()
{
    return u"O Código de Venda desta venda não está mais cadastrado !\rEstorno não realizado."_s;
}

} // namespace

QString mensagemSemProdutos() { return u"Não existem produtos vendidos !"_s; }
QString perguntaConfirmaBaixa() { return u"Confirma a baixa do Orçamento ?"_s; }
QString mensagemCodigoVendaAusente() { return u"O Código de Venda desta venda não está mais cadastrado !"_s; }
QString mensagemDataInvalida() { return u"Data Inválida"_s; }

CodigoVenda leCodigoVenda(data::Database& db, const QString& codVenda)
{
    CodigoVenda c;
    auto rs = db.query(u"SELECT * FROM CatCodVenda WHERE CodVenda = ? ORDER BY rowid LIMIT 1"_s, {codVenda});
    if (!rs.hasCurrent())
        return c;
    c.existe = true;
    c.vd = rs[u"CVV_D"_s].toString();
    c.qtdeParcelas = int(rs[u"CVQtdeParcelas"_s].toInt());
    // A count of 3 reads CVParcela1 to CVParcela3. Reading stops at CVParcela12, and a count of
    // zero leaves planos empty.
    for (int i = 1; i <= std::min(c.qtdeParcelas, 12); ++i)
        c.planos << rs[u"CVParcela%1"_s.arg(i)].toString();
    c.confirma = rs[u"CVConfirma"_s].toString();
    c.caixa = rs[u"CVCaixa"_s].toString();
    return c;
}

long gravaVenda(data::Database& db, const VendaTela& venda, const CodigoVenda& codigo,
                const std::vector<Parcela>& parcelas, const QStringList& caixa, QStringList& avisos)
{
    const auto dtPedido = leData(venda.dtPedido);
    if (!dtPedido)
        throw Recusa{mensagemDataInvalida()};
    // The sale code as it stands now: it decides the direction of the stock.
    const CodigoVenda atual = leCodigoVenda(db, venda.codVenda);
    // The code may have been deleted since Salvar read it, for example while the instalment panel
    // was open.
    if (!atual.existe || !codigo.existe)
        throw Recusa{mensagemCodigoVendaAusente()};
    // Any direction other than "V" is stored as "D".
    const QString vd = atual.vd == u"V"_s ? u"V"_s : u"D"_s;
    const long codCli = codigoCliente(venda.codCli);
    const long proposto = venda.documento.trimmed().toLong();

    long numero = 0;
    if (venda.modo != 3) {
        QStringList codigos;
        for (const auto& i : venda.itens)
            codigos << i.codigo;
        ItensExcluidos excluidos;
        // Each row is tested by itself so that the indices name grid rows, repeats included: codes
        // A, B, A with A deleted give 0 and 2. Going upward keeps them ascending, which grava
        // relies on when it erases the rows.
        for (int i = 0; i < codigos.size(); ++i)
            if (!produtosAusentes(db, {codigos[i]}).isEmpty())
                excluidos.indices.push_back(i);
        // Thrown before a number is taken or a line written.
        if (!excluidos.indices.empty())
            throw excluidos;
        // Lines, header and receivables are keyed by the number answered here, not by the one
        // proposed.
        numero = PegaNumVenda(db, proposto);
        Apaga_Itens_Venda(db, numero);
        std::vector<LinhaDocumento> linhas;
        for (size_t i = 0; i < venda.itens.size(); ++i) {
            const auto& it = venda.itens[i];
            linhas.push_back({int(i) + 1, it.codigo, it.quantidade, it.precoUnitario, {}, {}, {}});
        }
        Grava_Itens_Venda(db, numero, linhas, venda.codLoja, vd);
    } else {
        // Salvar has already compared the quotation, but outside this unit. The motive passed
        // along lets grava answer OrcamentoAlterado instead of a plain refusal.
        if (!Confere_Orcamento(db, venda.orcamentoOrigem, venda.itensOrc))
            throw Recusa{mensagemOrcamentoAlterado(), Recusa::Motivo::OrcamentoAlterado};
        numero = PegaNumVenda(db, proposto);
        Apaga_Itens_Venda(db, numero);
        // Zero means that no line was sold. The throw makes the whole unit fail, so the number
        // taken just above is not kept either.
        if (Grava_Baixa_Orcamento(db, numero, venda.orcamentoOrigem, venda.itensOrc, venda.codLoja, *dtPedido, avisos) == 0)
            throw Recusa{mensagemNenhumaBaixa(), Recusa::Motivo::NenhumaBaixa};
    }

    // This is an UPDATE, so the CatVenda row of numero must exist by now. PedOrcaOrigem ties a
    // conversion to its quotation, and estornaVenda reads it to undo the write-off; a new sale
    // stores Null there.
    db.execute(u"UPDATE CatVenda SET CodLoja = ?, CodFuncionario = ?, CodCli = ?, DtPedido = ?, QualPreço = ?,"
               u" PercAcres = ?, PercDesc = ?, Total = ?, CodiVenda = ?, TipoDoc = 'V', VD = ?, Histórico = ?,"
               u" PedOrcaOrigem = ? WHERE Documento = ?"_s,
               {venda.codLoja, venda.codFuncionario, codCli, *dtPedido, venda.qualPreco, comoSingle(venda.percAcres),
                comoSingle(venda.percDesc), os::Dinheiro::de(venda.total).reais(), venda.codVenda, vd,
                venda.modo == 3 ? data::Value() : data::Value(u" "_s),
                venda.modo == 3 ? data::Value(venda.orcamentoOrigem) : data::Value(), numero});

    if (!parcelas.empty())
        Grava_Parcelas(db, numero, codCli, parcelas, caixa, venda.documento);
    return numero;
}

// --- GravacaoVenda ---

GravacaoVenda::GravacaoVenda(data::Database db) : db_(std::move(db)) {}

FimSalvar GravacaoVenda::Salvar()
{
    erroParcela.reset();
    if (venda.modo == 3) {
        // HouveBaixa becomes 1 once a conversion is stored or turns out to have nothing to sell.
        // Stopping here keeps a second save from writing the same quotation off again.
        if (HouveBaixa == 1)
            return FimSalvar::JaGravada;
        if (!pergunta(perguntaConfirmaBaixa()))
            return FimSalvar::ConversaoNao;
        if (!Confere_Orcamento(db_, venda.orcamentoOrigem, venda.itensOrc)) {
            aviso(mensagemOrcamentoAlterado());
            return FimSalvar::OrcamentoAlterado;
        }
        if (!haBaixa(venda.itensOrc)) {
            aviso(mensagemNenhumaBaixa());
            HouveBaixa = 1;
            return FimSalvar::NadaBaixado;
        }
    } else if (venda.itens.empty()) {
        aviso(mensagemSemProdutos());
        return FimSalvar::SemItens;
    }

    // Everything the writes need is checked before anything is written.
    const auto dtPedido = leData(venda.dtPedido);
    if (!dtPedido) {
        aviso(mensagemDataInvalida());
        return FimSalvar::Recusada;
    }
    codigo = leCodigoVenda(db_, venda.codVenda);
    if (!codigo.existe) {
        aviso(mensagemCodigoVendaAusente());
        return FimSalvar::Recusada;
    }
    OrigemItens = venda.modo == 3 ? u"B"_s : u"A"_s;
    const bool venda_ = codigo.vd == u"V"_s;
    // Flags left by an earlier BotOk must not reach a save that has no instalments.
    caixa_.clear();
    // A conversion gets instalments whatever the direction of its code; a new entry gets them only
    // with "V". A "D" code with 3 instalments is therefore written directly in mode 1 but goes
    // through instalments in mode 3.
    if (codigo.qtdeParcelas > 0 && (venda_ || venda.modo == 3)) {
        try {
            parcelas = Monta_Parcelas({*dtPedido, venda.total, venda.documento, venda.nomeLoja, codigo.planos});
        } catch (const Recusa& r) {
            aviso(r.texto);
            return FimSalvar::Recusada;
        }
        TemParcelas = true;
        ParcelaAtual = 0;
        // "N" posts without opening the panel first. If BotOk refuses an instalment it answers
        // Painel, so the panel opens after all.
        if (codigo.confirma == u"N"_s)
            return BotOk();
        return FimSalvar::Painel;
    }
    TemParcelas = false;
    // gravaVenda posts whatever parcelas holds, so instalments of an earlier attempt have to go.
    parcelas.clear();
    return grava(venda.modo == 3 ? FimSalvar::Conversao : venda_ ? FimSalvar::Venda : FimSalvar::Devolucao);
}

FimSalvar GravacaoVenda::BotOk()
{
    // Assigned on each call, so a corrected instalment clears the earlier error. On a refusal
    // ParcelaAtual moves to the instalment at fault, for the panel to show it.
    erroParcela = confereParcelas(parcelas);
    if (erroParcela) {
        ParcelaAtual = erroParcela->parcela;
        aviso(erroParcela->mensagem);
        return FimSalvar::Painel;
    }
    // The question is passed as a callback, leaving decideCaixa to choose whether to ask it. It is
    // settled before grava starts the unit, so the answer is ready when the writing begins.
    caixa_ = decideCaixa(parcelas, codigo.caixa, [] { return pergunta(perguntaVinculaCaixa()); });
    return grava(FimSalvar::Postada);
}

FimSalvar GravacaoVenda::grava(FimSalvar fim)
{
    QStringList avisos;
    long numero = 0;
    try {
        const bool gravou = app::gravaTudoOuNada(db_, [&] {
            // Cleared inside the unit so that, should it run again, messages of an undone attempt
            // are not shown.
            avisos.clear();
            numero = gravaVenda(db_, venda, codigo, parcelas, caixa_, avisos);
        });
        // Giving up on a posting goes back to the panel with its instalments intact, so BotOk can
        // be tried again.
        if (!gravou)
            return fim == FimSalvar::Postada ? FimSalvar::Painel : FimSalvar::Desistiu;
    } catch (const Recusa& r) {
        aviso(r.texto);
        if (r.motivo == Recusa::Motivo::OrcamentoAlterado)
            return FimSalvar::OrcamentoAlterado;
        if (r.motivo == Recusa::Motivo::NenhumaBaixa) {
            HouveBaixa = 1;
            return FimSalvar::NadaBaixado;
        }
        return FimSalvar::Recusada;
    } catch (const ItensExcluidos& e) {
        removidos = e.indices;
        // The descriptions are read before the erasing below, while the indices still match the
        // rows.
        for (int i : e.indices)
            informa(mensagemItemExcluido(venda.itens[size_t(i)].descricao));
        // Erased from the last position down, because each erase shifts the rows after it. With 1
        // and 3, erasing 1 first would move row 3 to position 2.
        for (auto it = e.indices.rbegin(); it != e.indices.rend(); ++it)
            venda.itens.erase(venda.itens.begin() + *it);
        return FimSalvar::ItensRemovidos;
    }
    // Held back until the unit has succeeded, so they speak only of a sale that is stored.
    for (const auto& a : avisos)
        aviso(a);
    numeroGravado = numero;
    venda.documento = formataNumero(numero);
    if (venda.modo == 3)
        HouveBaixa = 1;
    return fim;
}

void GravacaoVenda::BotAvanca()
{
    // Without instalments UltimaParcela is -1, so the position stays at 0.
    if (ParcelaAtual < UltimaParcela())
        ++ParcelaAtual;
}

void GravacaoVenda::BotRetro()
{
    if (ParcelaAtual > 0)
        --ParcelaAtual;
}

QString GravacaoVenda::contador() const { return u"%1 / %2"_s.arg(ParcelaAtual + 1).arg(UltimaParcela() + 1); }

void Oferece_NF_Comprovante(const std::function<void()>& abreNotaFiscal,
                            const std::function<void()>& imprimeComprovante)
{
    const auto& config = app::estado().config;
    // The question is asked only for "O"; values other than "S" and "O" skip the invoice. The
    // receipt is settled after the invoice callback returns.
    if (config.NFImprimeAposVenda == u"S"_s || (config.NFImprimeAposVenda == u"O"_s && pergunta(u"Deseja imprimir a N.F. ?"_s)))
        abreNotaFiscal();
    if (config.VNFComp == u"I"_s ||
        (config.VNFComp == u"O"_s && pergunta(u"Confirma impressão do Comprovante de Venda ?"_s)))
        imprimeComprovante();
}

// --- Reversal ---

bool estornaVenda(data::Database& db, long numero)
{
    auto cab = db.query(u"SELECT CodiVenda, PedOrcaOrigem, CodLoja, TipoDoc FROM CatVenda WHERE Documento = ?"_s, {numero});
    if (!cab.hasCurrent())
        return false;
    if (cab[u"TipoDoc"_s].toString() == u"CF"_s)
        throw Recusa{mensagemCupomFiscal()};
    // The code must still be on record because its direction decides which way the stock moves
    // back. Both refusals come before the first delete.
    const CodigoVenda codigo = leCodigoVenda(db, cab[u"CodiVenda"_s].toString());
    if (!codigo.existe)
        throw Recusa{mensagemEstornoSemCodigoVenda()};
    const long orcamento = long(cab[u"PedOrcaOrigem"_s].toInt());
    const long codLoja = long(cab[u"CodLoja"_s].toInt());

    db.execute(u"DELETE FROM CatContasPR WHERE CodOriginal = ? AND Status = 'V'"_s, {double(numero)});
    db.execute(u"DELETE FROM CatCaixa WHERE Natureza = 'V' AND CodOrigem = ?"_s, {double(numero)});

    struct Linha {
        QString codProd;
        double quantidade;
    };
    // Copied to memory because the quotation and the stock loops both walk the lines, which are
    // deleted afterwards.
    std::vector<Linha> linhas;
    for (auto rs = db.query(u"SELECT CodProd, Quantidade FROM CatVendaProd WHERE Documento = ? ORDER BY rowid"_s, {numero});
         rs.hasCurrent(); rs.moveNext())
        linhas.push_back({rs.value(0).toString(), rs.value(1).toDouble()});

    if (orcamento != 0) {
        // Each pass updates the quotation before the next one queries it, so repeated products
        // find separate lines. With two quotation lines of 3 fully sold, the first drops to 0 and
        // the second then ranks first.
        for (const auto& l : linhas) {
            // The quotation's line of this product that this sale can have
            // sold: the first one whose sold quantity covers the line.
            auto q = db.query(u"SELECT rowid, QuantBaixada FROM CatOrcaProd WHERE CodProd = ? AND Documento = ?"
                              u" ORDER BY coalesce(QuantBaixada, 0) >= ? DESC, rowid LIMIT 1"_s,
                              {l.codProd, orcamento, l.quantidade - 1e-4});
            // The product is no longer in the quotation: there is no mark to undo, but its stock
            // is still moved below.
            if (!q.hasCurrent())
                continue;
            const double resta = q.value(1).toDouble() - l.quantidade;
            // With 5 written off, reversing 2 leaves 3 and the line stays partly sold; reversing 5
            // reopens it. The 1e-4 margin keeps a rounding remainder from counting as a sold
            // quantity.
            if (resta <= 1e-4)
                db.execute(u"UPDATE CatOrcaProd SET QuantBaixada = 0, Status = 'N*', DataBaixada = NULL WHERE rowid = ?"_s,
                           {q.value(0)});
            else
                db.execute(u"UPDATE CatOrcaProd SET QuantBaixada = ?, Status = 'P*' WHERE rowid = ?"_s,
                           {comoSingle(resta), q.value(0)});
        }
    }
    // The opposite of the sale's own movement: a line of 4 moves +4 for a "V" code and -4 for any
    // other.
    const double sentido = codigo.vd == u"V"_s ? 1.0 : -1.0;
    for (const auto& l : linhas)
        MoveEstoque(db, l.codProd, codLoja, sentido * l.quantidade, false);
    Apaga_Itens_Venda(db, numero);
    db.execute(u"DELETE FROM CatVenda WHERE Documento = ?"_s, {numero});
    return true;
}

FimEstorno Estornar(data::Database& db, const QString& documento, bool registroVazio, bool cfVisivel)
{
    if (!app::TemPermissao(49))
        return FimEstorno::NaoFeito;
    if (registroVazio) {
        informa(u"Cadastro de Vendas está vazio !"_s);
        return FimEstorno::NaoFeito;
    }
    // This relies on the window's marker; estornaVenda tests the stored TipoDoc again.
    if (cfVisivel) {
        aviso(mensagemCupomFiscal());
        return FimEstorno::NaoFeito;
    }
    if (!ui::confirmaPerda(u"Confirma Estorno desta Venda ?"_s, app::titulo()))
        return FimEstorno::NaoFeito;
    const long numero = documento.trimmed().toLong();
    // Set inside the unit to tell a sale already gone from a unit that was given up, which ends as
    // NaoFeito.
    bool existia = false;
    try {
        if (!app::gravaTudoOuNada(db, [&] { existia = estornaVenda(db, numero); }))
            return FimEstorno::NaoFeito;
    } catch (const Recusa& r) {
        aviso(r.texto);
        return FimEstorno::NaoFeito;
    }
    if (!existia) {
        aviso(u"Venda Estornada por Outro Usuário !"_s);
        return FimEstorno::JaApagada;
    }
    informa(u"Venda Estornada com Sucesso !"_s);
    return FimEstorno::Estornada;
}

// Only reads, going from the right to the narrowest condition. A Null scalar means the table has
// no row. Having quotations but none open answers SemOrcamentos, which the window handles
// differently from the refusals before it.
FimBaixarOr BaixarOr(data::Database& db)
{
    if (!app::TemPermissao(50))
        return FimBaixarOr::NaoIniciada;
    if (db.scalar(u"SELECT 1 FROM CatOrca LIMIT 1"_s).isNull()) {
        informa(u"Cadastro de Orçamentos está Vazio !"_s);
        return FimBaixarOr::NaoIniciada;
    }
    if (db.scalar(u"SELECT 1 FROM CatCodVenda LIMIT 1"_s).isNull()) {
        aviso(u"Não Há Códigos de Vendas Cadastrados !"_s);
        return FimBaixarOr::NaoIniciada;
    }
    if (!orcamentosAbertos(db).hasCurrent()) {
        aviso(u"Não existem Orçamentos a serem baixados !"_s);
        return FimBaixarOr::SemOrcamentos;
    }
    return FimBaixarOr::Lista;
}

} // namespace sales
