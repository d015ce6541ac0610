// The quotation searches without their window, on a real shop file.

#include "loja_orcamentos.h"

#include "platform/data/recordset.h"
#include "quotes/orca_procura.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace quotes;

namespace {

struct ProcuraDeOrcamentos : LojaDeOrcamentos {
    ProcuraDeOrcamentos()
    {
        auto& d = db();
        d.execute(u"INSERT INTO CatLoja (Código, Nome) VALUES (2, 'Filial Norte'), (3, 'D''Ouro 100%_*')"_s);
        d.execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (2, 'O''Neil', 'O''Neil'),"
                  u" (3, 'Ana', 'ana_100%'), (4, 'Bruno', 'Bruno')"_s);
        d.execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (1, 'José da Silva', 'C'),"
                  u" (2, 'Maria D''Ávila', 'C'), (3, 'Loja 100% Algodão', 'C'), (4, 'Casa_Nova', 'C'),"
                  u" (5, 'Ana*Estrela', 'C'), (6, '1000 Parafusos', 'C'), (7, 'álvaro', 'C'), (8, 'CasaXNova', 'C')"_s);
    }

    // A stored quotation with lines of the given statuses.
    void orcamento(long numero, long cliente, long loja, long funcionario, QStringList status = {},
                   const char* data = "2026-03-10", double total = 0)
    {
        db().execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço)"
                     u" VALUES (?, ?, ?, ?, ?, ?, '1')"_s,
                     {numero, cliente, loja, funcionario, QString::fromUtf8(data), total});
        linhas(numero, status);
    }
    void linhas(long numero, const QStringList& status)
    {
        int l = 0;
        for (const QString& s : status)
            db().execute(u"INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, Status,"
                         u" QuantBaixada) VALUES (?, 'P01', 2, 10, ?, ?, 0)"_s,
                         {numero, ++l, s});
    }

    QList<long> numeros(const std::optional<app::Procura>& p)
    {
        QList<long> n;
        if (!p)
            return n;
        for (data::Recordset rs = db().query(p->sql, p->valores); !rs.eof(); rs.moveNext())
            n << long(rs.value(0).toInt());
        return n;
    }
};

