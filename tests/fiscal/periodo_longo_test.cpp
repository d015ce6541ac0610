// A period with more invoices than one read of the period brings, and
// invoices with more items than one read of a page brings: the two files
// still hold every invoice and every item once, in order of issue date and
// then of the order the rows were stored, with the fiscal register's rows
// and the items of each one. Between two pages of the walk another
// workstation can write.

#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "fiscal/periodo.h"
#include "loja_fiscal.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "support/peer.h"
#include "support/engine_reach.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace fiscal;

namespace {

struct Venda {
    qint64 documento;
    QString emissao;   // as stored
    int ordem;         // the order the row was stored in
    bool registrada;   // has rows in the fiscal register
    bool duasAliquotas;
    QString numero() const { return QString::number(200000 + documento); }
};

// A window's data for January 2009, written to `arquivo`.
template <class Dados>
Dados emJaneiro(Dados d, const char* arquivo)
{
    d.DataI = QDate(2009, 1, 1);
    d.DataF = QDate(2009, 1, 31);
    d.Arquivo = QString::fromLatin1(arquivo);
    return d;
}

// The invoice data of a sale of customer 10, nature "01".
void insereNota(data::Database& db, qint64 documento, const QString& emissao)
{
    db.execute(QStringLiteral("INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, EstadoCliente, CodCli, IEST, "
                              "SaídaEntrada, VrFrete, VrSeguro, VrDespesas, Transportadora, Placa, UFVeiculo, Frete, "
                              "Quantidade, Espécie, Marca, Número, IC1, IC2, IC3, Obs1, Obs2, Obs3) VALUES (?, '01', "
                              "?, 'SP', 10, '', 'S', 0, 0, 0, 999999, '', 'Nenhum', 'E', '', '', '', '', '', '', '', "
                              "'', '', '')"),
               {documento, emissao});
}

// The sale's products rows in the fiscal register: one at 18 %, and one at
// 7 % with `duasAliquotas`.
void registra(data::Database& db, const QString& numero, qint64 documento, bool duasAliquotas)
{
    for (int aliquota : duasAliquotas ? std::vector<int>{18, 7} : std::vector<int>{18})
        db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, FrSeDe, "
                                  "IsenICMS, TotalNFA, ProdSer) VALUES (?, 10, ?, ?, 0, 0, 0, 10, 'P')"),
                   {numero, aliquota, documento});
}

// The lines of a file, without their line ends.
QStringList linhas(const QString& caminho)
{
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList l = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    l.removeLast();
    return l;
}

class PeriodoLongoTest : public testing::Test {
protected:
    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
        // Later days stored first, then a crowded day (more rows on one date
        // and time than a page of the period takes, some with a time of day),
        // then a few more.
        for (int k = 1; k <= 1450; ++k) {
            QString emissao;
            if (k <= 200)
                emissao = QStringLiteral("2009-01-%1").arg(5 + k % 15, 2, 10, QLatin1Char('0'));
            else if (k <= 1400)
                emissao = k % 9 == 0 ? QStringLiteral("2009-01-03 10:30:00") : QStringLiteral("2009-01-03");
            else
                emissao = QStringLiteral("2009-01-%1").arg(2 + k % 3 * 10, 2, 10, QLatin1Char('0'));
            vendas.push_back({1000 + k, emissao, k, k % 7 != 0, k % 5 == 0});
        }
        data::Transaction t(loja.db);
        for (const Venda& v : vendas) {
            insereNota(loja.db, v.documento, v.emissao);
            if (!v.registrada)
                continue;
            registra(loja.db, v.numero(), v.documento, v.duasAliquotas);
            for (const char* produto : {"7891234567890", "7890000000011"})
                loja.db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, "
                                               "NumItem, VrFull) VALUES (?, ?, 18, 1, 5, 1, 5)"),
                                {v.numero(), QString::fromLatin1(produto)});
        }
        t.commit();
        fiscal_teste::guardaNotas(loja.db);
        std::stable_sort(vendas.begin(), vendas.end(),
                         [](const Venda& a, const Venda& b) { return a.emissao < b.emissao; });
    }

    LojaDeTeste loja;
    std::vector<Venda> vendas;   // in the order the files list them
};

