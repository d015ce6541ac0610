/*
 * Holds the catalogue the window tests walk through: how to build each window, what to do once it
 * shows and which commands open its panels, plus the tables of accepted exceptions. Small
 * factories turn a widget class or a list of command names into stored functions, so nothing is
 * built until a test calls them. The panel functions act on a window already shown, by object
 * name, and some first store the rows they need in the test shop's database. That shop must have
 * been prepared by preparaLoja, after the database and the program folder are set. The tables are
 * built on first use and shared by reference.
 */
#include "janelas.h"

#include "admin/FrmBackup.h"
#include "admin/FrmConfSist.h"
#include "admin/FrmExcFunc.h"
#include "admin/FrmManTudo.h"
#include "app/FrmAvisoIntegra.h"
#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmF2.h"
#include "app/FrmFP.h"
#include "app/FrmInicio.h"
#include "app/FrmOutrosTitulos.h"
#include "app/FrmSelFunc.h"
#include "app/FrmSobre.h"
#include "app/FrmTexto.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "finance/FrmCpr.h"
#include "finance/FrmFatura.h"
#include "fiscal/FrmCAT102.h"
#include "fiscal/FrmFisco.h"
#include "invoice/FrmPegaNF.h"
#include "invoice/modelo_nf.h"
#include "platform/data/database.h"
#include "db/schema_check.h"
#include "platform/print/printer.h"
#include "platform/print/recording.h"
#include "platform/ui/testing.h"
#include "quotes/FrmOrca.h"
#include "receipts/FrmComprV.h"
#include "receipts/chaves.h"
#include "registers/FrmCodVenda.h"
#include "registers/FrmCorrPreco.h"
#include "registers/FrmFicha.h"
#include "registers/FrmLojas.h"
#include "registers/FrmOpera.h"
#include "registers/FrmProdServ.h"
#include "registers/FrmTabelaICMS.h"
#include "registers/FrmTec.h"
#include "reports/FrmConsOrc.h"
#include "reports/FrmConsVenda.h"
#include "reports/FrmGrafVenda.h"
#include "reports/FrmHisor.h"
#include "reports/FrmHistVenda.h"
#include "reports/FrmHistorico.h"
#include "sales/FrmVendas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>

namespace janelas_teste {

namespace {

// Returns a factory, not a window: each call builds a new T and hands its ownership to the caller.
// The arguments are taken by value and kept in the factory, and T receives them as const copies
// each time, so one list entry can build the same window for many tests.
template <class T, class... Args>
std::function<std::unique_ptr<QWidget>()> simples(Args... args)
{
    // The copy capture is needed: the factory is stored in a static list and runs long after
    // `args` has gone out of scope.
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<T>(args...)); };
}

// A panel opened by one command or more, in order.
Painel painel(const char* nome, std::initializer_list<const char*> comandos)
{
    // An initializer_list does not own its elements, and its array is gone once the call ends. The
    // vector keeps the pointers; the names they point to must themselves outlive the list, as
    // string literals do.
    std::vector<const char*> lista(comandos);
    // The commands run in the order written, since a later one may work on what an earlier one
    // opened. An empty list gives a function that does nothing, which comVendasGrandes relies on.
    return {nome, [lista](QWidget& janela) {
                for (const char* c : lista)
                    aciona(janela, c);
            }};
}

