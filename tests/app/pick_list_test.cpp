// The pick list (FrmFP) and the statements its callers hand it.

#include "app/FrmFP.h"
#include "app/procura.h"
#include "procura_fixture.h"

#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gmock/gmock.h>

using namespace procura_teste;
using app::estado;
using app::Procura;
using testing::ElementsAreArray;
using ui::testing::Script;

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");
const QString kSemFichas = QStringLiteral("Não existem Fichas cadastrados com esta condição !");
const QString kSemProdutos = QStringLiteral("Não existem Produtos cadastrados com esta condição !");

// Runs the statement builders straight against the fixture's database, with no window involved, so
// a failure here points at the SQL rather than at the list.
class ListaEscolhaSql : public BaseProcura {
protected:
    // The first column of every row, as text.
    QStringList primeiraColuna(const Procura& p)
    {
        // Rows are kept in the order the statement returns them, because the expected lists check
        // sorting as well as matching.
        QStringList out;
        // The statement and its bound values travel separately in Procura; both must be passed on,
        // or the placeholders have nothing to match.
        data::Recordset rs = db_.query(p.sql, p.valores);
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toString();
        return out;
    }
};

// One search and the codes it must find. The search is kept as a function, so it is built inside
// the loop, where a failure already carries the name of its case.
struct CasoSql {
    const char* nome;
    std::function<Procura()> procura;
    QStringList esperado;   // in order
};

TEST_F(ListaEscolhaSql, TypedTextFindsWhatItShouldAndNothingElse)
{
    using app::Bloqueados;
    using app::Fichas;
    // The expected codes follow from kFichas, kItens and kEstoque, so a changed row there can
    // change several cases. Customers whose name contains "a" sort as Carla (9), Casa (5), José
    // (1), Loja (3), Maria (2), Mercado (6). "casa*ltda" gives 5 before 4 because the blank in
    // "Casa Nova" sorts before the underscore in "Casa_Nova". P004 is missing from store 1 because
    // its only stock row belongs to store 2.
    const CasoSql casos[] = {
        {"apostrophe, other case, no accent", [] { return app::procuraFichasPorNome("d'a", Fichas::Clientes); }, {"2"}},
        {"statement text in the name", [] { return app::procuraFichasPorNome("x'); DELETE FROM CatFicha; --", Fichas::Todas); }, {}},
        {"apostrophe alone", [] { return app::procuraFichasPorNome("'", Fichas::Todas); }, {"2"}},
        {"percent is plain", [] { return app::procuraFichasPorNome("100%", Fichas::Todas); }, {"3"}},
        {"underscore is plain", [] { return app::procuraFichasPorNome("casa_", Fichas::Todas); }, {"4"}},
        {"backslash is plain", [] { return app::procuraFichasPorNome("\\", Fichas::Todas); }, {}},
        {"star is a wildcard", [] { return app::procuraFichasPorNome("casa*ltda", Fichas::Todas); }, {"5", "4"}},
        {"question mark is a wildcard", [] { return app::procuraFichasPorNome("casa?nova", Fichas::Todas); },
         {"5", "4"}},
        {"customers: C or A", [] { return app::procuraFichasPorNome("a", Fichas::Clientes); },
         {"9", "5", "1", "3", "2", "6"}},
        {"suppliers: F or A", [] { return app::procuraFichasPorNome("", Fichas::Fornecedores); }, {"4", "8", "2"}},
        {"supplier-only ficha is no customer", [] { return app::procuraFichasPorNome("casa_", Fichas::Clientes); },
         {}},
        {"blocked ficha never listed", [] { return app::procuraFichasPorNome("pedro", Fichas::Todas); }, {}},
        {"by code, in code order", [] { return app::procuraFichasPorCodigo("", Fichas::Fornecedores); },
         {"2", "4", "8"}},
        {"by code, digits as text", [] { return app::procuraFichasPorCodigo("9", Fichas::Clientes); }, {"9"}},
        {"by code, blocked left out", [] { return app::procuraFichasPorCodigo("7", Fichas::Todas); }, {}},
        {"by code, as the box shows it", [] { return app::procuraFichasPorCodigo("00009", Fichas::Todas); }, {}},
        {"items by description, blocked out",
         [] { return app::procuraItensPorDescricao("PARAFUSO", Bloqueados::Fora); }, {"P002", "P004", "P001"}},
        {"items by description, percent plain",
         [] { return app::procuraItensPorDescricao("50%", Bloqueados::Fora); }, {"P002"}},
        {"items by description, blocked kept",
         [] { return app::procuraItensPorDescricao("porca", Bloqueados::Dentro); }, {"P003"}},
        {"items by description, blocked dropped",
         [] { return app::procuraItensPorDescricao("porca", Bloqueados::Fora); }, {}},
        {"items by code", [] { return app::procuraItensPorCodigo("p00", Bloqueados::Fora); },
         {"P001", "P002", "P004"}},
        {"items by code, accents ignored", [] { return app::procuraItensPorDescricao("instalacao", Bloqueados::Fora); },
         {"S001"}},
        {"items of store 1", [] { return app::procuraItensDaLojaPorDescricao("parafuso", 1); }, {"P002", "P001"}},
        {"items of store 2", [] { return app::procuraItensDaLojaPorCodigo("p", 2); }, {"P001", "P004"}},
        {"items of store 1, blocked out", [] { return app::procuraItensDaLojaPorCodigo("p003", 1); }, {}},
    };
    for (const CasoSql& c : casos) {
        SCOPED_TRACE(c.nome);
        const Procura p = c.procura();
        // Compares order as well as content; an empty expected list demands that no row comes
        // back.
        EXPECT_THAT(primeiraColuna(p), ElementsAreArray(c.esperado));
    }
    // All nine rows of kFichas must still be there, which shows that the DELETE text in the second
    // case was searched for and not executed.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toInt(), 9);
}

