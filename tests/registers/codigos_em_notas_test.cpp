// Fichas and products that printed invoices name: the tax files read them
// for every such invoice, so they are not deleted and their codes are never
// given to another record.

#include "produtos_fixture.h"

#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "registers/FrmFicha.h"
#include "registers/FrmProdServ.h"
#include "registers/fichas.h"
#include "registers/produtos_cadastro.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace registers;
using ui::testing::Script;

namespace {

// The four refusals are compared word for word with what the registers report, so a change of
// wording there has to be repeated here.
const QString kFichaEmNota = QStringLiteral(
    "Essa Ficha consta de Notas Fiscais emitidas e não pode ser excluída: os arquivos fiscais precisam dela !");
const QString kCodigoFichaEmNota =
    QStringLiteral("Esse Código consta de Notas Fiscais emitidas e não pode ser dado a uma nova Ficha !");
const QString kItemEmNota = QStringLiteral(
    "Esse Item consta de Notas Fiscais emitidas e não pode ser excluído: os arquivos fiscais precisam dele !");
const QString kCodigoItemEmNota =
    QStringLiteral("Esse Código consta de Notas Fiscais emitidas e não pode ser dado a um novo Item !");

// Adds to the product shop the rows that make an invoice name a ficha or a product. They are
// written straight into the tables, which also allows states the windows refuse to create, such as
// an invoice naming a ficha that is not stored.
class CodigosEmNotas : public LojaDeProdutos {
protected:
    void ficha(long codigo)
    {
        db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, ClienFornec, Estado, Cep) "
                                   "VALUES (?, ?, 'J', 'C', 'RJ', '20000-000')"),
                    {qint64(codigo), QStringLiteral("FICHA %1").arg(codigo)});
    }
    // The invoice data of sale `venda`, whose customer is `cliente`.
    void venda(long venda, long cliente, const data::Value& codCliNF, const data::Value& transportadora)
    {
        // The two rows are joined by the sale number. A ficha can be named in three places: as
        // customer of the sale, as customer of the invoice data and as carrier. A null Value
        // leaves its place empty.
        db_.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli) VALUES (?, ?)"),
                    {qint64(venda), qint64(cliente)});
        db_.execute(QStringLiteral("INSERT INTO CatDadosNF (NVenda, CodCli, Transportadora) VALUES (?, ?, ?)"),
                    {qint64(venda), codCliNF, transportadora});
    }
    // Names the product in the items of an invoice with a fixed number. No row is needed in
    // CatItem, so the code may belong to no product.
    void itemDeNota(const QString& codigo)
    {
        db_.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Quantidade, Valor) VALUES ('000001', ?, 1, 10)"),
                    {codigo});
    }
    long long fichas() { return conta(QStringLiteral("SELECT COUNT(*) FROM CatFicha")); }

    static QWidget* focado()
    {
        // Pending events are handled first, because a change of focus may still be waiting in the
        // queue and the old widget would be returned.
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
};

} // namespace