// A panel opened over a few sales of this year (two products, two sale
// codes, two months) and a quotation, stored the first time one is opened:
// the charts and the queries' results.
Painel comVendas(const char* nome, std::initializer_list<const char*> comandos)
{
    // Only the opening function of the plain panel is kept; it runs last, after the rows are
    // stored, so that the commands that query or draw find them.
    return {nome, [abre = painel(nome, comandos).abre](QWidget& janela) {
                // Opened when the panel is opened, not when the list is built: the list is static
                // and outlives a single test, while the data path is read from the program's state
                // at that moment.
                auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
                // The guard lets several panels share one database without storing the sales
                // twice. The numbers from 9001 up are kept for these rows; a sale stored elsewhere
                // in that range would make this step skip its own.
                if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE Documento >= 9001")).toInt() == 0) {
                    // The year is the current one, so the sales fall in the year the tests run in,
                    // whichever that is. The months are January and February, so early in the year
                    // some of the dates may still lie ahead.
                    const int ano = QDate::currentDate().year();
                    const struct {
                        int documento, mes;
                        const char *codigo, *produto;
                        double quantidade, total;
                    } vendas[] = {{9001, 1, "01", "P001", 12, 1250.5}, {9002, 2, "03", "P003", 7, 380.25},
                                  {9003, 2, "01", "P001", 3, 96.75}};
                    for (const auto& v : vendas) {
                        const QString dia = QDate(ano, v.mes, 10).toString(Qt::ISODate);
                        // Sale 9002 alone names a source quotation, number 40, stored after the
                        // loop; the other two carry 0.
                        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                                  " Total, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD)"
                                                  " VALUES (?, 0, 1, 1, ?, ?, '1', ?, ?, 'V', 'V')"),
                                   {v.documento, dia, v.total, v.documento == 9002 ? 40 : 0, QString::fromUtf8(v.codigo)});
                        // The unit price is derived so that the single line adds up to the sale's
                        // total: sale 9003 has 3 units for 96.75, hence 32.25 each. The quantity
                        // must not be zero.
                        db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário,"
                                                  " Linha) VALUES (?, ?, ?, ?, 1)"),
                                   {v.documento, QString::fromUtf8(v.produto), v.quantidade, v.total / v.quantidade});
                    }
                    // The quotation sale 9002 refers to. It sits under the same guard as the
                    // sales, so it too is stored once per database.
                    db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                              " Total) VALUES (40, 0, 1, 1, ?, 500)"),
                               {QDate(ano, 2, 1).toString(Qt::ISODate)});
                }
                abre(janela);
            }};
}

// As comVendas, with a sale from a quotation and a quotation in December
// whose amounts are the largest of a busy year.
Painel comVendasGrandes(const char* nome, std::initializer_list<const char*> comandos)
{
    // comVendas is given no commands here: its function then stores the small sales and opens
    // nothing. The real commands are held apart in `abre` and run only once the large rows are in
    // as well.
    return {nome, [vendas = comVendas(nome, {}).abre, abre = painel(nome, comandos).abre](QWidget& janela) {
                // This must come before sale 9101 is stored. The guard in comVendas counts every
                // sale from 9001 up, so with 9101 already there the three small sales would never
                // be added.
                vendas(janela);
                auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
                // A guard of its own, on the exact number: the small sales may already be there
                // from another panel of the same window while the large one is not.
                if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE Documento = 9101")).toInt() == 0) {
                    const QString dia = QDate(QDate::currentDate().year(), 12, 10).toString(Qt::ISODate);
                    // The sale names quotation 41, stored just below. No product line goes with
                    // it, so it counts in figures taken from the sales themselves but not in those
                    // taken from product lines.
                    db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                              " Total, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD)"
                                              " VALUES (9101, 0, 1, 1, ?, 1000004.29, '1', 41, '01', 'V', 'V')"),
                               {dia});
                    db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                              " Total) VALUES (41, 0, 1, 1, ?, 1999999.98)"),
                               {dia});
                }
                abre(janela);
            }};
}

} // namespace

// Opens the panel by the path a user takes: a quotation with open items is stored, the menu
// command lists it, and keys pick it and mark its first line. The quotation is removed at the end,
// so the function can run again on the same database; unlike comVendas it has no guard against
// storing twice.
Painel quantidadeAVender()
{
    return {"PainelQuant", [](QWidget& janela) {
                auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
                {
                    // The total agrees with the two lines stored next: 4 at 1.25 is 5, plus 1 at
                    // 3.5, gives 8.5.
                    db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido,"
                                              " PercAcres, PercDesc, Total, QualPreço) VALUES (900, 1, 1, 1, ?, 0, 0, 8.5, '1')"),
                               {QDate::currentDate().toString(Qt::ISODate)});
                    db.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário,"
                                              " Status, QuantBaixada) VALUES (900, 1, 'P001', 4, 1.25, 'N*', 0),"
                                              " (900, 2, 'P002', 1, 3.5, 'N*', 0)"));
                }
                // The command comes after the inserts so that the list it fills can include
                // quotation 900.
                aciona(janela, "MenBaixa");
                QApplication::processEvents();
                // The newest quotation is listed first: Enter picks it, "P" marks its first line.
                for (auto [lista, tecla] : {std::pair{"ListaOrçamento", int(Qt::Key_Return)}, {"ListaItensOrc", int(Qt::Key_P)}}) {
                    // The two lists are taken in turn, and the second is looked up only after the
                    // first key has been handled, since that key is what brings it up. A list that
                    // is absent or hidden is passed over without an error, so a change in this
                    // path shows only as a panel that did not open.
                    if (auto* w = janela.findChild<QWidget*>(QString::fromUtf8(lista)); w && w->isVisible()) {
                        w->setFocus();
                        QTest::keyClick(w, Qt::Key(tecla));
                        // Lets the window finish what the key started before the next list is
                        // tested for visibility or the rows are deleted.
                        QApplication::processEvents();
                    }
                }
                // Loaded, the quotation goes: the other windows' tests find the shop as it was.
                db.execute(QStringLiteral("DELETE FROM CatOrcaProd WHERE Documento = 900"));
                // The lines go before their quotation, so no line is left pointing at a missing
                // one at any moment.
                db.execute(QStringLiteral("DELETE FROM CatOrca WHERE Documento = 900"));
            }};
}

