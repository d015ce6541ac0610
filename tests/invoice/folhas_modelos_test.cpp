// Each layout model printed on the form it is laid out for, on the recording
// printer: every field on the page, none over another, each value whole,
// and the form reaching the foot of its page.

#include "app/shop_database.h"
#include "invoice/impressao_nf.h"
#include "loja_nf.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using namespace invoice;

namespace {

// The invoice papers (twips), as the paper settings define them, and the two
// report papers the first models use.
struct Papel {
    // Both the key that papel() searches by and the number that imprime() puts in the paper
    // settings, so one value ties the expected size to the sheet that is printed.
    int codigo;
    bool polegadas;   // lines 1/8 inch apart; otherwise character rows, 1/6 inch
    // In twips, 1440 to the inch: 17280 is 12 inches, that is 72 rows of 240 or 96 lines of 180.
    // The foot of the page is checked against it, so a height off by two lines fails a correct
    // layout.
    double altura;
    double largura;
};
constexpr Papel papeis[] = {
    {97, false, 17280, 14568}, {98, true, 12240, 14568},  {96, false, 12240, 14568}, {99, false, 11520, 14568},
    {95, true, 15840, 14568},  {94, true, 17280, 14568},  {93, false, 18720, 14568}, {92, true, 18720, 14568},
    {91, false, 15840, 18648}, {90, true, 15840, 18648},  {89, true, 8640, 14568},
    {9, false, 16838, 11906},    // A4
    {1, false, 15840, 12240},    // Letter
};

// Gives the size of the paper with that code, as a reference into the constant table. A code
// missing from the table throws, so a model added without its paper fails by name instead of being
// measured against another sheet.
const Papel& papel(int codigo)
{
    for (const Papel& p : papeis)
        if (p.codigo == codigo)
            return p;
    throw std::logic_error("papel desconhecido");
}

// The form each model is made for: models 0 and 1 print on the report paper.
struct Modelo {
    int modelo;
    int papel;
};
// Each second number must stand in `papeis`. Two models may share a paper, as 6 and 9 share 97.
// The masked-field test takes the first entry as its model, so the order counts too.
constexpr Modelo modelos[] = {{0, 9},  {1, 1},  {2, 93}, {3, 95}, {4, 94},  {5, 91},
                              {6, 97}, {7, 98}, {8, 96}, {9, 97}, {10, 99}, {11, 89}};

// Values as long as their fields hold.
const QString Codigo = QStringLiteral("7891234567895");
const QString Descricao = QStringLiteral("PARAFUSO SEXTAVADO ZINCADO 1/4");
const QString Nome = QStringLiteral("COMERCIAL DE FERRAGENS E FERRAMENTAS LTD");
const QString Endereco = QStringLiteral("AVENIDA DOUTOR JOSE BONIFACIO COUTINHO 1");
const QString Observacao = QStringLiteral("ENTREGAR NO DEPOSITO DOS FUNDOS, PORTAO 3, DAS 8 AS 17 HORAS");
const QString Local = QStringLiteral("RUA DOS ANDRADAS 1234, BLOCO B, APARTAMENTO 5");

// Prints one fixed sale through ImpressaoNF on a recording printer. SetUp makes the shop, the
// items and the sale; a test then calls cliente() for the customer row and imprime() for a page.
// The customer is not part of SetUp, so cliente() must come first.
class FolhasModelos : public testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside the helper leaves only the helper, so the fatal failure is asked for
        // here; without the return, the inserts below would run on a shop that was not prepared.
        preparaLojaNF(programa.path(), loja.db);
        if (HasFatalFailure())
            return;
        loja.db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
        loja.db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1) "
                                       "VALUES ('01', 'A VISTA', 'N', ' ')"));
        loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS, "
                                       "ClassFiscal, SituTribu) VALUES (?, ?, 'P', 'PC', 10, 100, '8471.30.12', "
                                       "'000'), ('2', 'ARRUELA', 'P', 'UN', 0, 100, '7318.22', '000')"),
                        {Codigo, Descricao});
        // The configuration is held by the application and not by the fixture, so what the
        // printing depends on is set again before each test.
        app::estado().config.CalculoIPI = 1;
        app::estado().config.NFLetra = true;
        app::estado().config.MicroAjuste = 0;
        venda.Documento = QStringLiteral("00000042");
        venda.CodCli = QStringLiteral("00015");
        venda.PercAcres = venda.PercDesc = QStringLiteral("00,00000");
        venda.Codivenda = data::Value(QStringLiteral("01"));
        venda.itens = {{Codigo, QStringLiteral("1.000"), QStringLiteral("R$ 12,34")},
                       {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("R$ 0,25")}};
        // The code is padded to 13 columns and the description follows it, 32 characters in all;
        // the next line fills the row with S up to 100, so whatever position past the text is read
        // holds an S.
        entrada.Natureza = QStringLiteral("5.102").leftJustified(13) + QStringLiteral("VENDA DE MERCADORIA");
        entrada.Natureza = entrada.Natureza.leftJustified(100, QLatin1Char('S'));
        entrada.Emissão = QStringLiteral("05/03/2024");
        entrada.Obs1 = Observacao;
        entrada.Local1 = Local;
    }

    // Replaces all fichas by one with code 15, the code the sale carries as 00015. Only the CEP
    // and the telephone vary, since those are the masked values the tests print filled or empty.
    void cliente(const QString& cep, const QString& telefone)
    {
        loja.db.execute(QStringLiteral("DELETE FROM CatFicha"));
        loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cpf_Cgc, Endereço, Bairro, Cep, Cidade, "
                                       "Telefone1, Estado, Insc_Rg) VALUES (15, ?, '12.345.678/0001-95', ?, "
                                       "'JARDIM DAS PALMEIR', ?, 'SAO JOSE DO RIO PR', ?, 'SP', '123.456.789.110')"),
                        {Nome, Endereco, cep, telefone});
    }

    // Prints the sale with `modelo` on its form; the sheet's page.
    const print::RecordedPage* imprime(const Modelo& m)
    {
        app::estado().config.mNFPadrao = static_cast<qint16>(m.modelo);
        // Papers 9 and 1 go in cPapel with cPapelNF left at 1; the others go in cPapelNF with
        // cPapel at 9. Model 0 on paper 9 gives 1 and 9, model 1 on paper 1 gives 1 and 1, model 2
        // on paper 93 gives 93 and 9.
        app::estado().config.cPapelNF = m.papel > 1 && m.papel != 9 ? m.papel : 1;
        app::estado().config.cPapel = m.papel > 1 && m.papel != 9 ? 9 : m.papel;
        // The recording keeps the sheets of earlier calls, so a new one shows only as one more
        // than this count. Null is returned when the run does not end as printed, when the count
        // did not rise by exactly one, or when the document has not exactly one page.
        const std::size_t antes = gravacao->ended().size();
        script.answer(ui::Answer::Yes);
        ImpressaoNF run;
        if (run.ImprimirNF(loja.db, impressora, venda, entrada) != FimImpressao::Impressa
            || gravacao->ended().size() != antes + 1 || gravacao->ended().back()->pages.size() != 1)
            return nullptr;
        return &gravacao->ended().back()->pages.at(0);
    }

    VendaNF venda;
    EntradaNF entrada;
    testing_support::TempFolder programa;
    LojaDeTeste loja;
    ui::testing::Script script;
    ImpressoraDeTeste saida;
    // This reference and the next bind to members of `saida`, so both stay declared after it.
    std::shared_ptr<print::Recording>& gravacao = saida.gravacao;
    print::Printer& impressora = saida.impressora;
};

