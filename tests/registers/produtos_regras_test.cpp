// Prices and margins, the field checks, the save, the free code, the code
// change and the deletion of the product register, without its window.

#include "produtos_fixture.h"

#include "platform/data/error.h"
#include "platform/ui/testing.h"
#include "registers/produtos_cadastro.h"
#include "registers/produtos_precos.h"

using namespace registers;
using data::Value;

// The two tables run the same relation in both directions: the first derives the margin from the
// two prices, the second derives the sale price from the purchase price and the margin. The margin
// is a percentage of the purchase price, so 10,00 bought and 12,00 sold gives (12 - 10) / 10 * 100
// = 20.
TEST(PrecosDoProduto, MargemBrutaEPrecoDeVenda)
{
    // Prices are accepted with or without the currency sign and the thousands point. From 3,00 to
    // 10,00 the margin is 700 / 3, expected with 15 significant digits. A purchase price of zero
    // expects a margin of 0 instead of a division, and selling at a loss gives a negative margin,
    // which is not refused.
    struct Caso {
        const char* compra;
        const char* venda;
        const char* lucroEsperado;
    } casos[] = {
        {"R$ 10,00", "12,00", "20"},
        {"R$ 3,00", "R$ 10,00", "233,333333333333"},
        {"0", "10", "0"},
        {"R$ 1.000,00", "R$ 500,00", "-50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.venda);
        QString lucro;
        // The sale price goes first and the purchase price second, the reverse of the columns in
        // the table. The margin comes back through the pointer; the returned value tells whether
        // the price was refused.
        const Verificacao v = VerificaPrecoVenda(QString::fromUtf8(c.venda), QString::fromUtf8(c.compra), &lucro);
        EXPECT_FALSE(v.recusado);
        EXPECT_EQ(lucro, QString::fromUtf8(c.lucroEsperado));
    }

    // The second row takes the rounded margin of the first table back to its price: 3 *
    // 3,33333333333333 falls just short of 10 and must still show R$ 10,00. A margin of -100 gives
    // exactly zero and is accepted, while -100,01 gives -0,001. That would round to zero cents, so
    // the refusal cannot rest on the rounded price.
    struct CasoMargem {
        const char* compra;
        const char* lucro;
        const char* vendaAntes;
        const char* vendaEsperada;
        bool recusado;
    } margens[] = {
        {"R$ 10,00", "50", "R$ 1,00", "R$ 15,00", false},
        {"R$ 3,00", "233,333333333333", "R$ 1,00", "R$ 10,00", false},
        {"0", "50", "R$ 7,00", "R$ 7,00", false},           // no purchase price: the sale price stays
        {"R$ 10,00", "-100", "R$ 1,00", "R$ 0,00", false},
        {"R$ 10,00", "-100,01", "R$ 1,00", "R$ 1,00", true},  // a negative sale price is refused
        {"R$ 10,00", "1,,2", "R$ 1,00", "R$ 1,00", true},
    };
    for (const CasoMargem& c : margens) {
        SCOPED_TRACE(c.lucro);
        // The price starts with its earlier text because the call must leave it alone when the
        // margin is refused or the purchase price is zero. Starting from an empty string would not
        // show whether the old price survived.
        QString venda = QString::fromUtf8(c.vendaAntes);
        const Verificacao v = VerificaLucroBruto(QString::fromUtf8(c.lucro), QString::fromUtf8(c.compra), &venda);
        EXPECT_EQ(v.recusado, c.recusado);
        EXPECT_EQ(venda, QString::fromUtf8(c.vendaEsperada));
        if (c.recusado) {
            EXPECT_EQ(v.texto, QString());
        }
    }
}

TEST(PrecosDoProduto, LimitesDasCaixasDeNumero)
{
    // One table serves both checks through a function pointer, and "mostra" is the text the check
    // hands back. A refused price comes back as R$ 0,00 and a refused number as an empty text,
    // whereas an empty number is accepted and becomes 0. The value 999999,995 is refused, not
    // rounded or cut to fit. The text 1e5 would be 100000, well within the limit, so it is the
    // exponent notation itself that is refused.
    struct Caso {
        const char* texto;
        Verificacao (*verifica)(const QString&);
        const char* mostra;
        bool recusado;
    } casos[] = {
        {"999999", VerificaPreco, "R$ 999.999,00", false},
        {"999999,99", VerificaPreco, "R$ 999.999,99", false},
        {"999999,995", VerificaPreco, "R$ 0,00", true},
        {"1000000", VerificaPreco, "R$ 0,00", true},
        {"", VerificaPreco, "R$ 0,00", false},
        {"12,5", VerificaPreco, "R$ 12,50", false},
        {"R$ 1.234,50", VerificaPreco, "R$ 1.234,50", false},
        {"-5000", VerificaPreco, "R$ 0,00", true},
        {"1e5", VerificaPreco, "R$ 0,00", true},
        {"1,,2", VerificaNumero, "", true},
        {"-2", VerificaNumero, "", true},
        {"2E1", VerificaNumero, "", true},
        {"", VerificaNumero, "0", false},
        {"2,50", VerificaNumero, "2,5", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const Verificacao v = c.verifica(QString::fromUtf8(c.texto));
        EXPECT_EQ(v.texto, QString::fromUtf8(c.mostra));
        EXPECT_EQ(v.recusado, c.recusado);
    }
    // The sale price keeps the same upper limit when there is no purchase price to compare with. A
    // null third argument is allowed here, for a caller that wants the check without the margin.
    EXPECT_FALSE(VerificaPrecoVenda(QStringLiteral("999999,99"), {}, nullptr).recusado);
    EXPECT_TRUE(VerificaPrecoVenda(QStringLiteral("1000000"), {}, nullptr).recusado);
    EXPECT_TRUE(VerificaPrecoVenda(QStringLiteral("999999,995"), {}, nullptr).recusado);

    // A price above the largest says which that is; any other refusal says
    // only that the value is not one.
    const QString acima = QStringLiteral("Valor inválido : o maior preço aceito é R$ 999.999,99");
    EXPECT_EQ(VerificaPreco(QStringLiteral("1000000")).mensagem, acima);
    EXPECT_EQ(VerificaPrecoVenda(QStringLiteral("1000000"), {}, nullptr).mensagem, acima);
    EXPECT_EQ(VerificaPreco(QStringLiteral("-5000")).mensagem, mensagemValorInvalido());
    EXPECT_EQ(VerificaNumero(QStringLiteral("1,,2")).mensagem, mensagemValorInvalido());
}

namespace {

// Builds a product that passes the field checks as a new record, provided its code and description
// are not taken. Tests then change only the fields they are about, so a refusal can be put down to
// that change.
CamposProduto novoProduto(const QString& codigo, const QString& descricao)
{
    CamposProduto c;
    c.Codigo = codigo;
    c.Descricao = descricao;
    c.Peso = c.LucroPret = c.PrecoLista = c.PrecoCompra = c.PrecoVenda = c.LucroBruto = c.PrecoVenda2 =
        c.PrecoVenda3 = c.IPI = QStringLiteral("0");
    c.BaseICMS = QStringLiteral("100");
    // These optional texts hold a single blank, not an empty string. The checks leave the blank as
    // it is, which a later test confirms for CodigoOriginal and TxtNCM.
    c.CodigoOriginal = c.Unidade = c.Tamanho = c.Localizacao = c.CLFiscal = c.SituTribu = c.TxtNCM = QStringLiteral(" ");
    // The list needs one entry for each state, in the order of siglasEstados(), because the tests
    // find a state's rate by its position there. The standard text means that the state has no
    // rate of its own.
    for (int i = 0; i < 27; ++i)
        c.Estados << textoPadrao();
    return c;
}

} // namespace

using ChecagemDosCampos = LojaDeProdutos;

// Verifica_Campos stops at the first refusal and returns the field together with its message. The
// case with both a wrong weight and a wrong list price pins the order: only the weight may be
// reported.
TEST_F(ChecagemDosCampos, AsDezesseisChecagensParamNaPrimeiraRecusa)
{
    // This record gives the two duplicate cases something to collide with. The description case
    // types it in lower case, so the comparison has to ignore case.
    item(QStringLiteral("123"), QStringLiteral("BUCHA"));
    struct Caso {
        const char* nome;
        std::function<void(CamposProduto&)> muda;
        int operacao;
        Campo campo;
        const char* mensagem;
    } casos[] = {
        {"código em branco", [](CamposProduto& c) { c.Codigo = QStringLiteral("   "); }, OperacaoNovo, Campo::Codigo,
         "Código do Produto/Serviço não deve estar em Branco"},
        {"código de outro", [](CamposProduto& c) { c.Codigo = QStringLiteral("123"); }, OperacaoNovo, Campo::Codigo,
         "Código Cadastrado"},
        {"descrição em branco", [](CamposProduto& c) { c.Descricao = QString(); }, OperacaoNovo, Campo::Descricao,
         "Descrição do Produto/Serviço não pode estar em branco"},
        {"descrição de outro", [](CamposProduto& c) { c.Descricao = QStringLiteral("bucha"); }, OperacaoNovo,
         Campo::Descricao, "Descrição do Produto/Serviço já existente"},
        {"peso e preço errados: só o peso", [](CamposProduto& c) { c.Peso = QStringLiteral("1,,2"); c.PrecoLista = QStringLiteral("x"); },
         OperacaoNovo, Campo::Peso, "Valor inválido"},
        {"lucro pretendido", [](CamposProduto& c) { c.LucroPret = QStringLiteral(","); }, OperacaoNovo, Campo::LucroPret,
         "Valor inválido"},
        {"base de ICMS", [](CamposProduto& c) { c.BaseICMS = QStringLiteral("1,,2"); }, OperacaoNovo, Campo::BaseICMS,
         "Valor inválido"},
        {"preço de compra", [](CamposProduto& c) { c.PrecoCompra = QStringLiteral("1000000"); }, OperacaoNovo,
         Campo::PrecoCompra, "Valor inválido : o maior preço aceito é R$ 999.999,99"},
        {"preço de venda", [](CamposProduto& c) { c.PrecoVenda = QStringLiteral("1000000"); }, OperacaoNovo,
         Campo::PrecoVenda, "Valor inválido : o maior preço aceito é R$ 999.999,99"},
        {"preço de venda 3", [](CamposProduto& c) { c.PrecoVenda3 = QStringLiteral("1000000"); }, OperacaoNovo,
         Campo::PrecoVenda3, "Valor inválido : o maior preço aceito é R$ 999.999,99"},
        {"IPI", [](CamposProduto& c) { c.IPI = QStringLiteral("1,,2"); }, OperacaoNovo, Campo::IPI, "Valor inválido"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from a fresh product because both the change and the check write to it.
        // A fault left from an earlier case could be refused first and hide the one under test.
        CamposProduto c = novoProduto(QStringLiteral("999"), QStringLiteral("ARRUELA"));
        caso.muda(c);
        // The last two arguments are the code and description the product had before editing; a
        // new product has neither, so they are empty.
        const auto r = Verifica_Campos(db_, c, caso.operacao, {}, {});
        // This has to be an ASSERT: reading the field and message of an empty optional below would
        // be undefined behaviour.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->campo, caso.campo);
        EXPECT_EQ(r->mensagem, QString::fromUtf8(caso.mensagem));
    }
}

TEST_F(ChecagemDosCampos, UmaAlteracaoGuardaSeuCodigoESuaDescricaoEOsCamposPassamAFormatados)
{
    item(QStringLiteral("123"), QStringLiteral("Bucha"));
    // The description differs from the stored one in case and in two trailing blanks, yet must
    // still count as the product's own.
    CamposProduto c = novoProduto(QStringLiteral("123"), QStringLiteral("BUCHA  "));
    c.PrecoCompra = QStringLiteral("10");
    c.PrecoVenda = QStringLiteral("12");
    c.LucroBruto = QStringLiteral("99");   // typed but not applied: replaced
    // Passing the stored code and description keeps the product from being refused as a duplicate
    // of itself. The call also rewrites the fields it is given: the sale price 12 becomes R$
    // 12,00, and the margin is worked out again from 10 and 12, so the typed 99 gives way to 20.
    EXPECT_FALSE(Verifica_Campos(db_, c, OperacaoAlteracao, QStringLiteral("123"), QStringLiteral("Bucha")));
    EXPECT_EQ(c.PrecoVenda, QStringLiteral("R$ 12,00"));
    EXPECT_EQ(c.LucroBruto, QStringLiteral("20"));
    EXPECT_EQ(c.CodigoOriginal, QStringLiteral(" "));
    EXPECT_EQ(c.TxtNCM, QStringLiteral(" "));
    EXPECT_EQ(c.Peso, QStringLiteral("0"));
}

using GravacaoDoProduto = LojaDeProdutos;

TEST_F(GravacaoDoProduto, UmServicoNovoGuardaOsValoresFixosEUmaLinhaDeEstoque)
{
    CamposProduto c = novoProduto(QStringLiteral("123"), QStringLiteral("INSTALAÇÃO"));
    // Clearing this flag makes the record a service, stored with Tipo S. The save then replaces
    // some fields with fixed values whatever was entered: the unit UN is stored as 0, and the ICMS
    // base of 100 also becomes 0.
    c.Produto = false;
    c.Unidade = QStringLiteral("UN");
    c.Bloqueado = true;
    // The check runs before the save, as it does for the other accepted products here, because it
    // also puts the fields into their formatted form.
    ASSERT_FALSE(Verifica_Campos(db_, c, OperacaoNovo, {}, {}));
    ASSERT_EQ(GravaProduto(db_, c, OperacaoNovo), Gravacao::Gravado);
    const QString k = QStringLiteral("123");
    EXPECT_EQ(campo(k, QStringLiteral("Coditem")).toString(), k);
    EXPECT_EQ(campo(k, QStringLiteral("Tipo")).toString(), QStringLiteral("S"));
    EXPECT_EQ(campo(k, QStringLiteral("Unidade")).toString(), QStringLiteral("0"));
    EXPECT_EQ(campo(k, QStringLiteral("Tamanho")).toString(), QStringLiteral("0"));
    EXPECT_EQ(campo(k, QStringLiteral("Local")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(k, QStringLiteral("Histórico")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(k, QStringLiteral("Tipo1")).toString(), QStringLiteral("0"));
    EXPECT_EQ(campo(k, QStringLiteral("BaseICMS")).toDouble(), 0);
    EXPECT_FALSE(campo(k, QStringLiteral("ICMS")).toBool());
    EXPECT_TRUE(campo(k, QStringLiteral("Bloqueio")).toBool());   // stored blocked as ticked
    EXPECT_TRUE(campo(k, QStringLiteral("AliquotaECF1")).isNull());
    EXPECT_TRUE(campo(k, QStringLiteral("ReData1")).isNull());
    EXPECT_EQ(campo(k, QStringLiteral("CodFornec")).toInt(), 0);
    // Saving a new record also creates its stock row, in store 1 with zero balance and zero
    // minimum. The count without a filter that follows shows that no other store received one.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque WHERE CodProduto = '123' AND CodLoja = 1 "
                                   "AND Atual = 0 AND Minimo = 0")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque")), 1);
}

TEST_F(GravacaoDoProduto, OTributoDoCupomEAsAliquotasPorEstado)
{
    // The first column is the index chosen for the receipt tax. AliquotaECF1 stores that index
    // padded to two digits, so 0 becomes 00, and AliquotaECF2 stores the text that goes with it.
    struct Caso {
        int indice;
        const char* ecf1;
        const char* ecf2;
    } casos[] = {{0, "00", "Ut"}, {27, "27", "FF"}, {28, "28", "NN"}, {17, "17", "#1"}};
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.indice);
        // The loop stores codes 1 to 4, and the steps after it depend on them: 1 is altered, 2 is
        // deleted and then altered, and 3 is inserted a second time.
        const QString codigo = QString::number(++n);
        CamposProduto c = novoProduto(codigo, QStringLiteral("ITEM ") + codigo);
        c.ICMSCF = caso.indice;
        c.Procedencia = 1;
        c.ICMS = true;
        // Rates are typed with leading zeros and decimals and read back as plain numbers: 012,00
        // returns as 12 and 007,00 as 7. With two of the 27 states set, 25 must come back as
        // standard.
        c.Estados[siglasEstados().indexOf(u"MG")] = QStringLiteral("012,00");
        c.Estados[siglasEstados().indexOf(u"SP")] = QStringLiteral("007,00");
        ASSERT_FALSE(Verifica_Campos(db_, c, OperacaoNovo, {}, {}));
        ASSERT_EQ(GravaProduto(db_, c, OperacaoNovo), Gravacao::Gravado);
        EXPECT_EQ(campo(codigo, QStringLiteral("AliquotaECF1")).toString(), QString::fromUtf8(caso.ecf1));
        EXPECT_EQ(campo(codigo, QStringLiteral("AliquotaECF2")).toString(), QString::fromUtf8(caso.ecf2));
        EXPECT_EQ(campo(codigo, QStringLiteral("Procedencia")).toInt(), 1);
        const QStringList estados = CarregaEstados(db_, codigo);
        EXPECT_EQ(estados.at(siglasEstados().indexOf(u"MG")), QStringLiteral("12"));
        EXPECT_EQ(estados.at(siglasEstados().indexOf(u"SP")), QStringLiteral("7"));
        EXPECT_EQ(estados.count(textoPadrao()), 25);
    }

    // An alteration with every state back to standard deletes the rows and
    // adds no stock row.
    CamposProduto c = novoProduto(QStringLiteral("1"), QStringLiteral("ITEM 1"));
    ASSERT_FALSE(Verifica_Campos(db_, c, OperacaoAlteracao, QStringLiteral("1"), QStringLiteral("ITEM 1")));
    ASSERT_EQ(GravaProduto(db_, c, OperacaoAlteracao), Gravacao::Gravado);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatICMSDiferenciado WHERE CodProd = '1'")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque WHERE CodProduto = '1'")), 1);

    // Altering a product deleted meanwhile writes nothing.
    db_.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '2'"));
    CamposProduto d = novoProduto(QStringLiteral("2"), QStringLiteral("ITEM 2"));
    // Only the CatItem row was removed, so the alteration finds no product to update. The result
    // must say so, and the count that follows shows that the product was not inserted again.
    EXPECT_EQ(GravaProduto(db_, d, OperacaoAlteracao), Gravacao::ProdutoExcluido);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem WHERE Coditem = '2'")), 0);

    // A code stored meanwhile: the duplicate key, and nothing written.
    CamposProduto e = novoProduto(QStringLiteral("3"), QStringLiteral("OUTRO"));
    try {
        GravaProduto(db_, e, OperacaoNovo);
        // Reached only if the save does not throw. Without it, a second product stored under the
        // same code would let the test pass.
        ADD_FAILURE() << "a repeated code was stored";
    } catch (const data::Error& erro) {
        EXPECT_EQ(erro.number(), data::err::DuplicateKey);
    }
    // The single row is the one the loop created with product 3. A second one would mean that the
    // stock row was kept although the product itself was rejected.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque WHERE CodProduto = '3'")), 1);
}

