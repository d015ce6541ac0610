// The invoice window driven by the keyboard: activation, entry checks, the
// printing with its number capture, cancellation, query and model choice.

#include "app/shop_database.h"
#include "registers/lojas_codvenda_fixture.h"
#include "invoice/FrmPegaNF.h"
#include "loja_nf.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace invoice;
using ui::Answer;

namespace {

class FrmPegaNFTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto& db = loja.db;
        preparaLojaNF(programa.path(), db);
        if (HasFatalFailure())
            return;
        db.execute(QStringLiteral("UPDATE CatConfig SET mNFPadrao = 0, mNF1 = 'Formulário A5', mNF3 = 'Formulário Carta'"));
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Estado, Endereço2, Cidade2, Estado2, Cep2) "
                                  "VALUES (15, 'MARIA SILVA', 'SP', ' RUA B 5 ', ' Campinas ', 'SP', NULL)"));
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1) "
                                  "VALUES ('01', 'A VISTA', 'N', ' ')"));
        db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                                  "VALUES ('5.102', 'Venda', 1, 0, 1, '01'), ('5.933', 'Serviço', 1, 0, 0, '02')"));
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) VALUES "
                                  "('1', 'CANETA', 'P', 'UN', 0, 100), ('2', 'CONSERTO', 'S', 'UN', 0, 0)"));
        app::estado().CodUsuario = 1;
        app::estado().config.cPapelNF = 1;
        app::estado().config.cPapel = 9;
        app::estado().config.CalculoIPI = 1;
        app::estado().config.mNFPadrao = 5;
        venda.Documento = QStringLiteral("00000123");
        venda.CodCli = QStringLiteral("00015");
        venda.PercAcres = venda.PercDesc = QStringLiteral("00,00000");
        venda.Codivenda = data::Value(QStringLiteral("01"));
        venda.itens.push_back({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 10,00")});
    }

    bool abre()
    {
        janela = std::make_unique<FrmPegaNF>(venda, QStringLiteral("MARIA SILVA"), QStringLiteral("R$ 20,00"));
        janela->setImpressora(&impressora);
        if (!janela->Ativa())
            return false;
        janela->show();
        janela->activateWindow();
        QApplication::setActiveWindow(janela.get());
        QApplication::processEvents();
        return true;
    }

    template <class T = QLineEdit>
    T* w(const QString& nome) const
    {
        T* achado = janela->findChild<T*>(nome);
        EXPECT_TRUE(achado) << nome.toStdString();
        return achado;
    }
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    static void digita(const QString& t) { registros_teste::digita(t); }
    static void aperta() { registros_teste::aperta(); }
    void menu(const char* nome) { w<QAction>(QString::fromLatin1(nome))->trigger(); }
    void vaiPara(const char* nome)
    {
        w<QWidget>(QString::fromUtf8(nome))->setFocus();
        QApplication::processEvents();
    }
    int conta(const QString& sql) { return loja.db.scalar(sql).toInt(); }

    testing_support::TempFolder programa;
    LojaDeTeste loja;
    ui::testing::Script script;
    ImpressoraDeTeste impressao;
    std::shared_ptr<print::Recording>& gravacao = impressao.gravacao;
    print::Printer& impressora = impressao.impressora;
    VendaNF venda;
    std::unique_ptr<FrmPegaNF> janela;
};