TEST_F(FolhasModelos, EachModelFillsItsFormWithEveryValueWhole)
{
    cliente(QStringLiteral("13083-970"), QStringLiteral("(011___)9876-5432"));
    for (const Modelo& m : modelos) {
        SCOPED_TRACE(testing::Message() << "modelo " << m.modelo << ", papel " << m.papel);
        const Papel& folha = papel(m.papel);
        // 1440 twips divided by 8 or by 6 lines: 180 or 240. It is the height one line takes in
        // the checks of the foot below.
        const double passo = folha.polegadas ? 180 : 240;
        const print::RecordedPage* pagina = imprime(m);
        ASSERT_TRUE(pagina);

        QStringList textos;
        double fundo = 0;
        std::map<double, std::vector<std::pair<double, double>>> ocupado;   // by line: [from, to) in twips
        for (const print::RecordedText& t : pagina->texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            // A character takes 120 twips, twelve to the inch, so a name of 40 characters runs
            // 4800 twips from its start. Blanks at the ends count here, though the text is trimmed
            // for the comparison of values.
            const double fim = t.x + 120.0 * double(t.text.size());
            SCOPED_TRACE(t.text.toStdString());
            EXPECT_GE(t.x, 0);
            EXPECT_LE(fim, folha.largura);
            EXPECT_GE(t.y, 0);
            EXPECT_LE(t.y + passo, folha.altura + 0.5);
            // The ranges leave out their end, so a text that starts exactly where another stops is
            // accepted. Each text is compared with those already placed at the same height, then
            // added to them.
            for (const auto& [de, ate] : ocupado[t.y])
                EXPECT_TRUE(fim <= de || t.x >= ate) << "sobre outro texto da linha";
            ocupado[t.y].push_back({t.x, fim});
            fundo = std::max(fundo, t.y + passo);
            textos << t.text.trimmed();
        }
        // The form ends on the page's last line or the one before it.
        EXPECT_LT(folha.altura - fundo, 2 * passo) << "a folha termina " << (folha.altura - fundo) / passo
                                                   << " linhas antes do pé";
        // The list is searched for an equal text, not for a part of one, so a value cut short or
        // split in two fails. The telephone is expected without the three blanks of its mask:
        // (011___) prints as (011).
        for (const QString& inteiro : {Codigo, Descricao, Nome, Endereco, QStringLiteral("(011)9876-5432"),
                                       QStringLiteral("13083-970"), QStringLiteral("12.345.678/0001-95"),
                                       QStringLiteral("123.456.789.110"), QStringLiteral("JARDIM DAS PALMEIR"),
                                       QStringLiteral("SAO JOSE DO RIO PR"), Observacao, Local})
            EXPECT_TRUE(textos.contains(inteiro)) << inteiro.toStdString();
    }
}

