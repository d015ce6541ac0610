// Products: the price correction of 50,000 products against the same
// change written by hand as one UPDATE in one transaction, and the opening
// of the product register's selected search over 100,000 products (from the
// range typed to the list shown).

#include "app/FrmTexto.h"
#include "app/estado.h"
#include "platform/data/database.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "registers/FrmProdServ.h"
#include "registers/produtos_correcao.h"
#include "bench_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

// A shop of `produtos` products, each with a store-1 stock row (made once).
QString shop(int produtos)
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("produtos-%1-v1").arg(produtos));
    if (!QFileInfo::exists(db::databasePath(dir))) {
        data::Database db = bench::createShop(dir);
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
    }
    return dir + QDir::separator();
}

// Sale price 1 from the purchase price plus 10 %, with the margin, over
// every product with a store-1 stock row.
void CorrecaoDePrecos(benchmark::State& state)
{
    data::Database db = data::Database::open(db::databasePath(shop(50000)));
    const registers::Selecao s = registers::SelecaoFixa(registers::filtroTodosProdutos());
    for (auto _ : state)
        registers::CorrigePrecos(db, s, {1, 0, registers::Regra::Porcentagem, 10});
}
BENCHMARK(CorrecaoDePrecos)->Unit(benchmark::kMillisecond);

void CorrecaoEscritaAMao(benchmark::State& state)
{
    data::Database db = data::Database::open(db::databasePath(shop(50000)));
    for (auto _ : state) {
        data::Transaction t(db);
        db.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = round(PreçoCompra * 1.1, 2) WHERE Tipo = 'P' "
                                  "AND Coditem IN (SELECT CodProduto FROM CatEstoque WHERE CodLoja = 1)"));
        db.execute(QStringLiteral("UPDATE CatItem SET LucroBruto = CASE WHEN PreçoCompra <= 0 THEN 0 ELSE "
                                  "round(100 * (PreçoVenda1 / PreçoCompra - 1), 5) END WHERE Tipo = 'P' "
                                  "AND Coditem IN (SELECT CodProduto FROM CatEstoque WHERE CodLoja = 1)"));
        t.commit();
    }
}
BENCHMARK(CorrecaoEscritaAMao)->Unit(benchmark::kMillisecond);

// The selected search from "A" to "Z": every product listed, the grid shown
// with its first rows.
void ProcuraSelecionada(benchmark::State& state)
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
BENCHMARK(ProcuraSelecionada)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