using CodigosDoProduto = LojaDeProdutos;

TEST_F(CodigosDoProduto, CodigoLivre)
{
    // The proposal is the lowest free number from 1 upward, written with 13 digits. With 1, 2 and
    // 4 taken it is 3, and with only 2 taken it is 1. Codes such as A1 or ZZZ do not disturb the
    // search, and a bare 7 does not move the proposal on to 8.
    struct Caso {
        QStringList codigos;
        const char* proposta;
    } casos[] = {
        {{}, "0000000000001"},
        {{"A1", "X"}, "0000000000001"},
        {{"0000000000001", "0000000000002", "0000000000004"}, "0000000000003"},
        {{"0000000000001", "0000000000002", "0000000000003", "ZZZ"}, "0000000000004"},
        {{"7"}, "0000000000001"},
        {{"0000000000002"}, "0000000000001"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.proposta);
        // Codes left from the previous case would fill gaps that this case expects to be free.
        db_.execute(QStringLiteral("DELETE FROM CatItem"));
        for (const QString& c : caso.codigos)
            item(c, QStringLiteral("D ") + c);
        EXPECT_EQ(CodigoLivre(db_), std::optional<QString>(QString::fromUtf8(caso.proposta)));
    }
    db_.execute(QStringLiteral("DELETE FROM CatItem"));
    item(QStringLiteral("9999999999999"), QStringLiteral("ÚLTIMO"));
    item(QStringLiteral("0000000000001"), QStringLiteral("PRIMEIRO"));
    // The largest 13-digit number is taken, yet the answer is 2. The search must look for a gap,
    // since adding one to the highest code would give 14 digits.
    EXPECT_EQ(CodigoLivre(db_), std::optional<QString>(QStringLiteral("0000000000002")));
    // With every number in use there is no 14-digit proposal: simulated by
    // the largest code alone when everything below it is taken.
    db_.execute(QStringLiteral("DELETE FROM CatItem"));
    EXPECT_EQ(CodigoLivre(db_), std::optional<QString>(QStringLiteral("0000000000001")));
}