// The grid tests address columns by position, for example 3 for PreçoCompra and 7 for CodLoja, so
// a column added or moved in a statement would shift what they read. The searches here match no
// row; names and count come from the result's fields, which exist without rows.
TEST_F(ListaEscolhaSql, StatementsHaveTheColumnsTheListReads)
{
    const struct {
        Procura procura;
        QStringList colunas;
    } casos[] = {
        {app::procuraFichasPorNome("x", app::Fichas::Todas),
         {"Código", "Nome", "Endereço", "Bairro", "Cidade", "Estado", "Telefone1", "Telefone2", "Fax"}},
        {app::procuraItensPorCodigo("x", app::Bloqueados::Dentro),
         {"Coditem", "CodOrigem", "Descrição", "PreçoCompra", "PreçoVenda1", "PreçoVenda2", "PreçoVenda3"}},
        {app::procuraItensDaLojaPorDescricao("x", 3),
         {"Coditem", "CodOrigem", "Descrição", "PreçoCompra", "PreçoVenda1", "PreçoVenda2", "PreçoVenda3",
          "CodLoja"}},
    };
    for (const auto& c : casos) {
        data::Recordset rs = db_.query(c.procura.sql, c.procura.valores);
        // Stops the test on a different count, since the loop below would otherwise index past the
        // end of the expected names.
        ASSERT_EQ(rs.fieldCount(), c.colunas.size());
        for (int i = 0; i < rs.fieldCount(); ++i)
            EXPECT_EQ(rs.fieldName(i).toLower(), c.colunas[i].toLower());
    }
}

// A calling window with a code box, a name box, the control that takes the
// focus afterwards and one more control.
struct Chamador {
    // Must stay the first member: the controls below take it as parent while they are being
    // initialised, and it deletes them when it goes.
    QWidget janela;
    QLineEdit* codigo = new QLineEdit(&janela);
    QLineEdit* nome = new QLineEdit(&janela);
    QPushButton* foco = new QPushButton(QStringLiteral("Foco"), &janela);
    QLineEdit* outro = new QLineEdit(&janela);

    Chamador()
    {
        auto* l = new QVBoxLayout(&janela);
        // The casts give the braced list a single element type; mixed pointer types would not
        // compile in this loop.
        for (QWidget* w : {static_cast<QWidget*>(codigo), static_cast<QWidget*>(nome),
                           static_cast<QWidget*>(foco), static_cast<QWidget*>(outro)})
            l->addWidget(w);
        janela.show();
        // The focus starts on a control that is neither a box nor the target, so the tests can
        // tell a focus that was moved to foco from one that was left alone.
        outro->setFocus();
        // A marker text: afterwards "antes" means untouched, an empty box means cancelled or
        // nothing found, and a code means picked.
        codigo->setText(QStringLiteral("antes"));
        nome->setText(QStringLiteral("antes"));
        janela.setCursor(Qt::WaitCursor);   // the caller's hourglass
    }
    // Hands over the search, its kind, the two boxes to fill, this window and the next focus. It
    // has to run before the list is shown, because showing the list acts on what was prepared
    // here.
    void prepara(const Procura& p, int tipo) { app::preparaListaEscolha(p, tipo, codigo, nome, &janela, foco); }
    // Asks the window for its own focus child instead of asking the application, so the answer
    // does not depend on the window being the active one.
    QWidget* comFoco() const { return janela.focusWidget(); }
};