namespace {

// The invoice window holds its printer, which records what it prints: it
// lives as long as the window.
class PegaNFDeTeste : public invoice::FrmPegaNF {
public:
    // The base class is built before the members, so the printer cannot be handed over in this
    // initialiser; the body does it, when `impressora_` exists.
    PegaNFDeTeste() : invoice::FrmPegaNF(venda(), QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("R$ 20,00"))
    {
        // The printer is set before Ativa, so the window is activated with its printer already in
        // place.
        setImpressora(&impressora_);
        Ativa();
    }

private:
    // Static because it is called while the base class is still being built, when no member of
    // this class may be used.
    static invoice::VendaNF venda()
    {
        invoice::VendaNF v;
        v.Documento = QStringLiteral("00000123");
        v.CodCli = QStringLiteral("00001");
        v.PercAcres = v.PercDesc = QStringLiteral("00,00000");
        v.Codivenda = data::Value(QStringLiteral("01"));
        // Two units at R$ 10,00 make the R$ 20,00 passed to the window as the total; change one
        // and the other must follow. The customer code, product and sale code refer to rows of the
        // test shop.
        v.itens.push_back({QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("R$ 10,00")});
        return v;
    }
    // Prints go into a recording in memory, so the Receita panel can be reached without a real
    // printer.
    print::Printer impressora_{{print::Device::recorder(std::make_shared<print::Recording>())}};
};

// The sales query prints on a printer that outlives it.
class ConsVendaDeTeste : public reports::FrmConsVenda {
public:
    ConsVendaDeTeste() : reports::FrmConsVenda(impressora_) {}

private:
    print::Printer impressora_;
};

// The windows that their opener centres (the configuration and maintenance
// windows), built and centred as the program opens them.
template <class T, class... Args>
std::function<std::unique_ptr<QWidget>()> centrada(Args... args)
{
    // The window is centred while still hidden, as the caller shows it later. centraNaTela only
    // borrows the pointer; ownership then moves to the caller, and the explicit conversion gives
    // the lambda the QWidget return type the list expects.
    return [=] {
        auto w = std::make_unique<T>(args...);
        app::centraNaTela(w.get());
        return std::unique_ptr<QWidget>(std::move(w));
    };
}

} // namespace

// Runs a command by its object name, whether it is a menu action or a button. The action is looked
// for first, so it wins if both bear the name. The search covers all descendants and is case
// sensitive. A name that matches nothing is ignored silently, and Qt also ignores a disabled
// action or button, so a test has to check the outcome for itself.
void aciona(QWidget& janela, const char* nome)
{
    const QString n = QString::fromUtf8(nome);
    if (auto* a = janela.findChild<QAction*>(n))
        a->trigger();
    else if (auto* b = janela.findChild<QAbstractButton*>(n))
        b->click();
}