TEST_F(FrmPegaNFTest, ActivationSetsTheDefaultsTheNaturesAndTheServicesNature)
{
    venda.itens.push_back({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("R$ 5,00")});
    venda.itens.push_back({QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("R$ 5,00")});
    ASSERT_TRUE(abre());
    EXPECT_TRUE(janela->TemProduto && janela->TemServico);
    EXPECT_EQ(w<QLabel>(QStringLiteral("Label1_0"))->text(), QStringLiteral("Natureza p/Produto : "));
    EXPECT_TRUE(w<QComboBox>(QStringLiteral("Natureza2"))->isVisible());
    EXPECT_EQ(w<QLabel>(QStringLiteral("Venda"))->text(), QStringLiteral("Venda 00000123 - Valor da Venda R$ 20,00"));
    EXPECT_EQ(w(QStringLiteral("Local1"))->text(), QStringLiteral("RUA B 5"));
    EXPECT_EQ(w(QStringLiteral("Local2"))->text(), QStringLiteral("Campinas-SP-"));
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 0,00"));
    const QString linha = w<QComboBox>(QStringLiteral("Natureza"))->currentText();
    EXPECT_EQ(linha, QStringLiteral("5.102      - Venda") + QString(25, u' ')
                         + QStringLiteral("   -   Cálculos de ISS:Sim  -  ICMS:Não  -  IPI:Sim  -  Código:01"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->itemText(0), QStringLiteral("Nenhuma"));
    EXPECT_EQ(app::estado().config.mNFPadrao, 0);   // the configured model, read once per opening
    EXPECT_EQ(foco(), QStringLiteral("Natureza"));
}

// A second address as the ficha register stores an empty one: blanks, the
// default state and the CEP's bare mask.
TEST_F(FrmPegaNFTest, AnEmptySecondAddressGivesAnEmptyDeliveryPlace)
{
    struct Caso {
        const char *cidade, *estado, *cep, *local2;
    };
    const Caso casos[] = {{" ", "SP", "_____-___", ""},
                          {" Campinas ", "SP", "_____-___", "Campinas-SP-"},
                          {" ", "SP", "13083-970", "-SP-13083-970"}};
    venda.CodCli = QStringLiteral("00016");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cidade + std::string("|") + c.cep);
        loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 16"));
        loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço2, Cidade2, Estado2, Cep2) "
                                       "VALUES (16, 'JOSE', ' ', ?, ?, ?)"),
                        {QString::fromUtf8(c.cidade), QString::fromUtf8(c.estado), QString::fromUtf8(c.cep)});
        ASSERT_TRUE(abre());
        EXPECT_EQ(w(QStringLiteral("Local1"))->text(), QString());
        EXPECT_EQ(w(QStringLiteral("Local2"))->text(), QString::fromUtf8(c.local2));
    }
}

TEST_F(FrmPegaNFTest, ASaleWithoutCustomerOrWithoutNaturesIsRefused)
{
    venda.CodCli.clear();
    script.answer(Answer::Ok);
    EXPECT_FALSE(abre());
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("A Venda não foi atribuída a um cliente !"));
    venda.CodCli = QStringLiteral("00015");
    loja.db.execute(QStringLiteral("DELETE FROM CatOpera"));
    script.answer(Answer::Ok);
    EXPECT_FALSE(abre());
    EXPECT_TRUE(script.messageTexts().last().startsWith(QStringLiteral("Não existe Natureza de Operação cadastrada !\n\n")));
}

TEST_F(FrmPegaNFTest, MoneyAndDateAreCheckedOnEnterAndEveryFieldBeforePrinting)
{
    ASSERT_TRUE(abre());
    vaiPara("Frete");
    digita(QStringLiteral("12.5"));
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("12,5"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));
    digita(QStringLiteral("1,,2"));
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor inválido"));
    EXPECT_EQ(w(QStringLiteral("Seguro"))->text(), QString());
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));

    // A value left by the mouse is checked when the printing starts.
    w(QStringLiteral("Seguro"))->setText(QStringLiteral("1,,2"));
    vaiPara("Obs3");
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor inválido"));
    EXPECT_EQ(foco(), QStringLiteral("Seguro"));
    EXPECT_TRUE(gravacao->documents.empty());
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, PrintingSavesTheDataAndTheCaptureRecordsTheNumbers)
{
    ASSERT_TRUE(abre());
    vaiPara("Obs3");
    script.answer(Answer::Yes);
    aperta();
    ASSERT_FALSE(gravacao->documents.empty());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF WHERE NVenda = 123")), 1);
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(w<QLabel>(QStringLiteral("Título"))->text(), QStringLiteral("1ª Nota Fiscal Impressa"));
    EXPECT_FALSE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyImprimir")));
    EXPECT_EQ(foco(), QStringLiteral("NúmeroNF"));

    digita(QStringLiteral("-5"));
    script.answer(Answer::Ok);
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Número inválido"));
    digita(QStringLiteral("123"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("NúmeroNF"))->text(), QStringLiteral("000123"));
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("Avança"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Última Nota Fiscal Impressa !"));
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_TRUE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000123' AND NumVenda = 123")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE NNf = '000123' AND CodProd = '1'")), 1);

    // The same number for the next printing is refused and nothing is written.
    vaiPara("Obs3");
    script.answer(Answer::Yes);
    aperta();
    digita(QStringLiteral("123"));
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Atenção ! Já existe uma NF de número 000123 impressa.\r\rDigite o número correto."));
    EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(w(QStringLiteral("NúmeroNF"))->text(), QString());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 1);
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, AFailedSaveOfTheInvoiceDataIsShownAndTheCaptureStillOpens)
{
    ASSERT_TRUE(abre());
    loja.db.execute(QStringLiteral("DROP TABLE CatDadosNF"));
    vaiPara("Obs3");
    script.answer({Answer::Yes, Answer::Ok});
    aperta();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(foco(), QStringLiteral("NúmeroNF"));
}

