// Products: the price correction of 50,000 products against the same
// change written by hand with raw SQLite (two UPDATEs prepared once, in one
// transaction), and the opening of the product register's selected search
// over 100,000 products (from the range typed to the list shown with its
// first rows) against a dialog asking the range (its two questions in the
// program's fonts, its two fields and its button) and a plain table view
// filled with the same first page of the same statement by raw SQLite and
// shown (each side hides its list again outside the timing).
// Both sides of the correction start from the prices the shop was made
// with, put back outside the timing, so the shop ends as it was found.
// Prints elapsed and processor ratios and the peak memory of the process.

#include "app/FrmTexto.h"
#include "app/estado.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "registers/FrmProdServ.h"
#include "registers/produtos_correcao.h"
#include "bench_support.h"
#include "raw_grid.h"
#include "save_wait.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// A shop of `produtos` products, each with a store-1 stock row (made once).
QString shop(int produtos)
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("produtos-%1-v1").arg(produtos));
    bench::prepareShopOnce(dir, [produtos](data::Database& db) {
        data::Transaction t(db);
        const char* nomes[] = {"PARAFUSO", "ARRUELA", "BUCHA", "PORCA", "CORRENTE", "DOBRADIÇA", "TRINCO", "MOLA"};
        for (int i = 1; i <= produtos; ++i) {
            const QString codigo = QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, CodFornec, PreçoCompra, "
                                      "PreçoVenda1, PreçoVenda2, PreçoVenda3, PreçoLista, LucroBruto, LucroPretendido, "
                                      "Tipo1, Tipo2, ICMS, Bloqueio) VALUES (?, ' ', ?, ?, 0, ?, 0, 0, 0, 0, 0, 30, '0', '0', 0, 0)"),
                       {codigo, i % 10 == 0 ? QStringLiteral("S") : QStringLiteral("P"),
                        QStringLiteral("%1 %2").arg(QString::fromUtf8(nomes[i % 8])).arg(i), 1.0 + (i % 997) / 10.0});
            db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, ?)"),
                       {codigo, i % 13});
        }
        t.commit();
    });
    return QDir(dir).absolutePath() + QDir::separator();
}

// The prices the shop is made with (sale price 1 and margin 0).
const QString kPrecosOriginais = QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 0, LucroBruto = 0");

// Sale price 1 from the purchase price plus 10 %, with the margin, over
// every product with a store-1 stock row.
void Layer_CorrecaoDePrecos(benchmark::State& state)
{
    data::Database db = data::Database::open(db::databasePath(shop(50000)));
    const registers::Selecao s = registers::SelecaoFixa(registers::filtroTodosProdutos());
    for (auto _ : state) {
        registers::CorrigePrecos(db, s, {1, 0, registers::Regra::Porcentagem, 10});
        state.PauseTiming();
        db.execute(kPrecosOriginais);
        state.ResumeTiming();
    }
}
BENCHMARK(Layer_CorrecaoDePrecos)->Unit(benchmark::kMillisecond)->MinTime(4);

const bench::RawWork correcaoCrua("Raw_CorrecaoDePrecos", [](bench::RawCall& call) {
    static bench::RawConnection db(db::databasePath(shop(50000)));
    const QString preco = QStringLiteral(
        "UPDATE CatItem SET PreçoVenda1 = round(PreçoCompra * ?, 2) WHERE Tipo = 'P' "
        "AND Coditem IN (SELECT CodProduto FROM CatEstoque WHERE CodLoja = 1)");
    const QString lucro = QStringLiteral(
        "UPDATE CatItem SET LucroBruto = CASE WHEN PreçoCompra <= 0 THEN 0 ELSE "
        "round(100 * (PreçoVenda1 / PreçoCompra - 1), 5) END WHERE Tipo = 'P' "
        "AND Coditem IN (SELECT CodProduto FROM CatEstoque WHERE CodLoja = 1)");
    db.run(QStringLiteral("BEGIN IMMEDIATE"));
    db.run(preco, {1.1});
    db.run(lucro);
    db.run(QStringLiteral("COMMIT"));
    call.untimed([] { db.run(kPrecosOriginais); });
});
void Raw_CorrecaoDePrecos(benchmark::State& state) { bench::iterateRaw(state, "Raw_CorrecaoDePrecos"); }
BENCHMARK(Raw_CorrecaoDePrecos)->Unit(benchmark::kMillisecond)->MinTime(4)->UseManualTime();