// The windows under test, in the order the tests visit them. Each entry gives the factory, then an
// optional step that LojaJanelas::mostra runs once the window is shown, then the panels; entries
// without such a step but with panels leave `{}` in its place, and dropping it would shift the
// panels into the wrong field. The first field is the name tests look an entry up by, so it must
// stay unique.
const std::vector<Janela>& todasAsJanelas()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid across tests.
    static const std::vector<Janela> lista = {
        // Centred on the screen by the program's start before it shows.
        {"FrmVendas", 11070, 8190, true,
         [] {
             // Dates first, then the sale, then the centring: the window is fully prepared before
             // the caller shows it.
             auto w = std::make_unique<sales::FrmVendas>();
             w->IniciaDatas();
             w->preparaVenda();
             app::centraNaTela(w.get());
             return std::unique_ptr<QWidget>(std::move(w));
         },
         [](QWidget& w) {
             // The flag lives in the program's shared state, so it is set again at each showing
             // rather than left to what an earlier window did with it. The cast below is valid
             // because this entry's own factory builds a FrmVendas.
             app::estado().TelaEntradaPendente = true;
             static_cast<sales::FrmVendas&>(w).TelaEntrada();
         },
         {painel("PainelEscProc", {"MenProcSel"})},
         {quantidadeAVender()}},
        {"FrmOrca", 11070, 8175, true, simples<quotes::FrmOrca>()},
        {"FrmPegaNF", 10935, 8160, true, [] { return std::unique_ptr<QWidget>(std::make_unique<PegaNFDeTeste>()); }, {},
         {{"Receita", [](QWidget& w) {
               // Enter in the last field prints, once confirmed: the panel
               // for the invoices' numbers opens.
               ui::testing::Script::active()->answer(ui::Answer::Yes);
               // The answer is queued before the key is pressed, because the confirmation is asked
               // while that key is being handled. The test must have a Script alive, as the active
               // one is used without a check.
               auto* ultimo = w.findChild<QWidget*>(QStringLiteral("Obs3"));
               ultimo->setFocus();
               QTest::keyClick(ultimo, Qt::Key_Return);
           }},
          painel("CancelaNF", {"MenCancela"}),
          painel("Consulta", {"MenConsulta"})}},
        {"FrmModNF", 4800, 5850, true, simples<invoice::FrmModNF>()},
        {"FrmComprV", 9285, 6870, true, simples<receipts::FrmComprV>(int(receipts::ComprovanteVenda))},
        {"FrmProdServ", 10290, 6375, true, simples<registers::FrmProdServ>(), {},
         {{"TabelaEstados", [](QWidget& w) {
               // A new product's code and original code typed, its rates by
               // state opened.
               aciona(w, "MenNovo");
               // The fields are looked up by name and used without a null check: renaming one in
               // the form breaks this step at once instead of skipping it. The new record must be
               // started first, so that the code typed belongs to it.
               QTest::keyClicks(w.findChild<QWidget*>(QStringLiteral("Código")), QStringLiteral("900"));
               QTest::keyClick(w.findChild<QWidget*>(QStringLiteral("Código")), Qt::Key_Return);
               // Enter leaves the original code without text typed by this step; the rates by
               // state are opened only after both fields have been passed.
               QTest::keyClick(w.findChild<QWidget*>(QStringLiteral("CódigoOriginal")), Qt::Key_Return);
               aciona(w, "BotDiferenciado");
           }}}},
        {"FrmCorrPreco", 11355, 6510, true, simples<registers::FrmCorrPreco>()},
        {"FrmFicha", 10530, 6030, true, simples<registers::FrmFicha>()},
        {"FrmTec", 10350, 6915, true, simples<registers::FrmTec>(), {},
         {painel("PainelAcesso", {"menprox", "MenDistribuicao"})}},
        {"FrmLojas", 5745, 6495, true, simples<registers::FrmLojas>()},
        {"FrmCodVenda", 11145, 6645, true, simples<registers::FrmCodVenda>()},
        {"FrmTabelaICMS", 4185, 4545, true, simples<registers::FrmTabelaICMS>()},
        {"FrmOpera", 8445, 3690, true, simples<registers::FrmOpera>()},
        {"FrmInicio", 4800, 2250, true, simples<app::FrmInicio>()},
        {"FrmSelFunc", 6030, 2010, true, simples<app::FrmSelFunc>()},
        {"FrmFP", 9405, 4095, true, simples<app::FrmFP>()},
        {"FrmF2", 9480, 4980, true, simples<app::FrmF2>()},
        {"FrmTexto", 6705, 1800, true, simples<app::FrmTexto>()},
        {"FrmTexto2", 6705, 2010, true, simples<app::FrmTexto2>()},
        {"FrmSobre", 7560, 5040, true, simples<app::FrmSobre>()},
        {"FrmDica", 6300, 3900, true, simples<app::FrmDica>()},
        {"FrmOutrosTitulos", 7650, 3900, true, simples<app::FrmOutrosTitulos>()},
        {"FrmConfOutros", 8700, 2700, true, simples<app::FrmConfOutros>()},
        {"FrmAvisoIntegra", 9375, 3810, true, simples<app::FrmAvisoIntegra>()},
        {"FrmCpr", 8295, 5460, true, simples<finance::FrmCpr>(), {},
         {painel("Paineldtproc", {"MenRapida"}), painel("Paineldtproc", {"MenSelecao"}),
          painel("Pandtpgto", {"MenQuitar"})}},
        // The form's own size, fixed.
        {"FrmFatura", 0, 0, true, simples<finance::FrmFatura>(QStringLiteral("00001"), QStringLiteral("00000001"))},
        {"FrmConsVenda", 11070, 6630, true, simples<ConsVendaDeTeste>(), {},
         {comVendas("Lista", {"MenCompFun", "MenProcess"}), comVendas("Lista", {"MenAcres", "MenProcess"})}},
        {"FrmConsOrc", 11070, 6615, true, simples<reports::FrmConsOrc>()},
        {"FrmHisor", 10785, 7755, true,
         [] { return std::unique_ptr<QWidget>(std::make_unique<reports::FrmHistorico>(reports::historicoDeOrcamento(), 1, nullptr)); }},
        {"FrmHistVenda", 10785, 7755, true,
         [] { return std::unique_ptr<QWidget>(std::make_unique<reports::FrmHistorico>(reports::historicoDeVenda(), 1, nullptr)); }},
        {"FrmGrafVenda", 11550, 8010, true, simples<reports::FrmGrafVenda>(), {},
         {comVendas("DBGrid1", {"Men20Mais", "BotDesenhar"}), comVendas("Grid2", {"MenOrMen", "BotDes2"}),
          // A year of large sales: the grid takes its widest figures and
          // the chart beside it what is left.
          comVendasGrandes("Grid2", {"MenOrMen", "Valor2", "BotDes2"}),
          // A kind chosen after a chart was drawn: its panel stands over the result.
          comVendas("Ano", {"Men20Mais", "BotDesenhar", "MenMensal"}),
          comVendas("Datas", {"MenOrMen", "BotDes2", "MenCodV"})}},
        {"FrmFisco", 11385, 8115, true, simples<fiscal::FrmFisco>()},
        {"FrmCAT102", 9015, 4215, true, simples<fiscal::FrmCAT102>()},
        {"FrmBackup", 5535, 5145, true, centrada<admin::FrmBackup>(admin::JanelaVendas{}), {},
         {painel("PainelRecupera", {"Option2"})}},
        {"FrmExcFunc", 6195, 2190, true, centrada<admin::FrmExcFunc>(admin::JanelaVendas{})},
        {"FrmManTudo", 5280, 4185, true, centrada<admin::FrmManTudo>(admin::JanelaVendas{})},
        {"FrmConfSist", 8580, 5985, true, centrada<admin::FrmConfSist>()},
    };
    return lista;
}