TEST_F(PeriodoLongoTest, TheConvenioFileHoldsEveryInvoiceOnceInOrder)
{
    const ResultadoConvenio r = GeraConvenio(loja.db, emJaneiro(fiscal_teste::dadosConvenio(), "Rece0109"));

    QStringList esperados, obtidos;
    std::vector<qint64> semRegistro;
    int numeros = 0;
    for (const Venda& v : vendas) {
        if (!v.registrada) {
            semRegistro.push_back(v.documento);
            continue;
        }
        ++numeros;
        esperados << v.numero();
        if (v.duasAliquotas)
            esperados << v.numero();
    }
    QStringList itens;
    for (const QString& l : linhas(r.caminho)) {
        if (l.startsWith(QLatin1String("50")))
            obtidos << l.mid(45, 6);
        else if (l.startsWith(QLatin1String("54")))
            itens << l.mid(21, 6);
    }
    EXPECT_EQ(obtidos, esperados);
    EXPECT_EQ(r.contagem.Qtd50, esperados.size());
    EXPECT_EQ(r.contagem.Qtd54, 2 * numeros);
    EXPECT_EQ(itens.size(), 2 * numeros);
    itens.removeDuplicates();
    EXPECT_EQ(itens.size(), numeros);   // the items of each number once
    EXPECT_EQ(r.vendasSemRegistro, semRegistro);
}

TEST_F(PeriodoLongoTest, TheCAT102FileHoldsEveryInvoiceOnceInOrder)
{
    const ResultadoCAT102 r = GeraCAT102(loja.db, emJaneiro(fiscal_teste::dadosCAT102(), "CAT102_0109"));

    QStringList esperados, obtidos;
    for (const Venda& v : vendas)
        if (v.registrada)
            esperados << v.numero();
    QStringList grupos;
    for (const QString& l : linhas(r.caminho)) {
        if (l.startsWith(QLatin1String("20|")))
            obtidos << l.split(u'|')[5];
        if (l.startsWith(QLatin1String("20|")) || l.startsWith(QLatin1String("30|")))
            grupos << l.left(2);
    }
    EXPECT_EQ(obtidos, esperados);
    EXPECT_EQ(r.contagem.Qtd20, esperados.size());
    EXPECT_EQ(r.contagem.Qtd30, 2 * esperados.size());
    // Each number's two items follow its record 20.
    EXPECT_EQ(grupos.join(QString()), QStringLiteral("203030").repeated(esperados.size()));
}

// Three invoices whose items, together and the last one alone, are more than
// one read of their page takes; the second has two rates.
class MuitosItensTest : public testing::Test {
protected:
    struct Nota {
        qint64 documento;
        const char* emissao;
        int itens;
        bool duasAliquotas;
        QString numero() const { return QString::number(300000 + documento); }
    };

    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
        data::Transaction t(loja.db);
        for (const Nota& n : notas) {
            insereNota(loja.db, n.documento, QString::fromLatin1(n.emissao));
            registra(loja.db, n.numero(), n.documento, n.duasAliquotas);
            // Each item's quantity is its place among the invoice's items.
            for (int k = 1; k <= n.itens; ++k)
                loja.db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, "
                                               "NumItem, VrFull) VALUES (?, ?, 18, ?, 5, ?, 5)"),
                                {n.numero(), k % 2 ? QStringLiteral("7891234567890") : QStringLiteral("7890000000011"),
                                 k, 1 + (k - 1) % 999});
        }
        t.commit();
        fiscal_teste::guardaNotas(loja.db);
    }

    // Each invoice's number with the quantities of its items, in order.
    QStringList esperados() const
    {
        QStringList l;
        for (const Nota& n : notas)
            for (int k = 1; k <= n.itens; ++k)
                l << n.numero() + u' ' + QString::number(k);
        return l;
    }

    LojaDeTeste loja;
    const std::vector<Nota> notas{{1, "2009-01-05", 600, false}, {2, "2009-01-05", 900, true},
                                  {3, "2009-01-06", 1300, false}};
};

TEST_F(MuitosItensTest, TheConvenioFileHoldsEveryItemOnceInOrder)
{
    const ResultadoConvenio r = GeraConvenio(loja.db, emJaneiro(fiscal_teste::dadosConvenio(), "Rece0109"));

    QStringList obtidos;
    for (const QString& l : linhas(r.caminho))
        if (l.startsWith(QLatin1String("54")))
            obtidos << l.mid(21, 6) + u' ' + QString::number(l.mid(51, 11).toInt() / 1000);
    EXPECT_EQ(obtidos, esperados());
    EXPECT_EQ(r.contagem.Qtd50, 4);
}