// A description as long as its field (50) prints whole on every model: what
// its column cannot hold goes on in the lines below, within the item area,
// and the next item follows under it.
TEST_F(FolhasModelos, ADescriptionLongerThanItsColumnGoesOnInTheLinesBelow)
{
    cliente(QStringLiteral("13083-970"), QStringLiteral("(011___)9876-5432"));
    // One text breaks at blanks and the other has none to break at, so both ways of dividing a
    // line are tried. The length is asserted below because the test is about a full field.
    const QString comBrancos = QStringLiteral("PARAFUSO SEXTAVADO ZINCADO 1/4 X 2 POLEGADAS ROSCA");
    const QString semBrancos = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMN");
    for (const QString& descricao : {comBrancos, semBrancos}) {
        ASSERT_EQ(descricao.size(), 50);
        loja.db.execute(QStringLiteral("UPDATE CatItem SET Descrição = ? WHERE Coditem = ?"), {descricao, Codigo});
        for (const Modelo& m : modelos) {
            SCOPED_TRACE(testing::Message() << descricao.toStdString() << ", modelo " << m.modelo);
            const print::RecordedPage* pagina = imprime(m);
            ASSERT_TRUE(pagina);
            // The description's column: where its first part stands.
            const print::RecordedText* primeira = nullptr;
            // Ten characters are asked for so that a short text which happens to begin the
            // description is not taken for its first part. The loop does not stop at a match, so
            // the last one on the page counts.
            for (const print::RecordedText& t : pagina->texts)
                if (!t.text.trimmed().isEmpty() && descricao.startsWith(t.text.trimmed()) && t.text.trimmed().size() >= 10)
                    primeira = &t;
            ASSERT_TRUE(primeira);
            std::map<double, QString> coluna;   // by line
            for (const print::RecordedText& t : pagina->texts)
                if (t.x == primeira->x && t.y >= primeira->y && !t.text.trimmed().isEmpty())
                    coluna[t.y] += t.text.trimmed();
            // A break between words loses its blank when the parts are trimmed, so joining puts
            // one back; a break inside an unbroken text loses nothing, and a blank there would
            // make it differ.
            const QString separador = descricao == comBrancos ? QStringLiteral(" ") : QString();
            QStringList partes;
            double anterior = -1;
            for (const auto& [y, texto] : coluna) {
                // The column goes on with the next item, so collecting stops once the parts make
                // up the whole length; otherwise ARRUELA would be joined to the description.
                if (partes.join(separador).size() >= descricao.size())
                    break;
                // 250 admits one step of 240 or of 180 twips but not two of either, 480 or 360, so
                // a part that skips a line fails.
                if (anterior >= 0) {
                    EXPECT_LT(y - anterior, 250) << "a descrição continua na linha de baixo";
                }
                partes << texto;
                anterior = y;
            }
            EXPECT_EQ(partes.join(separador), descricao);
            // The next item stands under the description's last line.
            const auto proxima = coluna.upper_bound(anterior);
            ASSERT_NE(proxima, coluna.end());
            EXPECT_EQ(proxima->second, QStringLiteral("ARRUELA"));
        }
    }
}

// With masks that hold only underscores and punctuation, a text on the page must either be blank
// or contain a letter or digit. A leftover such as a dash or a pair of brackets has neither and
// fails.
TEST_F(FolhasModelos, AMaskedFieldWhereNothingWasTypedPrintsBlank)
{
    cliente(QStringLiteral("_____-___"), QStringLiteral("(______)____-____"));
    const print::RecordedPage* pagina = imprime(modelos[0]);
    ASSERT_TRUE(pagina);
    for (const print::RecordedText& t : pagina->texts)
        EXPECT_TRUE(t.text.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))) || t.text.trimmed().isEmpty())
            << "\"" << t.text.toStdString() << "\"";
}

} // namespace