// Drives the real list window against a stand-alone caller. Each test prepares the search through
// chamador, shows lista, sends it events and then reads the caller's boxes, focus and cursor.
class ListaEscolha : public BaseProcura {
public:
    ui::DataGrid* grade() const { return lista.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1")); }
    // The caller's list of customers by name ("a": 6 rows, in name order).
    void abreClientes(const QString& nome = QStringLiteral("a"))
    {
        chamador.prepara(app::procuraFichasPorNome(nome, app::Fichas::Clientes), app::TipoProcuraFichas);
        lista.show();
    }
    // Three descriptions contain "parafuso", in the order P002, P004, P001. None of them is
    // blocked, so both values of `b` list the same rows.
    void abreProdutos(app::Bloqueados b = app::Bloqueados::Fora)
    {
        chamador.prepara(app::procuraItensPorDescricao(QStringLiteral("parafuso"), b), app::TipoProcuraProdutos);
        lista.show();
    }
    // Delivers events still waiting in the queue. The tests call it after the list closes and
    // before they look at the focus, and before they read the messages of a failed opening.
    static void processa() { QCoreApplication::processEvents(); }

    // Declared before lista so that it is destroyed after it: the list goes first, while the boxes
    // it was given still exist.
    Chamador chamador;
    app::FrmFP lista;
};

TEST_F(ListaEscolha, OpensWithItsCaptionSizeAndRows)
{
    abreClientes();
    EXPECT_EQ(lista.windowTitle(), kTitulo);
    EXPECT_EQ(lista.findChild<QPushButton*>(QStringLiteral("BotCancelarC"))->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(lista.frameGeometry().size(), ui::sizeFromTwips(9405, 4095));
    // The window has a fixed size, so an attempt to resize it must leave the frame as it was.
    lista.resize(300, 500);
    EXPECT_EQ(lista.frameGeometry().size(), ui::sizeFromTwips(9405, 4095));
    ASSERT_EQ(grade()->recordCount(), 6);
    EXPECT_EQ(grade()->currentRecord(), 0);
    EXPECT_EQ(lista.focusWidget(), grade());
    EXPECT_EQ(chamador.janela.cursor().shape(), Qt::ArrowCursor) << "the hourglass is put back";
    EXPECT_EQ(grade()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    for (int col : {1, 2})
        EXPECT_EQ(grade()->columnWidth(col), ui::twipsToPixels(4000));
    for (int col : {3, 4})
        EXPECT_EQ(grade()->columnWidth(col), ui::twipsToPixels(2000));
}

// A list opened by pressing Enter receives the release of that same key. A release without a press
// of its own must therefore be ignored, or the first row would be picked before the user sees the
// list.
TEST_F(ListaEscolha, TheEnterThatOpenedTheListDoesNotPick)
{
    abreClientes();
    solta(grade(), Qt::Key_Return);   // the opening Enter, let go in the list
    EXPECT_TRUE(lista.isVisible());
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("antes"));

    // A full press and release does pick. The ficha code 9 reaches the box padded with zeros to
    // five digits.
    tecla(grade(), Qt::Key_Return);
    EXPECT_FALSE(lista.isVisible());
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("00009"));   // "Carla Rocha" comes first
    EXPECT_EQ(chamador.nome->text(), QStringLiteral("Carla Rocha"));
    processa();
    EXPECT_EQ(chamador.comFoco(), chamador.foco);
}

// Rows start as 9, 5, 1, so Down then Enter gives "00005", and so does Down, Down, Up, Enter. A
// letter must neither move the row nor use up the Enter that follows it.
TEST_F(ListaEscolha, OneEnterPicksAndOtherKeysKeepTheirEffect)
{
    struct Caso {
        const char* nome;
        std::vector<int> teclas;
        bool fechada;
        QString codigo;
    } casos[] = {
        {"Enter first picks row 1", {Qt::Key_Enter}, true, QStringLiteral("00009")},
        {"down, then Enter picks row 2", {Qt::Key_Down, Qt::Key_Return}, true, QStringLiteral("00005")},
        {"down, down, up, Enter picks row 2", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Enter}, true,
         QStringLiteral("00005")},
        {"a letter, then Enter picks row 1", {Qt::Key_X, Qt::Key_Return}, true, QStringLiteral("00009")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous round left its picked code here; without the marker, a round that picked
        // nothing could pass on the old value.
        chamador.codigo->setText(QStringLiteral("antes"));
        abreClientes();
        for (int k : c.teclas)
            tecla(grade(), k);
        EXPECT_EQ(!lista.isVisible(), c.fechada);
        EXPECT_EQ(chamador.codigo->text(), c.codigo);
        // Changes nothing after a successful pick. If a pick failed, it closes the list so that
        // the next round really opens it again.
        lista.hide();
    }
}

TEST_F(ListaEscolha, DoubleClickPicksAtOnce)
{
    abreClientes();
    // Row numbers start at 0, so 2 is the third row of 9, 5, 1, which is ficha 1.
    duploClique(grade(), 2);
    EXPECT_FALSE(lista.isVisible());
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("00001"));
    EXPECT_EQ(chamador.nome->text(), QStringLiteral("José da Silva"));
    EXPECT_EQ(lista.result(), QDialog::Accepted);
    processa();
    EXPECT_EQ(chamador.comFoco(), chamador.foco);
}

