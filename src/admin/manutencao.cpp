/*
 * Repairs the database file, removes incomplete documents and orphaned rows, fills in blank
 * customer fields and tells the clerk the outcome. FazManutencao() only prepares the steps as
 * callbacks and hands them to Acesso_Exclusivo(). The work callback runs the repair and then
 * passosDeManutencao(), leaving the repair report and the removal counts in two locals that the
 * end callback reads to choose its messages. The order matters: the clean-up has to see the tables
 * as the repair left them, because rows lost there can orphan others.
 */
#include "admin/manutencao.h"

#include "app/estado.h"
#include "app/titulo.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/file/file_ops.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <utility>
#include <vector>

namespace admin {

namespace {

// A header fails when one of these is empty: numbers and dates when Null,
// texts when Null or blank.
QString cabecalhoFalho(const QStringList& numeros, const QStringList& textos)
{
    // For the number Total and the text TipoDoc the result is "Total IS NULL OR
    // TRIM(COALESCE(TipoDoc, '')) = ''". It has no outer parentheses, so it must stand as a whole
    // WHERE clause or be wrapped before an AND is added.
    QStringList partes;
    for (const QString& f : numeros)
        partes << f + QStringLiteral(" IS NULL");
    for (const QString& f : textos)
        partes << QStringLiteral("TRIM(COALESCE(%1, '')) = ''").arg(f);
    return partes.join(QStringLiteral(" OR "));
}

// Adds `n` rows removed from `tabela` to `removidas`.
void conta(Remocoes& removidas, const QString& tabela, int n)
{
    // A table with nothing removed gets no entry, so an empty porTabela means that no row was
    // removed at all; avisoDePerdas() relies on this.
    if (n <= 0)
        return;
    for (auto& [nome, linhas] : removidas.porTabela)
        if (nome == tabela) {
            // The same table can be counted more than once; its entry grows instead of appearing
            // twice in the message.
            linhas += n;
            return;
        }
    removidas.porTabela.emplace_back(tabela, n);
}

// Counts in `removidas` every row it removes, and answers the headers
// removed for want of lines.
int passoDocumentos(data::Database& db, const QString& cabecalhos, const QString& linhas, const QStringList& textos,
                    Remocoes& removidas)
{
    // True also for a line whose Documento is Null, since Null equals no header's number.
    const QString semCabecalho = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 c WHERE c.Documento = %2.Documento)").arg(cabecalhos, linhas);
    int linhasRemovidas =
        db.execute(QStringLiteral("DELETE FROM %1 WHERE TRIM(COALESCE(CodProd, '')) = '' OR %2").arg(linhas, semCabecalho));
    const QString falho = cabecalhoFalho({QStringLiteral("Documento"), QStringLiteral("CodCli"), QStringLiteral("CodLoja"),
                                          QStringLiteral("CodFuncionario"), QStringLiteral("DtPedido"),
                                          QStringLiteral("PercAcres"), QStringLiteral("PercDesc"), QStringLiteral("Total")},
                                         textos);
    // The lines of failing headers go while those headers still exist, because the subquery finds
    // the lines through them.
    linhasRemovidas +=
        db.execute(QStringLiteral("DELETE FROM %1 WHERE Documento IN (SELECT Documento FROM %2 WHERE %3)").arg(linhas, cabecalhos, falho));
    // Has to follow the deletions of lines: a sale whose only line had a blank CodProd lost that
    // line above, and is now a header without lines that goes here.
    const int semLinhas = db.execute(
        QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 l WHERE l.Documento = %1.Documento)").arg(cabecalhos, linhas));
    const int falhos = db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(cabecalhos, falho));
    conta(removidas, cabecalhos, semLinhas + falhos);
    conta(removidas, linhas, linhasRemovidas);
    return semLinhas;
}

QString linhas(qint64 n) { return n == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(n); }

// The end of a maintenance whose repair could not read every row: what
// was lost, and every row the clean-up after it removed, table by table.
QString avisoDePerdas(const data::RepairReport& reparo, const Remocoes& removidas)
{
    QString texto = QStringLiteral("Manutenção das Tabelas executada, mas o Banco de Dados estava danificado e "
                                   "estas linhas não puderam ser lidas:\r\n\r\n")
                    + data::lostRowsText(reparo);
    // A header that the repair could not read leaves its lines behind, and passoDocumentos() then
    // removes them as orphans. They are listed apart from the unreadable rows, as they were
    // readable but no longer belonged to anything.
    if (!removidas.porTabela.empty()) {
        texto += QStringLiteral("\r\n\r\nA limpeza das tabelas removeu depois estas linhas, que ficaram incompletas "
                                "(vendas sem itens, itens sem a sua venda):\r\n");
        QStringList partes;
        for (const auto& [tabela, n] : removidas.porTabela)
            partes << QStringLiteral("%1: %2").arg(tabela, linhas(n));
        texto += partes.join(QStringLiteral("\r\n"));
    }
    return texto + QStringLiteral("\r\n\r\n") + data::keptDamagedText(reparo)
           + QStringLiteral("\r\n\r\nRestaure a última cópia de segurança para recuperar o que se perdeu.");
}