TEST_F(CodigosDoProduto, ATrocaRenomeiaOsOitoQuadrosOuNenhum)
{
    const QString velho = QStringLiteral(" 123");   // a leading blank, stored as typed
    item(velho, QStringLiteral("BUCHA"));
    item(QStringLiteral("OUTRO"), QStringLiteral("ARRUELA"));
    db_.execute(QStringLiteral("INSERT INTO CatCompraProd (Documento, CodProd, Status) VALUES (1, ?, ' ')"), {velho});
    db_.execute(QStringLiteral("INSERT INTO CatMovEst (CProduto) VALUES (?)"), {velho});
    db_.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, CodProd) VALUES (1, ?)"), {velho});
    db_.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd) VALUES ('000001', ?)"), {velho});
    db_.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) VALUES (1, ?)"), {velho});
    db_.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES (?, 'SP', 7)"),
                {velho});
    // Adds up the rows that carry a code over the tables and columns listed by camposDeCodigo(),
    // so an entry added to that list joins the count by itself. The code is bound as a parameter,
    // while table and column names have to be put into the text because SQL cannot bind them.
    auto quantos = [&](const QString& codigo) {
        long long n = 0;
        for (const CampoDeCodigo& c : camposDeCodigo())
            n += conta(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(c.tabela, c.campo), {codigo});
        return n;
    };
    // The later comparisons with 8 prove nothing unless all the rows are there at the start, so
    // the test stops here if they are not.
    ASSERT_EQ(quantos(velho), 8);

    // A failure after the fourth statement leaves every table as it was.
    try {
        // The callback receives the ordinal of the statement, and raising an error at 4 interrupts
        // the change halfway. The renames already made can only disappear if all the statements
        // share one transaction.
        TrocaCodigo(db_, velho, QStringLiteral("ABC"), [](int ordem) {
            if (ordem == 4)
                data::raise(data::err::Reserved, QStringLiteral("falha de teste"));
        });
        ADD_FAILURE() << "the failure was not reported";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::Reserved);
    }
    EXPECT_EQ(quantos(velho), 8);
    // Both codes are counted, because a partial change would show as rows split between the old
    // code and the new one.
    EXPECT_EQ(quantos(QStringLiteral("ABC")), 0);

    // A code in use changes nothing.
    EXPECT_EQ(TrocaCodigo(db_, velho, QStringLiteral("outro")), Troca::CodigoJaExiste);
    // The new code was given in lower case while the record holds OUTRO, so the test for a code in
    // use ignores case.
    EXPECT_EQ(quantos(velho), 8);
    // A product gone changes nothing, even where other rows name it.
    EXPECT_EQ(TrocaCodigo(db_, QStringLiteral("123"), QStringLiteral("ABC")), Troca::ProdutoExcluido);
    // The code 123 without its leading blank is not the stored one, so no product is found.
    // Trimming the argument, or the column in the query, would make the two codes meet.
    EXPECT_EQ(quantos(velho), 8);

    // The change itself: every table, the untrimmed stored code.
    EXPECT_EQ(TrocaCodigo(db_, velho, QStringLiteral("ABC")), Troca::Trocado);
    EXPECT_EQ(quantos(velho), 0);
    // Eight rows under the new code and none under the old one show that the rows were renamed,
    // not copied.
    EXPECT_EQ(quantos(QStringLiteral("ABC")), 8);
}