// Cancelling does not restore the old texts: both boxes end up empty, and the focus still moves on
// to foco, just as after a pick.
TEST_F(ListaEscolha, EscOrCancelarEmptiesBothBoxes)
{
    // Each way out takes the fixture as its argument, so all of them run on the same window, which
    // is reopened every round.
    const std::function<void(ListaEscolha&)> modos[] = {
        [](ListaEscolha& t) { tecla(t.grade(), Qt::Key_Escape); },   // as the very first key
        [](ListaEscolha& t) {
            tecla(t.grade(), Qt::Key_Down);
            tecla(t.grade(), Qt::Key_Escape);
        },
        [](ListaEscolha& t) { t.lista.findChild<QPushButton*>(QStringLiteral("BotCancelarC"))->click(); },
        [](ListaEscolha& t) { t.lista.reject(); },
    };
    for (const auto& cancela : modos) {
        chamador.codigo->setText(QStringLiteral("antes"));
        chamador.nome->setText(QStringLiteral("antes"));
        chamador.outro->setFocus();
        // Set to false so that finding it true after the cancel proves the list put it back, even
        // for a ficha list that has no purchase price.
        estado().MostraPreçoCompra = false;
        abreClientes();
        cancela(*this);
        EXPECT_FALSE(lista.isVisible());
        EXPECT_EQ(chamador.codigo->text(), QString());
        EXPECT_EQ(chamador.nome->text(), QString());
        EXPECT_TRUE(estado().MostraPreçoCompra);
        processa();
        EXPECT_EQ(chamador.comFoco(), chamador.foco);
    }
}

// With no rows the list reports it and closes itself. Unlike a cancel, this leaves the focus where
// it was, so the user can correct the text; the boxes are emptied in both cases.
TEST_F(ListaEscolha, EmptyResultIsReportedForItsKind)
{
    const struct {
        Procura procura;
        int tipo;
        QString mensagem;
    } casos[] = {
        {app::procuraFichasPorNome(QStringLiteral("ninguém"), app::Fichas::Clientes), app::TipoProcuraFichas,
         kSemFichas},
        {app::procuraItensPorDescricao(QStringLiteral("100%"), app::Bloqueados::Fora), app::TipoProcuraProdutos,
         kSemProdutos},
    };
    for (const auto& c : casos) {
        // The script must exist before the list is shown, since the message appears during opening
        // and needs its answer ready. A new one each round keeps the message count at one.
        Script script;
        script.answer(ui::Answer::Ok);
        chamador.codigo->setText(QStringLiteral("antes"));
        chamador.nome->setText(QStringLiteral("antes"));
        // The caller's constructor sets the hourglass only once, and the previous round turned it
        // back into an arrow.
        chamador.janela.setCursor(Qt::WaitCursor);
        chamador.outro->setFocus();
        estado().MostraPreçoCompra = false;
        chamador.prepara(c.procura, c.tipo);
        lista.show();
        processa();
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, c.mensagem);
        EXPECT_EQ(script.messages()[0].caption, kTitulo);
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(script.messages()[0].buttons, ui::MsgButtons::Ok);
        EXPECT_FALSE(lista.isVisible());
        EXPECT_EQ(chamador.codigo->text(), QString());
        EXPECT_EQ(chamador.nome->text(), QString());
        EXPECT_EQ(chamador.janela.cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(estado().MostraPreçoCompra);
        processa();
        EXPECT_EQ(chamador.comFoco(), chamador.outro) << "the focus stays where it was";
        // Checks that the prepared answer was really used up.
        EXPECT_TRUE(script.finished());
    }
}