// A masked column of CatFicha: its name, whether parentheses are allowed in it, and the text that
// replaces a Null.
struct Mascara {
    QString campo;
    bool telefone;
    QString vazia;
};

// Brings the masked columns to their allowed characters and turns Nulls in the plain ones into a
// space. It removes no rows, so it has nothing to count.
void passoFichas(data::Database& db)
{
    const std::vector<Mascara> mascaras{
        {QStringLiteral("Cep"), false, QStringLiteral("_____-___")},
        {QStringLiteral("Telefone1"), true, QStringLiteral("(______)____-____")},
        {QStringLiteral("Telefone2"), true, QStringLiteral("(______)____-____")},
        {QStringLiteral("Fax"), true, QStringLiteral("(______)____-____")},
        {QStringLiteral("Pager"), true, QStringLiteral("(______)____-____")},
    };
    for (const Mascara& m : mascaras) {
        std::vector<std::pair<data::Value, QString>> mudancas;
        data::Recordset rs = db.query(QStringLiteral("SELECT rowid, %1 FROM CatFicha").arg(m.campo));
        for (; !rs.eof(); rs.moveNext()) {
            const data::Value atual = rs.value(1);
            // Null gets the empty mask, while an empty text stays empty, as limpaMascara() has no
            // character to change in it.
            const QString novo = atual.isNull() ? m.vazia : limpaMascara(atual.toString(), m.telefone);
            // Only values that really change are queued, so a second run over clean data writes
            // nothing. The Null test comes first because a Null has no text to compare.
            if (atual.isNull() || novo != atual.toString())
                mudancas.emplace_back(rs.value(0), novo);
        }
        // Written only after the column has been read to its end, so that no update touches the
        // table while the recordset is still moving through it.
        for (const auto& [linha, novo] : mudancas)
            db.execute(QStringLiteral("UPDATE CatFicha SET %1 = ? WHERE rowid = ?").arg(m.campo), {novo, linha});
    }
    // Only Null is replaced; an empty text is left alone. The names are decoded as UTF-8 because
    // some carry a cedilla.
    for (const char* campo : {"Cpf_Cgc", "Insc_Rg", "Endereço", "Bairro", "Cidade", "Ramal1", "Ramal2", "Ramal3", "CodPag",
                              "Email", "Contato", "Obs1", "Obs2", "Endereço2", "Bairro2", "Cidade2"})
        db.execute(QStringLiteral("UPDATE CatFicha SET %1 = ' ' WHERE %1 IS NULL").arg(QString::fromUtf8(campo)));
}

} // namespace