TEST_F(FrmPegaNFTest, AfterAFailedSheetOnlyThePrintedSheetsAreCaptured)
{
    venda.itens.clear();
    for (int i = 1; i <= 25; ++i) {
        loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) "
                                       "VALUES (?, ?, 'P', 'UN', 0, 100)"),
                        {QStringLiteral("P%1").arg(i), QStringLiteral("PRODUTO %1").arg(i)});
        venda.itens.push_back({QStringLiteral("P%1").arg(i), i == 23 ? QStringLiteral("abc") : QStringLiteral("1"),
                               QStringLiteral("R$ 1,00")});
    }
    ASSERT_TRUE(abre());
    vaiPara("Obs3");
    script.answer({Answer::Yes, Answer::Ok});
    aperta();
    ASSERT_EQ(janela->impressao().Folhas.size(), 1u);
    ASSERT_TRUE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatDadosNF")), 0);
    digita(QStringLiteral("900"));
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco")), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE NNf = '000900'")), 20);
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, TheLastPrintingsDataAreReloaded)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço, Cidade, Estado, Cpf_Cgc, Insc_Rg) "
                                   "VALUES (30, 'TRANSPORTES RAPIDO', 'AV. A 1', 'SANTOS', 'SP', '11.111', 'ISENTO')"));
    ASSERT_TRUE(abre());
    script.answer(Answer::Ok);
    menu("MenDados");
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Dados Inexistentes pois nunca foi feita a impressão de N.F. para esta Venda !"));

    loja.db.execute(QStringLiteral(
        "INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, SaídaEntrada, RevCons, VrFrete, VrSeguro, VrDespesas, "
        "Transportadora, UFVeiculo, Frete, Reducao, Obs2) VALUES (123, '02', '2024-03-05', 'E', 'R', 12.5, 0, 0, 30, "
        "'MG', 'D', NULL, 'FRAGIL')"));
    menu("MenDados");
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Natureza"))->currentIndex(), 1);
    EXPECT_EQ(w<QComboBox>(QStringLiteral("ES"))->currentText(), QStringLiteral("Entrada"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Reduzido"))->currentIndex(), 0);
    EXPECT_EQ(w(QStringLiteral("Frete"))->text(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(w(QStringLiteral("Emissão"))->text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->currentText(), QStringLiteral("TRANSPORTES RAPIDO"));
    EXPECT_EQ(w(QStringLiteral("TxtTransporte"))->text(),
              QStringLiteral("AV. A 1 - SANTOS - SP   CGC/CPF:11.111  -  IE/RG:ISENTO"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("UF"))->currentText(), QStringLiteral("MG"));
    EXPECT_EQ(w(QStringLiteral("Obs2"))->text(), QStringLiteral("FRAGIL"));

    loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 30"));
    script.answer(Answer::Ok);
    menu("MenDados");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("A Transportadora foi apagada. Será utilizada 'Nenhuma'."));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Transporte"))->currentIndex(), 0);
    EXPECT_TRUE(script.finished());
}

TEST_F(FrmPegaNFTest, CancellingNeedsAConfirmationNamingTheNumber)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Alíquota) VALUES "
                                   "('000077', 5, 'P', 18), ('000077', 5, 'P', 12)"));
    ASSERT_TRUE(abre());
    menu("MenCancela");
    EXPECT_FALSE(w<QLabel>(QStringLiteral("Venda"))->isVisible());
    EXPECT_EQ(foco(), QStringLiteral("NFCancelar"));
    digita(QStringLiteral("77"));
    script.answer({Answer::No});
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma o cancelamento da Nota Fiscal número 000077 ?"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE Cancela = 'S'")), 0);
    EXPECT_FALSE(w<QFrame>(QStringLiteral("CancelaNF"))->isVisible());
    EXPECT_TRUE(w<QLabel>(QStringLiteral("Venda"))->isVisible());

    menu("MenCancela");
    digita(QStringLiteral("77"));
    script.answer({Answer::Yes, Answer::Ok});
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Número de Nota Fiscal cancelado !"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE Cancela = 'S'")), 2);
    EXPECT_TRUE(w<QAction>(QStringLiteral("MenVolta"))->isEnabled());
}