// A window may stand here more than once, one entry for each command or choice it covers:
// FrmPegaNF has one for MenCancela and one for MenConsulta. A lookup must therefore go through the
// whole list and not stop at the first entry with the window's name. The second field is the
// reason the entry is accepted, and a new entry needs one too.
const std::vector<SoPreparaUmaAcao>& janelasQueSoPreparamUmaAcao()
{
    static const std::vector<SoPreparaUmaAcao> lista = {
        {"FrmModNF", "o modelo escolhido vale só para a impressão que segue"},
        {"FrmCorrPreco", "a porcentagem e os filtros só preparam a correção, gravada por \"Corrigir\""},
        {"FrmInicio", "usuário e senha só identificam quem entra"},
        {"FrmSelFunc", "o funcionário escolhido só vale para a venda que segue"},
        {"FrmTexto", "o texto digitado só responde à pergunta da janela"},
        {"FrmTexto2", "os textos digitados só respondem à pergunta da janela"},
        {"FrmFatura", "os dados da fatura só valem para a impressão que segue"},
        {"FrmConsVenda", "os filtros só preparam a consulta"},
        {"FrmConsOrc", "os filtros só preparam a consulta"},
        {"FrmFisco", "período, nome do arquivo e dados do estabelecimento só preparam o arquivo"},
        {"FrmCAT102", "período e série só preparam o arquivo"},
        {"FrmBackup", "a operação e a pasta só preparam a cópia"},
        {"FrmExcFunc", "o funcionário escolhido só prepara a exclusão"},
        {"FrmManTudo", "o que apagar e o período só preparam a limpeza"},
        {"FrmF2", "o texto digitado só prepara a busca"},
        {"FrmGrafVenda", "o período, a loja e o tipo de venda só preparam o gráfico"},
        {"FrmPegaNF", "os números digitados só preparam o cancelamento das notas", "MenCancela"},
        {"FrmPegaNF", "o número digitado só prepara a consulta da nota", "MenConsulta"},
        {"FrmTabelaICMS", "o estado escolhido só mostra a sua alíquota", ""},
        {"FrmOrca", "o código e a descrição digitados no painel de itens só procuram o produto", "BotIncProd"},
        {"FrmOrca", "o código e a descrição digitados no painel de itens só procuram o produto", "MenIncLista"},
        {"FrmComprV", "a largura escolhida só mostra as chaves do comprovante dessa largura", "", "Option1"},
        {"FrmComprV", "a largura escolhida só mostra as chaves do comprovante dessa largura", "", "Option2"},
    };
    return lista;
}