TEST_F(ProcuraDeOrcamentos, RangesByEveryKindTakeTypedTextAsPlainText)
{
    orcamento(10, 1, 1, 1);    // José da Silva, LOJA CENTRAL, super
    orcamento(11, 2, 2, 2);    // Maria D'Ávila, Filial Norte, O'Neil
    orcamento(12, 3, 3, 3);    // Loja 100% Algodão, D'Ouro 100%_*, ana_100%
    orcamento(13, 4, 2, 4);    // Casa_Nova, Filial Norte, Bruno
    orcamento(14, 5, 1, 1);    // Ana*Estrela
    orcamento(15, 6, 1, 1);    // 1000 Parafusos: below "a"
    orcamento(16, 7, 1, 1);    // álvaro
    orcamento(17, 99, 9, 9);   // customer, store and employee gone
    orcamento(18, 8, 1, 1);    // CasaXNova
    struct Caso {
        int opcao;
        const char* de;
        const char* ate;
        QList<long> esperado;
    } const casos[] = {
        {ProcuraDocumento, "0", "99999999", {10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {ProcuraDocumento, "11", "13", {11, 12, 13}},
        {ProcuraDocumento, "13", "11", {}},
        // By name, rows of one name by number; 15 (a digit) and 17 (gone) stay out.
        {ProcuraCliente, "a", "zzzzzzzzzz", {16, 14, 13, 18, 10, 12, 11}},
        {ProcuraCliente, "maria d'", "maria d'ávila", {11}},        // an apostrophe is a plain character
        {ProcuraCliente, "MARIA D'AVILA", "maria d'", {11}},         // case and accents ignored; upper bound as prefix
        {ProcuraCliente, "Loja 100%", "Loja 100%", {12}},           // "%" is a plain character
        {ProcuraCliente, "Casa_", "Casa_", {13}},                   // "_" is a plain character: not CasaXNova
        {ProcuraCliente, "Casa%", "Casa%", {}},
        {ProcuraCliente, "Ana*", "Ana*", {14}},                     // "*" is a plain character
        {ProcuraCliente, "*", "*", {}},
        {ProcuraCliente, "x' OR '1'='1", "zzz", {}},
        {ProcuraLoja, "filial", "filial", {11, 13}},
        {ProcuraLoja, "d'ouro 100%_*", "d'ouro 100%_*", {12}},
        {ProcuraLoja, "d'ouro 100%_", "d'ouro 100%_", {12}},
        {ProcuraLoja, "d'ouro 100%x", "d'ouro 100%x", {}},
        {ProcuraFuncionario, "o'neil", "o'neil", {11}},
        {ProcuraFuncionario, "ana_100%", "ana_100%", {12}},
        {ProcuraFuncionario, "anaX", "anaX", {}},
        // The employee list comes by store name, then by number.
        {ProcuraFuncionario, "a", "zzzzzzzzzz", {12, 11, 13, 10, 14, 15, 16, 18}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.opcao << " " << c.de << ".." << c.ate);
        const auto p = procuraSelecionada(c.opcao, QString::fromUtf8(c.de), QString::fromUtf8(c.ate));
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(numeros(p), c.esperado);
    }
    // A number bound that is not a whole number searches nothing.
    for (const char* ruim : {"1) OR (1=1", "1,5", "-3", "", " "}) {
        SCOPED_TRACE(ruim);
        EXPECT_FALSE(procuraSelecionada(ProcuraDocumento, QString::fromUtf8(ruim), u"9"_s).has_value());
        EXPECT_FALSE(procuraSelecionada(ProcuraDocumento, u"0"_s, QString::fromUtf8(ruim)).has_value());
    }
}

TEST_F(ProcuraDeOrcamentos, AHeadingReordersTheSameRange)
{
    orcamento(20, 2, 2, 4, {}, "2026-03-12", 50);     // Maria, Filial Norte, Bruno
    orcamento(21, 1, 1, 2, {}, "2026-03-10", 300);    // José, LOJA CENTRAL, O'Neil
    orcamento(22, 3, 3, 3, {}, "2026-03-11", 7.5);    // Loja 100%, D'Ouro, ana_100%
    orcamento(23, 4, 2, 1, {}, "2026-03-09", 90);     // Casa_Nova, Filial Norte, super
    const QList<long> esperado[] = {
        {20, 21, 22, 23},   // number
        {22, 20, 23, 21},   // store, then number
        {23, 21, 22, 20},   // customer
        {23, 21, 22, 20},   // date
        {22, 20, 23, 21},   // total
        {22, 20, 21, 23},   // employee
    };
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(numeros(procuraSelecionada(ProcuraDocumento, u"20"_s, u"23"_s, c)), esperado[c]);
        // The range is kept: 23 stays out.
        EXPECT_FALSE(numeros(procuraSelecionada(ProcuraDocumento, u"20"_s, u"22"_s, c)).contains(23));
    }
    // A store range re-sorted by customer keeps the store range.
    EXPECT_EQ(numeros(procuraSelecionada(ProcuraLoja, u"filial"_s, u"filial"_s, 2)), (QList<long>{23, 20}));
}

TEST_F(ProcuraDeOrcamentos, PendingAndConvertedLists)
{
    orcamento(30, 1, 1, 1, {u"N*"_s, u"N*"_s});            // nothing sold: pending
    orcamento(31, 2, 1, 1, {u"B*"_s, u"P*"_s, u"B*"_s});   // partly sold: pending
    orcamento(32, 3, 2, 1, {u"B*"_s, u"B*"_s});            // wholly sold: converted
    orcamento(33, 4, 1, 1);                               // no lines: neither
    orcamento(34, 99, 9, 9, {u"B*"_s});                   // gone customer, store, employee: listed, cells empty
    linhas(35, {u"N*"_s});                                // lines without a header: listed, cells empty
    linhas(36, {u"B*"_s});
    struct Caso {
        int opcao;
        int coluna;
        QList<long> esperado;
    } const casos[] = {
        {ProcuraPendentes, -1, {30, 31, 35}},
        {ProcuraBaixados, -1, {32, 34, 36}},
        {ProcuraPendentes, 0, {30, 31, 35}},
        {ProcuraBaixados, 1, {34, 36, 32}},   // store name: empty cells first
        {ProcuraPendentes, 2, {35, 30, 31}},  // customer name
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.opcao << " by " << c.coluna);
        EXPECT_EQ(numeros(procuraSelecionada(c.opcao, u"ignored"_s, QString(), c.coluna)), c.esperado);
    }
    const auto p = procuraSelecionada(ProcuraBaixados, {}, {});
    data::Recordset rs = db().query(p->sql, p->valores);
    ASSERT_EQ(rs.fieldCount(), 6);
    rs.moveNext();   // 32, then 34
    QStringList linha34;
    for (int c = 0; c < 6; ++c)
        linha34 << textoDaCelula(c, rs.value(c));
    EXPECT_EQ(linha34, (QStringList{u"00000034"_s, {}, {}, u"10/03/2026"_s, u"R$ 0,00"_s, {}}));
}