// The selected search from "A" to "Z": every product listed, the grid shown
// with its first rows.
void Layer_ProcuraSelecionada(benchmark::State& state)
{
    app::resetEstado();
    app::estado().CaminhoDados = shop(100000);
    app::estado().CodUsuario = 1;
    ui::testing::Script aberto;
    aberto.acknowledgeOkBoxes();
    registers::FrmProdServ janela;
    janela.show();
    for (auto _ : state) {
        ui::testing::Script script;
        script.modal([](QDialog& d) {
            auto& t = dynamic_cast<app::FrmTexto2&>(d);
            t.Text1()->setText(QStringLiteral("A"));
            t.Text2()->setText(QStringLiteral("Z"));
            t.Command1()->click();
        });
        janela.acao(QStringLiteral("MenProcSel"))->trigger();
        benchmark::DoNotOptimize(janela.ListaProd()->recordCount());
        state.PauseTiming();
        janela.ListaProd()->setCurrentRecord(0);
        QMetaObject::invokeMethod(janela.ListaProd(), "doubleClicked", Q_ARG(QModelIndex, janela.ListaProd()->model()->index(0, 0)));
        state.ResumeTiming();
    }
}
BENCHMARK(Layer_ProcuraSelecionada)->Unit(benchmark::kMillisecond);

// The window's statement for that range, prepared once.
const QString kProcura = QStringLiteral(
    "SELECT CatItem.Coditem, CatItem.CodOrigem, CatItem.Descrição, "
    "CASE WHEN CatItem.Tipo = 'S' THEN 'Serviço' ELSE 'Produto' END AS TipoPS, "
    "CASE WHEN CatItem.ICMS <> 0 THEN 'Sim' ELSE 'Não' END AS ICMSSN, CatItem.Unidade, CatItem.Tamanho, "
    "CatItem.Peso, CatItem.Local, CatItem.LucroPretendido, CatItem.BaseICMS, CatItem.PreçoLista, "
    "CatItem.PreçoCompra, CatItem.LucroBruto, CatItem.PreçoVenda1, CatItem.PreçoVenda2, CatItem.PreçoVenda3, "
    "CatItem.IPI, CatItem.ClassFiscal, CatItem.SituTribu, CatTipoProd.Tipo, CatTipoProd_1.Tipo AS Tipo_1, "
    "CatFicha.Nome FROM ((CatItem LEFT JOIN CatFicha ON CatItem.CodFornec = CatFicha.Código) "
    "LEFT JOIN CatTipoProd ON CatItem.Tipo1 = CatTipoProd.Código) "
    "LEFT JOIN CatTipoProd AS CatTipoProd_1 ON CatItem.Tipo2 = CatTipoProd_1.Código "
    "WHERE CatItem.Descrição >= ? AND (CatItem.Descrição <= ? OR CatItem.Descrição LIKE ? ESCAPE '\\') "
    "ORDER BY CatItem.Coditem");

// The raw side's window and list, made at its first search.
struct ListaCrua {
    bench::RawConnection db{db::databasePath(shop(100000))};
    QWidget janela;
    QTableView* grade = new QTableView(&janela);
    bench::RawRowsModel modelo;
    ListaCrua()
    {
        (new QVBoxLayout(&janela))->addWidget(grade);
        grade->setModel(&modelo);
        janela.show();
        grade->hide();
    }
};