// Swaps each character that is not allowed for "_" in place, so the length and the position of the
// digits are kept. With telefone, "(11) 55.12" becomes "(11)_55_12"; without it the parentheses
// turn into "_" as well.
QString limpaMascara(const QString& texto, bool telefone)
{
    QString novo = texto;
    for (QChar& c : novo) {
        const bool mantem = (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'
                            || (telefone && (c == u'(' || c == u')'));
        if (!mantem)
            c = u'_';
    }
    return novo;
}

// Runs the clean-up in four transactions: sales, quotations, stock, customer records. An error in
// one of them ends the run and is thrown, but the transactions finished before it stay done.
Remocoes passosDeManutencao(data::Database& db)
{
    Remocoes removidas;
    data::runAtomically(db, [&] {
        // Counts are gathered here and handed to removidas as the last step of the transaction, so
        // one that throws partway adds nothing to them.
        Remocoes passo;
        passoDocumentos(db, QStringLiteral("CatVenda"), QStringLiteral("CatVendaProd"),
                        {QStringLiteral("QualPreço"), QStringLiteral("CodiVenda"), QStringLiteral("TipoDoc")}, passo);
        // A blank VD is no reason to drop a sale: it is filled with "V", after the deletions, so
        // only the sales that stay are written.
        db.execute(QStringLiteral("UPDATE CatVenda SET VD = 'V' WHERE TRIM(COALESCE(VD, '')) = ''"));
        removidas = passo;
    });
    data::runAtomically(db, [&] {
        Remocoes passo;
        passoDocumentos(db, QStringLiteral("CatOrca"), QStringLiteral("CatOrcaProd"), {QStringLiteral("QualPreço")}, passo);
        for (const auto& [tabela, n] : passo.porTabela)
            conta(removidas, tabela, n);
    });
    data::runAtomically(db, [&] {
        // Stock of a store that is not registered goes, and so does stock with a Null CodLoja,
        // which matches no store.
        const int n = db.execute(QStringLiteral("DELETE FROM CatEstoque WHERE NOT EXISTS (SELECT 1 FROM CatLoja l WHERE l.Código = "
                                                "CatEstoque.CodLoja)"));
        conta(removidas, QStringLiteral("CatEstoque"), n);
    });
    data::runAtomically(db, [&] { passoFichas(db); });
    return removidas;
}

void FazManutencao(QWidget* janelaVendas, const JanelaVendas& vendas)
{
    // The callbacks below capture locals of this function by reference, so they must all have run
    // by the time it returns.
    ChamadorExclusivo c;
    c.janela = janelaVendas;
    c.cauda = QStringLiteral("a recuperação seja efetuada.");
    c.falha = QStringLiteral("A manutenção das tabelas foi interrompida.");
    // A file whose header is not the shop's (its first page lost) cannot be
    // opened here: the start, which knows the shop's tables, repairs it.
    c.verifica = [] {
        // Refuses only a file that exists and is not recognised; a missing one passes this check.
        const QString banco = db::databasePath(app::estado().CaminhoDados);
        if (QFileInfo::exists(banco) && !data::isOurDatabase(banco))
            throw data::Error(data::err::UnrecognizedFormat,
                              QDir::toNativeSeparators(banco)
                                  + QStringLiteral("\r\rO Banco de Dados ficou como estava. Para repará-lo, saia do sistema "
                                                   "e entre de novo: a entrada no sistema repara o Banco de Dados ou, se não "
                                                   "puder, oferece a última cópia de segurança."));
        return true;
    };
    data::RepairReport reparo;
    Remocoes removidas;
    c.trabalho = [&](data::Database& db) {
        try {
            reparo = data::repairDatabase(db::databasePath(app::estado().CaminhoDados));
        } catch (const data::Error& e) {
            // A file the repair cannot read at all: it stays as it was, and
            // the clerk is told what to do next.
            if (e.number() != data::err::DatabaseDamaged)
                throw;
            // The error number is kept, so whoever catches it can still tell a damaged database;
            // only the text gains the advice.
            throw data::Error(e.number(), e.description()
                                              + QStringLiteral("\r\rO Banco de Dados ficou como estava. Para voltar a "
                                                               "trabalhar, restaure a última cópia de segurança (Backup, "
                                                               "opção Restauração)."));
        }
        // Reached only when the repair has returned normally, so no row is cleaned away from a
        // file that could not be repaired.
        removidas = passosDeManutencao(db);
    };
    // The end message comes before the hand-back, whose own messages (an
    // empty sales file after a loss) it explains: a plain success only when
    // the repair kept every row and every index.
    c.fim = [&] {
        // Lost rows and indexes not rebuilt are separate troubles: after a repair with both, the
        // clerk sees the loss first and then one message for each index.
        if (reparo.lostRows())
            ui::msgBox(avisoDePerdas(reparo, removidas), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, app::titulo());
        if (!reparo.notRebuilt.isEmpty()) {
            // This callback is handed no database, so it opens its own to describe the indexes; it
            // is closed when the block ends.
            data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
            for (const QString& indice : reparo.notRebuilt)
                ui::msgBox(QStringLiteral("Manutenção das Tabelas executada, mas com um problema:\r\n\r\n")
                               + db::indiceNaoRefeito(db, indice) + QStringLiteral("\r\n\r\n") + data::keptDamagedText(reparo),
                           ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, app::titulo());
        }
        if (!reparo.lostRows() && reparo.notRebuilt.isEmpty()) {
            QString texto = QStringLiteral("Manutenção das Tabelas executada com sucesso !");
            // A repair may keep the damaged file even though it lost nothing, and the success
            // message then mentions it.
            if (!reparo.keptDamaged.isEmpty())
                texto += QStringLiteral("\r\n\r\n") + data::keptDamagedText(reparo);
            ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        }
    };
    Acesso_Exclusivo(c, vendas);
}

} // namespace admin