TEST_F(ListaEscolha, ProductListHidesThePurchasePriceOnlyWhenAsked)
{
    // The sale window asks for the column to be hidden; the next list, from
    // a query window, shows it again.
    estado().MostraPreçoCompra = false;
    abreProdutos();
    ASSERT_EQ(grade()->recordCount(), 3);
    // Column 3 is PreçoCompra. Hiding affects only the display: the cell text read below is still
    // there.
    EXPECT_TRUE(grade()->isColumnHidden(3));
    EXPECT_EQ(grade()->columnWidth(2), ui::twipsToPixels(4500));
    EXPECT_EQ(grade()->cellText(0, 4), QStringLiteral("R$ 1.234,56"));   // P002 first, by description
    EXPECT_EQ(grade()->cellText(0, 3), QStringLiteral("R$ 1.000,00"));
    tecla(grade(), Qt::Key_Down);
    tecla(grade(), Qt::Key_Return);
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("P004"));
    EXPECT_EQ(chamador.nome->text(), QStringLiteral("Parafuso Sem Estoque Na Loja 1"));
    // The request to hide holds for one list. Closing turns the flag back on, which is why the
    // next product list shows the column without being told to.
    EXPECT_TRUE(estado().MostraPreçoCompra);
    EXPECT_FALSE(grade()->recordsetModel()->hasRecordset()) << "no result kept while hidden";

    abreProdutos(app::Bloqueados::Dentro);
    EXPECT_FALSE(grade()->isColumnHidden(3));
    lista.reject();

    // A ficha list after a product list shows every column.
    estado().MostraPreçoCompra = false;
    abreProdutos();
    lista.reject();
    abreClientes();
    // In a ficha list column 3 is Bairro, so a column left hidden by the product list would make
    // the wrong data disappear.
    EXPECT_FALSE(grade()->isColumnHidden(3));
}

// Item codes are copied unchanged, without the zero padding that ficha codes get. Store 2 lists
// P001 and P004, so row 1 is P004 and its column 7 holds the store number.
TEST_F(ListaEscolha, StoreListPicksTheCodeAsStored)
{
    chamador.prepara(app::procuraItensDaLojaPorCodigo(QStringLiteral("p"), 2), app::TipoProcuraProdutos);
    lista.show();
    ASSERT_EQ(grade()->recordCount(), 2);
    EXPECT_EQ(grade()->cellText(1, 7), QStringLiteral("2"));
    duploClique(grade(), 1);
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("P004"));
}

// The search text is in capitals, yet the name box receives the spelling stored in the table.
TEST_F(ListaEscolha, FichaPickedByApostropheName)
{
    abreClientes(QStringLiteral("D'ÁVILA"));
    ASSERT_EQ(grade()->recordCount(), 1);
    duploClique(grade(), 0);
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("00002"));
    EXPECT_EQ(chamador.nome->text(), QStringLiteral("Maria D'Ávila"));
}

TEST_F(ListaEscolha, RefusedStatementIsReportedAndTheProgramGoesOn)
{
    Script script;
    script.answer(ui::Answer::Ok);
    // Built by hand, with no values to bind, because the table it names does not exist in the
    // database. The failure shows a critical icon, where an empty result shows an exclamation.
    chamador.prepara({QStringLiteral("SELECT Nada FROM Lugar"), {}}, app::TipoProcuraFichas);
    lista.show();
    processa();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_FALSE(lista.isVisible());
    EXPECT_EQ(chamador.codigo->text(), QString());
}

TEST_F(ListaEscolha, OpenedModallyThroughTheSharedWindow)
{
    // Production opens the one, hidden-between-uses, window through
    // ui::showModal; a scripted handler drives it here.
    Script script;
    // Registered before the list opens, because a modal call returns only once the window has
    // closed. The handler works on the dialog it is given, not on the fixture's lista; two Downs
    // from row 9 pass 5 and reach ficha 1.
    script.modal([](QDialog& d) {
        auto* g = d.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1"));
        solta(g, Qt::Key_Return);
        tecla(g, Qt::Key_Down);
        tecla(g, Qt::Key_Down);
        tecla(g, Qt::Key_Return);
    });
    chamador.prepara(app::procuraFichasPorNome(QStringLiteral("a"), app::Fichas::Clientes), app::TipoProcuraFichas);
    app::mostraListaEscolha();
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmFP")});
    EXPECT_TRUE(script.finished()) << script.errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(chamador.codigo->text(), QStringLiteral("00001"));
}

} // namespace