// Each entry ties the exception to one field of one window and states the reason, so other fields
// of FrmFicha are not covered by it.
const std::vector<EntradaFixa>& entradasQueRecusamAMudanca()
{
    static const std::vector<EntradaFixa> lista = {
        {"FrmFicha", "Cliente", "cliente ou fornecedor fica marcado: o único marcado não se desmarca"},
    };
    return lista;
}

// Entries pair two things within one named window, so the same overlap in another window needs its
// own line. The register windows are listed one by one for that reason.
const std::vector<Sobreposicao>& sobreposicoesPermitidas()
{
    static const std::vector<Sobreposicao> lista = {
        // Register windows: the toolbar lies over the form's top strip.
        {"FrmCodVenda", "Toolbar1", "*"},
        {"FrmTabelaICMS", "Toolbar1", "*"},
        {"FrmOpera", "Toolbar1", "*"},
        // The sale window's employee panel sits in the toolbar's row, past its buttons.
        {"FrmVendas", "Toolbar1", "PanFuncionario"},
        // The receipt window's size choice stands over the receipt.
        {"FrmComprV", "Frame1", "Comprovante"},
    };
    return lista;
}

// Labels and their boxes are listed separately: hiding a pair from view takes two entries, as with
// Label4 and Loja.
const std::vector<ForaDeVista>& foraDeVistaDePropósito()
{
    static const std::vector<ForaDeVista> lista = {
        // Below the window: only its access key (Alt+I) is used.
        {"FrmOrca", "Engana_Itens_Pedido"},
        // The selection strip narrowed to its dates in the period questions:
        // the store and kind boxes past its edge are out of use there.
        {"FrmConsVenda", "Label4"},
        {"FrmConsVenda", "Loja"},
        {"FrmConsVenda", "Label5"},
        {"FrmConsVenda", "Tipo"},
    };
    return lista;
}

// Shares its entry type with gradesMaisLargasQueAJanela, but the two lists are separate: drop-down
// lists belong here and grids there.
const std::vector<ListaLarga>& listasMaisLargasQueACaixa()
{
    static const std::vector<ListaLarga> lista = {
        // A nature of operation's line holds its code, name and every tax it
        // computes, wider than the window's frame.
        {"FrmPegaNF", "Natureza"},
        {"FrmPegaNF", "Natureza2"},
        // The purposes of a tax file are sentences as wide as the window.
        {"FrmFisco", "Finalidade"},
    };
    return lista;
}