TEST_F(MuitosItensTest, TheCAT102FileHoldsEveryItemOnceInOrder)
{
    const ResultadoCAT102 r = GeraCAT102(loja.db, emJaneiro(fiscal_teste::dadosCAT102(), "CAT102_0109"));

    QStringList obtidos;
    QString numero;
    for (const QString& l : linhas(r.caminho)) {
        const QStringList campos = l.split(u'|');
        if (campos[0] == QLatin1String("20"))
            numero = campos[5];
        else if (campos[0] == QLatin1String("30"))
            obtidos << numero + u' ' + QString::number(campos[5].section(u',', 0, 0).toInt());
    }
    EXPECT_EQ(obtidos, esperados());
    EXPECT_EQ(r.contagem.Qtd20, 3);
}

} // namespace

namespace {

// True when another workstation could commit a write to the shop's file now.
bool outraEstacaoGrava(const LojaDeTeste& loja)
{
    const testing_support::EngineReach reach(db::databasePath(loja.pasta));
    sqlite3* outra = nullptr;
    sqlite3_open_v2(QFile::encodeName(db::databasePath(loja.pasta)).constData(), &outra, SQLITE_OPEN_READWRITE,
                    nullptr);
    const int rc = sqlite3_exec(outra, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(outra);
    return rc == SQLITE_OK;
}

TEST_F(PeriodoLongoTest, AnotherWorkstationCanWriteBetweenPages)
{
    // The items of each page, gone through along the walk but left unread
    // past each invoice's first: rows are left when the page's rows end.
    const LeituraDaPagina itens{{QStringLiteral("p.rowid")},
                                QStringLiteral("p.CodProd"),
                                QStringLiteral("CatDadosNF d INNER JOIN CatFisco f ON f.NumVenda = d.NVenda "
                                               "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF"),
                                {}};
    LinhasDaPagina linhas;
    int paginas = 0, livres = 0, lidas = 0;
    bool lendoNoFim = false;
    PercorrePeriodo(
        loja.db, FonteDoPeriodo{QStringLiteral("CatDadosNF"), {}, {}}, QStringLiteral("d.NVenda"), QDate(2009, 1, 1),
        QDate(2009, 1, 31),
        [&](const Pagina& pagina) {
            ++paginas;
            livres += outraEstacaoGrava(loja);
            linhas.abre(loja.db, itens, pagina);
        },
        [&](const data::Recordset& r) {
            ++lidas;
            lendoNoFim = linhas.em(r.valueRef(0).toInt());
        },
        [&] {
            lendoNoFim = lendoNoFim || linhas.r().hasCurrent();
            linhas.fecha();
        });
    EXPECT_EQ(lidas, int(vendas.size()));
    EXPECT_GE(paginas, 3);
    EXPECT_TRUE(lendoNoFim);
    EXPECT_EQ(livres, paginas);
    EXPECT_TRUE(outraEstacaoGrava(loja));
}

// While a page's invoices are worked through, with its items read and not
// yet all gone through, another workstation's save goes through (its
// patience far shorter than the writing of a page).
TEST_F(PeriodoLongoTest, AnotherWorkstationSavesWhileAPageIsWorkedThrough)
{
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("timeout 20")), "ok");
    const LeituraDaPagina itens{{QStringLiteral("p.rowid")},
                                QStringLiteral("p.CodProd"),
                                QStringLiteral("CatDadosNF d INNER JOIN CatFisco f ON f.NumVenda = d.NVenda "
                                               "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF"),
                                {}};
    LinhasDaPagina linhas;
    QStringList gravacoes;
    bool inicioDaPagina = false;
    int itensLidos = 0;
    PercorrePeriodo(
        loja.db, FonteDoPeriodo{QStringLiteral("CatDadosNF"), {}, {}}, QStringLiteral("d.NVenda"), QDate(2009, 1, 1),
        QDate(2009, 1, 31),
        [&](const Pagina& pagina) {
            linhas.abre(loja.db, itens, pagina);
            inicioDaPagina = true;
        },
        [&](const data::Recordset& r) {
            for (; linhas.em(r.valueRef(0).toInt()); linhas.proxima())
                ++itensLidos;
            if (inicioDaPagina && linhas.r().hasCurrent())
                gravacoes << outra.send(QStringLiteral("exec UPDATE CatFicha SET Nome = Nome WHERE Código = 10"));
            inicioDaPagina = false;
        },
        [&] { linhas.fecha(); });
    outra.send(QStringLiteral("quit"));
    ASSERT_GE(gravacoes.size(), 3);
    EXPECT_EQ(gravacoes, QStringList(gravacoes.size(), QStringLiteral("ok")));
    // Every item of every invoice gone through, once for each of its rates.
    int itensEsperados = 0;
    for (const Venda& v : vendas)
        itensEsperados += v.registrada ? (v.duasAliquotas ? 4 : 2) : 0;
    EXPECT_EQ(itensLidos, itensEsperados);
}

} // namespace