TEST_F(FrmPegaNFTest, CancellingIsRefusedWithoutTheLooseInvoiceRight)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer) VALUES ('000077', 5, 'S')"));
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uSenha, uPermissaoVendas) "
                                   "VALUES (7, 'Caixa', 'caixa', ' ', ?)"),
                    {QString(65, u'S') + QStringLiteral("N")});
    app::estado().CodUsuario = 7;
    ASSERT_TRUE(abre());
    menu("MenCancela");
    digita(QStringLiteral("77"));
    script.answer(Answer::Ok);
    w<QPushButton>(QStringLiteral("BotCancela"))->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(loja.db.scalar(QStringLiteral("SELECT Cancela FROM CatFisco")).isNull());
    EXPECT_FALSE(w<QFrame>(QStringLiteral("CancelaNF"))->isVisible());
}

TEST_F(FrmPegaNFTest, QueryBySaleFormatsTheNumberAndListsEachInvoiceOnce)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Cancela) VALUES "
                                   "('000123', 123, 'P', NULL), ('000123', 123, 'P', NULL), ('000124', 123, 'S', 'S')"));
    ASSERT_TRUE(abre());
    menu("MenConsulta");
    EXPECT_EQ(foco(), QStringLiteral("Num"));
    digita(QStringLiteral("123"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QStringLiteral("00000123"));
    w<QPushButton>(QStringLiteral("BotProc"))->click();
    EXPECT_EQ(w<QPlainTextEdit>(QStringLiteral("Resultado"))->toPlainText(),
              QStringLiteral("Nota Fiscal 000123 / Nota Fiscal 000124 (cancelada)"));
    w<QRadioButton>(QStringLiteral("Option2"))->click();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QString());
    digita(QStringLiteral("124"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Num"))->text(), QStringLiteral("000124"));
    w<QPushButton>(QStringLiteral("BotProc"))->click();
    EXPECT_EQ(w<QPlainTextEdit>(QStringLiteral("Resultado"))->toPlainText(),
              QStringLiteral("Venda número : 00000123 - Atenção, este número de N.F. está cancelado !"));
    w<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Consulta"))->isVisible());
}

TEST_F(FrmPegaNFTest, TheModelChosenStaysAndTheFieldsStartAgain)
{
    ASSERT_TRUE(abre());
    w(QStringLiteral("IEST"))->setText(QStringLiteral("123"));
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quelvo & Riradirozod -  Modelo NF"));
        auto* opcao0 = d.findChild<QRadioButton*>(QStringLiteral("Option1_0"));
        EXPECT_TRUE(opcao0->isChecked());
        EXPECT_EQ(opcao0->text(), QStringLiteral("Formulário A5"));
        EXPECT_EQ(d.findChild<QRadioButton*>(QStringLiteral("Option1_11"))->text(), QStringLiteral("Modelo 11"));
        d.findChild<QRadioButton*>(QStringLiteral("Option1_2"))->setChecked(true);
        d.findChild<QPushButton*>(QStringLiteral("BotProsseguir"))->click();
    });
    menu("MenModelo");
    EXPECT_EQ(app::estado().config.mNFPadrao, 2);
    EXPECT_EQ(w(QStringLiteral("IEST"))->text(), QString());
    EXPECT_TRUE(script.finished());
}