// The grid names differ in case, `lista` in one window and `Lista` in the other. Object names are
// case sensitive, so they must be kept exactly as the forms spell them.
const std::vector<ListaLarga>& gradesMaisLargasQueAJanela()
{
    static const std::vector<ListaLarga> lista = {
        // Every price, cost and stock figure of each product, one column each.
        {"FrmCorrPreco", "lista"},
        // The surcharges and discounts given: six figures, then the customer's,
        // the store's and the employee's names side by side, each wide
        // enough to read.
        {"FrmConsVenda", "Lista"},
    };
    return lista;
}

// Pairs a message's text with the reason why going on loses nothing. Some entries are only the
// start of what is shown: "Confirma impressão" opens both "Confirma impressão da N.F. ?" and
// "Confirma impressão da Fatura ?". The spellings that differ in a capital or an article are
// separate entries because the windows' texts differ too.
const std::vector<PerguntaQueSegue>& perguntasQueSoSeguem()
{
    static const std::vector<PerguntaQueSegue> lista = {
        {"Confirma impressão", "imprime; nada se perde"},
        {"Confirma Impressão", "imprime; nada se perde"},
        {"Confirma a Impressão", "imprime; nada se perde"},
        {"Confirma a Alteração ?", "grava o que se digitou"},
        {"Deseja realmente sair do sistema ?", "sem nada sendo digitado, só encerra o programa"},
        {"Deseja imprimir a N.F. ?", "imprime; nada se perde"},
        {"Confirma Inclusão ?", "grava o que se digitou"},
        {"Confirma troca do Código", "grava o código que se digitou; o produto fica o mesmo"},
        {"Confirma a Baixa desta conta ?", "registra o pagamento que se digitou; nada se apaga"},
        {"Deseja alterar o Preço de Venda do Cadastro de Produtos ?", "grava no produto o preço que se digitou"},
        {"Tentar gravação novamente ?", "tenta de novo a gravação pedida; \"Não\" a desiste"},
        {"Este produto foi excluido por outro Usuário", "\"Sim\" grava o que se digitou numa ficha nova"},
    };
    return lista;
}

// The list is empty, so a loop over it does nothing; callers must not assume a first entry.
const std::vector<FaltaConhecida>& faltasAindaPorCorrigir()
{
    static const std::vector<FaltaConhecida> lista = {};
    return lista;
}

// Adds to the sale window's shop what the other windows need. LojaJanelas::SetUp calls it after
// the database exists and QUELVO_HOME points to the test's own folder; called earlier, it would
// copy the layouts to the wrong place. It is meant to run once per fresh database, since most of
// its inserts have no guard.
void preparaLoja()
{
    auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    // Read at each call, as each test sets its own program folder. The loop below includes
    // UltimoModelo itself, so the last layout is copied too. QFile::copy does not overwrite: a
    // layout already in the folder stays as it is.
    const QString programa = qEnvironmentVariable("QUELVO_HOME");
    for (int m = 0; m <= invoice::UltimoModelo; ++m)
        QFile::copy(QDir(QStringLiteral(QUELVO_MODELOS_CFG)).filePath(invoice::NomeModeloNF(m)),
                    QDir(programa).filePath(invoice::NomeModeloNF(m)));
    // The configuration row is added only if there is none; the update that follows has no
    // condition and brings whichever row exists to the same starting number.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
        db.execute(QStringLiteral("INSERT INTO CatConfig (NFNumeroInicial) VALUES (1000)"));
    db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = 1000, NRazão = 'N'"));
    // The rate for SP is the one that matters to the shop, which is placed in that state just
    // below; RJ gives a second state with a different rate.
    db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18), ('RJ', 19)"));
    // The shop's state, whose rate an invoice to a consumer takes.
    db.execute(QStringLiteral("UPDATE CatLoja SET Estado = 'SP' WHERE Código = 1"));
    // A receivable open for settling, for the receivables window's panels.
    db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, PagRec, Pago, Status, Valor) VALUES (1, 'R', 'N', 'A', 130.56)"));
    // The two natures carry the same ISS and ICMS flags and differ in the IPI one, 1 for code 01
    // and 0 for code 02.
    db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                              "VALUES ('5.102', 'Venda', 1, 0, 1, '01'), ('5.933', 'Serviço', 1, 0, 0, '02')"));
    // The user is part of the program's shared state, not of the database, so it has to be set
    // again for each test.
    app::estado().CodUsuario = 1;
}

} // namespace janelas_teste
