#include "admin/manutencao.h"

#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/file/file_ops.h"

#include <utility>
#include <vector>

namespace admin {

namespace {

// A header fails when one of these is empty: numbers and dates when Null,
// texts when Null or blank.
QString cabecalhoFalho(const QStringList& numeros, const QStringList& textos)
{
    QStringList partes;
    for (const QString& f : numeros)
        partes << f + QStringLiteral(" IS NULL");
    for (const QString& f : textos)
        partes << QStringLiteral("TRIM(COALESCE(%1, '')) = ''").arg(f);
    return partes.join(QStringLiteral(" OR "));
}

void passoDocumentos(data::Database& db, const QString& cabecalhos, const QString& linhas, const QStringList& textos)
{
    const QString semCabecalho = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 c WHERE c.Documento = %2.Documento)").arg(cabecalhos, linhas);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE TRIM(COALESCE(CodProd, '')) = '' OR %2").arg(linhas, semCabecalho));
    const QString falho = cabecalhoFalho({QStringLiteral("Documento"), QStringLiteral("CodCli"), QStringLiteral("CodLoja"),
                                          QStringLiteral("CodFuncionario"), QStringLiteral("DtPedido"),
                                          QStringLiteral("PercAcres"), QStringLiteral("PercDesc"), QStringLiteral("Total")},
                                         textos);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE Documento IN (SELECT Documento FROM %2 WHERE %3)").arg(linhas, cabecalhos, falho));
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 OR NOT EXISTS (SELECT 1 FROM %3 l WHERE l.Documento = %1.Documento)")
                   .arg(cabecalhos, falho, linhas));
}

struct Mascara {
    QString campo;
    bool telefone;
    QString vazia;
};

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
            const QString novo = atual.isNull() ? m.vazia : limpaMascara(atual.toString(), m.telefone);
            if (atual.isNull() || novo != atual.toString())
                mudancas.emplace_back(rs.value(0), novo);
        }
        for (const auto& [linha, novo] : mudancas)
            db.execute(QStringLiteral("UPDATE CatFicha SET %1 = ? WHERE rowid = ?").arg(m.campo), {novo, linha});
    }
    for (const char* campo : {"Cpf_Cgc", "Insc_Rg", "Endereço", "Bairro", "Cidade", "Ramal1", "Ramal2", "Ramal3", "CodPag",
                              "Email", "Contato", "Obs1", "Obs2", "Endereço2", "Bairro2", "Cidade2"})
        db.execute(QStringLiteral("UPDATE CatFicha SET %1 = ' ' WHERE %1 IS NULL").arg(QString::fromUtf8(campo)));
}

} // namespace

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

void passosDeManutencao(data::Database& db)
{
    data::runAtomically(db, [&] {
        passoDocumentos(db, QStringLiteral("CatVenda"), QStringLiteral("CatVendaProd"),
                        {QStringLiteral("QualPreço"), QStringLiteral("CodiVenda"), QStringLiteral("TipoDoc")});
        db.execute(QStringLiteral("UPDATE CatVenda SET VD = 'V' WHERE TRIM(COALESCE(VD, '')) = ''"));
    });
    data::runAtomically(db, [&] {
        passoDocumentos(db, QStringLiteral("CatOrca"), QStringLiteral("CatOrcaProd"), {QStringLiteral("QualPreço")});
    });
    data::runAtomically(db, [&] {
        db.execute(QStringLiteral("DELETE FROM CatEstoque WHERE NOT EXISTS (SELECT 1 FROM CatLoja l WHERE l.Código = "
                                  "CatEstoque.CodLoja)"));
    });
    data::runAtomically(db, [&] { passoFichas(db); });
}

void FazManutencao(QWidget* janelaVendas, const JanelaVendas& vendas)
{
    ChamadorExclusivo c;
    c.janela = janelaVendas;
    c.cauda = QStringLiteral("a recuperação seja efetuada.");
    c.sucesso = QStringLiteral("Manutenção das Tabelas executada com sucesso !");
    c.falha = QStringLiteral("A manutenção das tabelas foi interrompida.");
    c.trabalho = [](data::Database& db) {
        data::repairDatabase(db::databasePath(app::estado().CaminhoDados));
        passosDeManutencao(db);
    };
    Acesso_Exclusivo(c, vendas);
}

} // namespace admin