// Another workstation deletes every nature of operation while a window opened
// from the invoice window is up: on return the activation refuses and the
// invoice window closes, as it does on opening.
TEST_F(FrmPegaNFTest, AFailedActivationOnReturnClosesTheWindow)
{
    DefineAberturaFatura([](QWidget* pai, const VendaNF&, print::Printer*) {
        QDialog fatura(pai);
        fatura.setObjectName(QStringLiteral("FrmFatura"));
        ui::showModal(fatura);
    });
    struct Caso {
        const char* menu;
        const char* janela;
        const char* botao;   // closes the window opened; none: reject()
    };
    const Caso casos[] = {{"MenModelo", "FrmModNF", "BotProsseguir"}, {"MenFatura", "FrmFatura", nullptr}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.menu);
        loja.db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, "
                                       "Código) VALUES ('5.102', 'Venda', 1, 0, 1, '01')"));
        ASSERT_TRUE(abre());
        ui::testing::Script roteiro;
        roteiro.modal([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QString::fromLatin1(caso.janela));
            loja.db.execute(QStringLiteral("DELETE FROM CatOpera"));
            if (caso.botao)
                d.findChild<QPushButton*>(QString::fromLatin1(caso.botao))->click();
            else
                d.reject();
        });
        roteiro.answer(Answer::Ok);
        menu(caso.menu);
        EXPECT_TRUE(roteiro.finished());
        ASSERT_EQ(roteiro.messageTexts().size(), 1);
        EXPECT_TRUE(roteiro.messageTexts()[0].startsWith(QStringLiteral("Não existe Natureza de Operação cadastrada !")));
        EXPECT_FALSE(janela->isVisible());
        EXPECT_EQ(janela->result(), QDialog::Rejected);
    }
    DefineAberturaFatura({});
}

// A table's rows, every column in its order, one text a row.
QStringList linhas(data::Database& db, const QString& tabela)
{
    QStringList todas;
    for (auto r = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabela)); !r.eof(); r.moveNext()) {
        QStringList campos;
        for (int i = 0; i < r.fieldCount(); ++i)
            campos << r.fieldName(i) + QLatin1Char('=') + (r.value(i).isNull() ? QStringLiteral("Null") : r.value(i).toString());
        todas << campos.join(QLatin1Char(' '));
    }
    return todas;
}

// The fiscal register written from a real printing: the sale printed to the
// recording printer from the window, the number typed in the capture, then
// every row the capture stored, whole.
TEST_F(FrmPegaNFTest, TheCaptureStoresTheFiscalRowsOfThePrintedSheet)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS) VALUES "
                                   "('A', 'ARRUELA', 'P', 'UN', 0, 80), ('B', 'BUCHA', 'P', 'UN', 10, 100), "
                                   "('C', 'CHAVE', 'P', 'UN', 0, 100)"));
    loja.db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) VALUES "
                                   "('B', 'SP', 12), ('C', 'SP', 0)"));
    venda.itens = {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("R$ 100,00")},
                   {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("R$ 55,00")},
                   {QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("R$ 15,00")}};
    ASSERT_TRUE(abre());
    vaiPara("Frete");
    digita(QStringLiteral("10"));
    aperta();
    aperta();   // insurance stays at nothing
    digita(QStringLiteral("5"));
    aperta();
    EXPECT_EQ(w(QStringLiteral("Despesas"))->text(), QStringLiteral("R$ 5,00"));
    vaiPara("Obs3");
    script.answer(Answer::Yes);
    aperta();
    ASSERT_EQ(gravacao->ended().size(), 1u);
    ASSERT_EQ(foco(), QStringLiteral("NúmeroNF"));
    EXPECT_EQ(w(QStringLiteral("Valor"))->text(), QStringLiteral("R$ 200,00"));
    digita(QStringLiteral("123"));
    aperta();
    w<QPushButton>(QStringLiteral("Ok"))->click();
    EXPECT_FALSE(w<QFrame>(QStringLiteral("Receita"))->isVisible());
    EXPECT_TRUE(script.finished());

    EXPECT_EQ(linhas(loja.db, QStringLiteral("CatFisco")),
              QStringList({QStringLiteral("NúmeroNF=000123 BaseICMS=80 Alíquota=18 NumVenda=123 Cancela=Null "
                                          "VrIPI=0 FrSeDe=15 IsenICMS=30 TotalNFA=100 ProdSer=P"),
                           QStringLiteral("NúmeroNF=000123 BaseICMS=55 Alíquota=12 NumVenda=123 Cancela=Null "
                                          "VrIPI=5 FrSeDe=0 IsenICMS=30 TotalNFA=55 ProdSer=P")}));
    EXPECT_EQ(linhas(loja.db, QStringLiteral("CatProdNF")),
              QStringList({QStringLiteral("NNf=000123 CodProd=A Alíquota=18 Quantidade=1 Valor=100 NumItem=1 VrFull=100"),
                           QStringLiteral("NNf=000123 CodProd=B Alíquota=12 Quantidade=1 Valor=55 NumItem=2 VrFull=55"),
                           QStringLiteral("NNf=000123 CodProd=C Alíquota=0 Quantidade=2 Valor=30 NumItem=3 VrFull=30")}));
}

} // namespace