using ExclusaoDoProduto = LojaDeProdutos;

TEST_F(ExclusaoDoProduto, PedidosAbertosEEstoque)
{
    item(QStringLiteral("P1"), QStringLiteral("BUCHA"));
    for (int d = 1; d <= 16; ++d)
        db_.execute(QStringLiteral("INSERT INTO CatCompraProd (Documento, CodProd, Status) VALUES (?, 'P1', ' ')"), {d});
    // This seventeenth order has the status B*, not a blank, and must not count as open. That
    // leaves 16.
    db_.execute(QStringLiteral("INSERT INTO CatCompraProd (Documento, CodProd, Status) VALUES (99, 'P1', 'B*')"));
    const QList<long> pedidos = PedidosDeCompraAbertos(db_, QStringLiteral("P1"));
    ASSERT_EQ(pedidos.size(), 16);
    const QString s = QStringLiteral(",      ");
    // Numbers are padded to eight digits and set five to a line, each line opened by a carriage
    // return. The list has room for 15 places: with 16 orders the first 14 are shown and dots take
    // the last place.
    EXPECT_EQ(ListaDePedidos(pedidos),
              QStringLiteral(" \r00000001") + s + "00000002" + s + "00000003" + s + "00000004" + s + "00000005" + s
                  + "\r00000006" + s + "00000007" + s + "00000008" + s + "00000009" + s + "00000010" + s
                  + "\r00000011" + s + "00000012" + s + "00000013" + s + "00000014" + s + "...........");
    EXPECT_EQ(ListaDePedidos({7}), QStringLiteral(" \r00000007"));

    EXPECT_FALSE(TemEstoque(db_, QStringLiteral("P1")));
    estoque(QStringLiteral("P1"), 2, -1);
    // A balance of -1 counts as stock too, so the question is whether a balance differs from zero,
    // not whether it is positive.
    EXPECT_TRUE(TemEstoque(db_, QStringLiteral("P1")));
}