const bench::RawWork procuraCrua("Raw_ProcuraSelecionada", [](bench::RawCall& call) {
    static ListaCrua l;
    QWidget& janela = l.janela;
    QTableView* grade = l.grade;
    bench::RawRowsModel& modelo = l.modelo;
    {
        // The range asked in a dialog of two questions and two fields, in
        // the program's fonts and size.
        QDialog faixa(&janela);
        faixa.setWindowTitle(QStringLiteral("Quelvo"));
        faixa.setFixedSize(447, 134);
        QFont pergunta(QStringLiteral("Arial"), 10);
        pergunta.setBold(true);
        QPalette azul = faixa.palette();
        azul.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
        auto* texto1 = new QLabel(QStringLiteral("Digite a descrição inicial da procura :"), &faixa);
        auto* texto2 = new QLabel(QStringLiteral("Digite a descrição final da procura :"), &faixa);
        for (QLabel* l : {texto1, texto2}) {
            l->setFont(pergunta);
            l->setPalette(azul);
        }
        auto* inicio = new QLineEdit(&faixa);
        auto* fim = new QLineEdit(&faixa);
        for (QLineEdit* e : {inicio, fim})
            e->setFont(QFont(QStringLiteral("Arial"), 8));
        auto* ok = new QPushButton(QStringLiteral("&Procura Item"), &faixa);
        texto1->setGeometry(8, 8, 300, 20);
        inicio->setGeometry(8, 30, 300, 22);
        texto2->setGeometry(8, 62, 300, 20);
        fim->setGeometry(8, 84, 300, 22);
        ok->setGeometry(320, 84, 110, 26);
        QObject::connect(ok, &QPushButton::clicked, &faixa, &QDialog::accept);
        faixa.show();
        inicio->setText(QStringLiteral("A"));
        fim->setText(QStringLiteral("Z"));
        ok->click();
        modelo.load(l.db.bound(kProcura, {inicio->text(), fim->text(), data::likeStartingWith(fim->text())}),
                    ui::RecordsetModel::BatchSize);
        grade->show();
        grade->selectRow(0);
        grade->setFocus();
        benchmark::DoNotOptimize(modelo.rowCount());
        // The list goes away when a product is chosen from it, as the
        // window's does.
        call.untimed([&] { grade->hide(); });
    }
});
void Raw_ProcuraSelecionada(benchmark::State& state) { bench::iterateRaw(state, "Raw_ProcuraSelecionada"); }
BENCHMARK(Raw_ProcuraSelecionada)->Unit(benchmark::kMillisecond)->UseManualTime();

// The longest wait of another workstation's one-row save (one every 5 ms,
// from a process of its own) while the product list from "A" to "Z" reads
// its first page through the layer, then while it is walked whole, 3 times.
void esperasDaLista()
{
    const QString arquivo = db::databasePath(shop(100000));
    data::Database db = data::Database::open(arquivo);
    const data::Values valores{QStringLiteral("A"), QStringLiteral("Z"), data::likeStartingWith(QStringLiteral("Z"))};
    std::optional<data::Recordset> rs;
    auto campos = [&] {
        for (int c = 0; c < rs->fieldCount(); ++c)
            benchmark::DoNotOptimize(rs->value(c));
    };
    const bench::PhaseWaits w = bench::saveWaitsByPhase(
        arquivo, QStringLiteral("UPDATE CatItem SET PreçoVenda1 = PreçoVenda1 WHERE rowid = 1"), 3,
        [&] {
            rs.emplace(db.query(kProcura, valores));
            for (int n = 0; n < 256 && !rs->eof(); ++n, rs->moveNext())
                campos();
        },
        [&] {
            for (; !rs->eof(); rs->moveNext())
                campos();
            rs.reset();
        });
    std::printf("\nanother workstation's one-row save (a process of its own) while the product list runs\n"
                "%-16s %10s %10s %10s\n%-16s %10.2f %10.2f %10.2f\n",
                "list", "wait 1st", "wait walk", "alone ms", "A..Z by code", w.firstPage, w.walk, w.alone);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    // The shops are made before any timing.
    shop(50000);
    shop(100000);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Layer", "Raw");
    esperasDaLista();
    return 0;
}