TEST_F(ProcuraDeOrcamentos, QuickSearchGoesToOneQuotation)
{
    orcamento(3, 4, 2, 4);     // Casa_Nova, Filial Norte, Bruno
    orcamento(8, 2, 1, 3);     // Maria D'Ávila, LOJA CENTRAL, ana_100%
    orcamento(12, 4, 1, 2);    // Casa_Nova, LOJA CENTRAL, O'Neil
    orcamento(14, 1, 3, 1);    // José da Silva, D'Ouro, super
    struct Caso {
        int opcao;
        const char* texto;
        std::optional<long> esperado;
    } const casos[] = {
        {ProcuraDocumento, "5", 8},             // the next stored number
        {ProcuraDocumento, "00000012", 12},
        {ProcuraDocumento, "15", std::nullopt},  // above every number
        {ProcuraDocumento, "", std::nullopt},
        {ProcuraDocumento, "1 OR 1=1", std::nullopt},
        {ProcuraCliente, "a", 3},               // Casa_Nova, its lowest number
        {ProcuraCliente, "CASA_", 3},
        {ProcuraCliente, "casa_o", 14},         // "_" is a plain character: after "Casa_Nova" comes José
        {ProcuraCliente, "maria d'", 8},
        {ProcuraCliente, "zzz", std::nullopt},
        {ProcuraLoja, "d'ouro", 14},
        {ProcuraLoja, "loja", 8},               // LOJA CENTRAL, its lowest number
        {ProcuraFuncionario, "b", 3},           // the lowest number of any nickname at or after "b"
        {ProcuraFuncionario, "o", 12},          // O'Neil's 12 and super's 14
        {ProcuraFuncionario, "p", 14},
        {ProcuraFuncionario, "o'neil", 12},
        {ProcuraFuncionario, "t", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.opcao << " " << c.texto);
        EXPECT_EQ(procuraRapida(db(), c.opcao, QString::fromUtf8(c.texto)), c.esperado);
    }
}

TEST_F(ProcuraDeOrcamentos, PanelPromptsAndDefaults)
{
    EXPECT_EQ(promptsProcura(ProcuraDocumento, true).titulo, u"Digite o Número do Documento para procura :"_s);
    EXPECT_EQ(promptsProcura(ProcuraDocumento, false).titulo,
              u"Digite o Número do Documento Inicial  para procura :"_s);
    EXPECT_EQ(promptsProcura(ProcuraDocumento, false).tamanho, 8);
    EXPECT_EQ(promptsProcura(ProcuraLoja, false).titulo2, u"Digite o Nome da Loja final para procura :"_s);
    EXPECT_EQ(promptsProcura(ProcuraFuncionario, true).tamanho, 45);
    struct Caso {
        int opcao;
        bool rapida;
        const char* de;
        const char* ate;
        const char* deDepois;
        const char* ateDepois;
    } const casos[] = {
        {ProcuraDocumento, false, "", "  ", "0", "99999999"},
        {ProcuraDocumento, false, "5", "", "5", "99999999"},
        {ProcuraDocumento, true, "", "", "", ""},
        {ProcuraCliente, true, " ", "", "a", ""},
        {ProcuraLoja, false, "", "", "a", "zzzzzzzzzz"},
        {ProcuraFuncionario, false, " b", "c ", " b", "c "},
        {ProcuraPendentes, false, "", "", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.opcao << " " << c.rapida << " '" << c.de << "' '" << c.ate << "'");
        QString de = QString::fromUtf8(c.de), ate = QString::fromUtf8(c.ate);
        preencheVazios(c.opcao, c.rapida, de, ate);
        EXPECT_EQ(de, QString::fromUtf8(c.deDepois));
        EXPECT_EQ(ate, QString::fromUtf8(c.ateDepois));
    }
}

} // namespace