TEST_F(ExclusaoDoProduto, ApagaEstoqueAliquotasEOProdutoDeUmaVez)
{
    item(QStringLiteral("P1"), QStringLiteral("BUCHA"));
    estoque(QStringLiteral("P1"), 2, 5);
    db_.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES ('P1', 'SP', 7)"));
    db_.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) VALUES (1, 'P1')"));
    // Deleting the product takes its stock and state rates along but leaves the sales row, so past
    // sales keep naming a code that is no longer on record. A second deletion reports that the
    // product is already gone and does not raise an error.
    EXPECT_EQ(ApagaProduto(db_, QStringLiteral("P1")), Exclusao::Apagado);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatICMSDiferenciado")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatVendaProd")), 1);
    EXPECT_EQ(ApagaProduto(db_, QStringLiteral("P1")), Exclusao::JaExcluido);
}

TEST_F(ExclusaoDoProduto, Fornecedores)
{
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES "
                               "(25, 'FORNECEDOR OURO', 'F', 0), (26, 'AMBOS LTDA', 'A', 0), "
                               "(27, 'CLIENTE', 'C', 0), (28, 'BLOQUEADO', 'F', -1)"));
    // A record is found as a supplier when ClienFornec is F or A; a plain customer, C, is not
    // found by code or by name. The stored -1 in Bloqueio reads as blocked, and the search by name
    // ignores case.
    EXPECT_EQ(FornecedorPorCodigo(db_, 25).nome, QStringLiteral("FORNECEDOR OURO"));
    EXPECT_TRUE(FornecedorPorCodigo(db_, 26).achado);
    EXPECT_FALSE(FornecedorPorCodigo(db_, 27).achado);
    EXPECT_TRUE(FornecedorPorCodigo(db_, 28).bloqueado);
    EXPECT_EQ(FornecedorPorNome(db_, QStringLiteral("ambos ltda")).codigo, 26);
    EXPECT_FALSE(FornecedorPorNome(db_, QStringLiteral("CLIENTE")).achado);
}
