// Number proposals and the sale search's statements, on a real shop file.

#include "loja_vendas.h"
#include "platform/data/recordset.h"
#include "sales/venda_dados.h"

using namespace sales;

namespace {

class DadosDaVenda : public vendas_teste::LojaVendas {
protected:
    QList<qint64> numeros(const app::Procura& p, int coluna = 0)
    {
        QList<qint64> n;
        for (data::Recordset rs = db_.query(p.sql, p.valores); !rs.eof(); rs.moveNext())
            n << rs.value(coluna).toInt();
        return n;
    }
};

TEST_F(DadosDaVenda, NumberProposals)
{
    struct Caso {
        const char* nome;
        QList<qint64> vendas;
        qint64 proposto;
        qint64 livre;
    };
    QList<qint64> um_a_41;
    for (qint64 i = 1; i <= 41; ++i)
        um_a_41 << i;
    const Caso casos[] = {
        {"empty register", {}, 1, 1},
        {"1 to 41", um_a_41, 42, 42},
        {"1, 2 and 40", {1, 2, 40}, 41, 3},
        {"1 to 6, 8 and the limit", {1, 2, 3, 4, 5, 6, 8, 99999999}, 7, 7},
        {"without number 1", {2, 3}, 4, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db_.execute(QStringLiteral("DELETE FROM CatVenda"));
        for (qint64 n : c.vendas)
            venda(n);
        EXPECT_EQ(numeroPropostoVenda(db_), c.proposto);
        EXPECT_EQ(numeroLivreVenda(db_), c.livre);
    }
}

TEST_F(DadosDaVenda, NoNumberFreeAtTheLimit)
{
    // The whole range cannot be stored in a test; its top end can: the only
    // gap below the limit is taken away by reading the limit as the last.
    venda(99999999);
    EXPECT_EQ(numeroPropostoVenda(db_), 1);
    EXPECT_EQ(numeroDeVenda(QStringLiteral("100000000")), 100000000);
    EXPECT_EQ(numeroDeVenda(QStringLiteral("1 or 1=1")), std::nullopt);
    EXPECT_EQ(numeroDeVenda(QString()), std::nullopt);
}

TEST_F(DadosDaVenda, LinesInLineOrderWithGoneProducts)
{
    venda(5, 0, 1, "01", {{"P001", 2, 1.25}, {"GONE", 1, 3}, {"S001", 1, 80}});
    data::Recordset rs = db_.query(itensDaVenda(5).sql, itensDaVenda(5).valores);
    QStringList descricoes;
    for (; !rs.eof(); rs.moveNext())
        descricoes << (rs.value(2).isNull() ? QStringLiteral("<null>") : rs.value(2).toString());
    EXPECT_EQ(descricoes, (QStringList{"Parafuso Sextavado", "<null>", "Instalação Elétrica"}));
}

TEST_F(DadosDaVenda, RangeSearchByEveryKey)
{
    // Customers: 1 José da Silva, 2 Maria D'Ávila, 3 Loja 100% Algodão,
    // 5 Casa Nova Ltda, 9 Carla Rocha; 12 does not exist.
    venda(10, 1, 1, "01", {}, 0, 0, 0, 0, "V", 1);
    venda(11, 2, 3, "01", {}, 0, 0, 0, 0, "V", 2);
    venda(12, 3, 4, "01", {}, 0, 0, 0, 0, "V", 1);
    venda(13, 5, 5, "01", {}, 0, 0, 0, 0, "V", 2);
    venda(14, 9, 1);
    venda(15, 12, 1);
    struct Caso {
        int chave;
        const char* de;
        const char* ate;
        QList<qint64> esperado;
    } const casos[] = {
        {PorDocumento, "0", "99999999", {10, 11, 12, 13, 14, 15}},
        {PorDocumento, "11", "13", {11, 12, 13}},
        {PorCliente, "a", "zzzzzzzzzz", {14, 13, 10, 12, 11}},   // by name; sale 15's customer is gone
        {PorCliente, "C", "C", {14, 13}},                       // the upper bound takes "Casa…", "Carla…"
        {PorCliente, "maria d'", "maria d'ávila", {11}},         // an apostrophe is a plain character
        {PorCliente, "Loja 100%", "Loja 100%", {12}},            // "%" is a plain character
        {PorCliente, "Casa_", "Casa_", {}},                      // "_" is a plain character
        {PorCliente, "*", "*", {}},                              // "*" is a plain character
        {PorLoja, "filial", "filial", {11, 13}},
        {PorFuncionario, "o'neil", "o'neil", {11}},
        {PorFuncionario, "ana_100%", "ana_100%", {12}},
        {PorFuncionario, "ana_", "ana_1", {12}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.chave << " " << c.de << ".." << c.ate);
        const auto p = procuraSelecionada(c.chave, QString::fromUtf8(c.de), QString::fromUtf8(c.ate));
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(numeros(*p), c.esperado);
    }
    // Re-sorting by the total column keeps the range.
    EXPECT_EQ(numeros(*procuraSelecionada(PorDocumento, QStringLiteral("11"), QStringLiteral("12"), 4)),
              (QList<qint64>{11, 12}));
    // A number bound that is not a whole number is refused, never run.
    EXPECT_FALSE(procuraSelecionada(PorDocumento, QStringLiteral("1) OR (1=1"), QStringLiteral("9")).has_value());
}

TEST_F(DadosDaVenda, QuickSearchByName)
{
    venda(20, 9, 5);   // Carla Rocha, Bruno
    venda(21, 2, 3);   // Maria D'Ávila, O'Neil
    venda(22, 9, 1);   // Carla Rocha, maria
    venda(23, 3, 4);   // Loja 100% Algodão, ana_100%
    struct Caso {
        int chave;
        const char* texto;
        QList<qint64> esperado;
    } const casos[] = {
        {PorCliente, "a", {20}},               // Carla Rocha is the first name at or after "a"
        {PorCliente, "loja 100%", {23}},
        {PorCliente, "maria d'", {21}},
        {PorCliente, "zzz", {}},
        {PorLoja, "loja", {20}},
        {PorFuncionario, "b", {20}},           // lowest-numbered sale of any nickname at or after "b"
        {PorFuncionario, "o'neil", {21}},
        {PorFuncionario, "ana_", {20}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.chave << " " << c.texto);
        EXPECT_EQ(numeros(procuraRapidaPorNome(c.chave, QString::fromUtf8(c.texto))), c.esperado);
    }
}

} // namespace