TEST_F(CodigosEmNotas, AFichaAnInvoiceNamesIsNotDeleted)
{
    struct Caso {
        const char* como;
        long cliente;           // CatVenda.CodCli of the invoiced sale
        data::Value codCliNF;   // CatDadosNF.CodCli
        data::Value transportadora;
    };
    // Each case names ficha 5 in exactly one of the three places, with 9 or null in the others, so
    // a place that the check forgets fails under its own label.
    const Caso casos[] = {
        {"customer of the invoice", 9, qint64(5), qint64(9)},
        {"carrier of the invoice", 9, qint64(9), qint64(5)},
        {"customer of the invoiced sale", 5, data::Value(), data::Value()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        // The cases share one database. Without emptying these tables, a row from the case before
        // would still name ficha 5 and hide a missing check.
        db_.execute(QStringLiteral("DELETE FROM CatFicha"));
        db_.execute(QStringLiteral("DELETE FROM CatVenda"));
        db_.execute(QStringLiteral("DELETE FROM CatDadosNF"));
        ficha(5);
        venda(10, c.cliente, c.codCliNF, c.transportadora);
        // A purchase from ficha 5 shows whether a refused deletion has already touched related
        // records.
        db_.execute(QStringLiteral("INSERT INTO CatCompra (Documento, CodFornec) VALUES (1, 5)"));

        Script script;
        script.acknowledgeOkBoxes();
        FrmFicha w;
        w.show();
        w.MenExc->trigger();
        // The refusal is the single message, so no confirmation was asked first.
        EXPECT_EQ(script.messageTexts(), QStringList{kFichaEmNota});
        EXPECT_EQ(fichas(), 1);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatCompra WHERE CodFornec = 5")), 1);
        // A deletion that goes through sets this customer code to 0, as the next test shows; here
        // it has to stay.
        EXPECT_EQ(conta(QStringLiteral("SELECT CodCli FROM CatVenda")), c.cliente);
        EXPECT_TRUE(w.MenExc->isEnabled());
        // Invoice data written after the question was answered: the write
        // itself refuses.
        EXPECT_EQ(Fichas_Relacionadas_Del(db_, 5), ExclusaoFicha::EmNotaFiscal);
        EXPECT_EQ(fichas(), 1);
        db_.execute(QStringLiteral("DELETE FROM CatCompra"));
    }
}

TEST_F(CodigosEmNotas, AFichaNoInvoiceNamesIsDeletedAsBefore)
{
    ficha(5);
    ficha(6);
    // Invoice data exist, but they name ficha 6, so they must not protect ficha 5.
    venda(10, 6, qint64(6), qint64(6));
    db_.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli) VALUES (11, 5)"));   // no invoice
    Script script;
    script.answer(ui::Answer::Yes);
    FrmFicha w;
    w.show();
    w.MenExc->trigger();
    EXPECT_EQ(script.messageTexts().size(), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFicha WHERE Código = 5")), 0);
    // The sale itself stays, and its customer code becomes 0 when the ficha goes.
    EXPECT_EQ(conta(QStringLiteral("SELECT CodCli FROM CatVenda WHERE Documento = 11")), 0);
}

TEST_F(CodigosEmNotas, NoNewFichaTakesACodeInvoiceDataNames)
{
    // Fichas 1 to 4; invoice data still names 5 (customer) and 7 (carrier),
    // fichas deleted before such deletions were refused.
    for (long k = 1; k <= 4; ++k)
        ficha(k);
    venda(10, 5, qint64(5), qint64(7));
    // The lowest free code: 1 to 4 are stored and 5 is named by the invoice, which leaves 6.
    EXPECT_EQ(codigoLivreFicha(db_), 6);
    // The highest code counts invoice data as well. The carrier 7 has no ficha, but it still
    // pushes the next proposal to 8.
    EXPECT_EQ(ultimoCodigoFicha(db_), 7);
    EXPECT_TRUE(FichaEmNotaFiscal(db_, 7));
    EXPECT_FALSE(FichaEmNotaFiscal(db_, 6));

    Script script;
    script.acknowledgeOkBoxes();
    FrmFicha w;
    w.show();
    // Qt reports a focus widget for the active window alone, and the typing below is sent to that
    // widget.
    QApplication::setActiveWindow(&w);
    w.MenNovo->trigger();
    auto* codigo = w.findChild<QLineEdit*>(QStringLiteral("Código"));
    ASSERT_NE(codigo, nullptr);
    EXPECT_EQ(codigo->text(), QStringLiteral("00008"));
    w.menCodLivre->trigger();
    EXPECT_EQ(codigo->text(), QStringLiteral("00006"));
    // Typed by hand, the code is refused.
    ASSERT_EQ(focado(), codigo);
    codigo->clear();
    QTest::keyClicks(focado(), QStringLiteral("00005"));
    QTest::keyClick(focado(), Qt::Key_Return);
    EXPECT_EQ(script.messageTexts(), QStringList{kCodigoFichaEmNota});
    // After the refusal the focus stays in the code box, so another code can be typed at once.
    EXPECT_EQ(focado(), codigo);
}

TEST_F(CodigosEmNotas, ACodeOfTheLastFichaInvoicedIsNotProposedAgain)
{
    for (long k = 1; k <= 5; ++k)
        ficha(k);
    venda(10, 5, qint64(5), data::Value());
    Script script;
    script.acknowledgeOkBoxes();
    FrmFicha w;
    w.show();
    // The window opens on ficha 1, so four steps lead to ficha 5.
    for (int k = 1; k < 5; ++k)
        w.menprox->trigger();
    ASSERT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Código"))->text(), QStringLiteral("00005"));
    w.MenExc->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{kFichaEmNota});
    w.MenNovo->trigger();
    // Ficha 5 is still stored after the refusal, so the proposal is 5 + 1.
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Código"))->text(), QStringLiteral("00006"));
}

TEST_F(CodigosEmNotas, AProductAnInvoiceNamesIsNotDeleted)
{
    item(QStringLiteral("P1"), QStringLiteral("BUCHA"));
    item(QStringLiteral("P2"), QStringLiteral("PARAFUSO"));
    itemDeNota(QStringLiteral("P1"));
    Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // Acts on the product shown, which is P1, the first one.
    w.acao(QStringLiteral("MenExcluir"))->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{kItemEmNota});
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatItem WHERE Coditem = 'P1'")), 1);
    // The stock row has to survive too: the refusal comes before any part of the product is
    // deleted.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatEstoque WHERE CodProduto = 'P1'")), 1);
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
    // The same deletion without the window, to show that the function refuses by itself and does
    // not rely on the menu's check.
    EXPECT_EQ(ApagaProduto(db_, QStringLiteral("P1")), Exclusao::EmNotaFiscal);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatEstoque WHERE CodProduto = 'P1'")), 1);
    // A product no invoice names goes as before.
    EXPECT_EQ(ApagaProduto(db_, QStringLiteral("P2")), Exclusao::Apagado);
}

TEST_F(CodigosEmNotas, NoNewProductTakesACodeInvoiceItemsName)
{
    item(QStringLiteral("0000000000001"), QStringLiteral("UM"));
    item(QStringLiteral("0000000000002"), QStringLiteral("DOIS"));
    itemDeNota(QStringLiteral("0000000000003"));   // a product deleted long ago
    // Product 2 is both stored and named by an invoice, and must not disturb the search for a free
    // code.
    itemDeNota(QStringLiteral("0000000000002"));
    // 1 and 2 are stored and 3 is named by an invoice item, so the first free code is 4.
    EXPECT_EQ(CodigoLivre(db_), std::optional<QString>(QStringLiteral("0000000000004")));
    const auto recusa = VerificaCodigo(db_, QStringLiteral("0000000000003"), OperacaoNovo, QString());
    // An empty result means that the code is accepted, so it is checked before the refusal is
    // read.
    ASSERT_TRUE(recusa.has_value());
    EXPECT_EQ(recusa->campo, Campo::Codigo);
    EXPECT_EQ(recusa->mensagem, kCodigoItemEmNota);
    EXPECT_FALSE(VerificaCodigo(db_, QStringLiteral("0000000000004"), OperacaoNovo, QString()).has_value());
    EXPECT_EQ(TrocaCodigo(db_, QStringLiteral("0000000000001"), QStringLiteral("0000000000003")),
              Troca::CodigoEmNotaFiscal);
    // The refused change leaves the product under its old code.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatItem WHERE Coditem = '0000000000001'")), 1);
}
