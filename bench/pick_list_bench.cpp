// Opening the pick list over 100,000 fichas: from the caller's request to
// the list shown with its rows (the name filter every caller sends, with an
// empty name: every customer), against a dialog with a plain table view
// filled with the same first page of the same statement, run by raw SQLite
// (prepared once, columns read as their types). Prints elapsed and
// processor ratios and the peak memory of the process.

#include "app/estado.h"
#include "app/procura.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "bench_support.h"
#include "raw_grid.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFichas = 100000;

QString folder()
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("fichas-v1"));
    bench::prepareShopOnce(dir, [](data::Database& db) {
        data::Transaction t(db);
        const char* nomes[] = {"JOSÉ", "MARIA", "ANA", "JOÃO", "ANTÔNIO", "LÚCIA", "PEDRO", "MÁRCIA"};
        for (int i = 1; i <= kFichas; ++i)
            db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cidade, ClienFornec) VALUES (?, ?, 'Santos', 'C')"),
                       {i, QStringLiteral("%1 DA SILVA %2").arg(QString::fromUtf8(nomes[i % 8])).arg(i)});
        t.commit();
    });
    return QDir(dir).absolutePath() + QDir::separator();
}

void Layer_OpenPickList(benchmark::State& state)
{
    app::resetEstado();
    app::estado().CaminhoDados = folder();
    // The program's windows keep the file open while the list is used.
    data::Database aberto = data::Database::open(db::databasePath(folder()));
    QWidget caller;
    QLineEdit code(&caller), name(&caller);
    for (auto _ : state) {
        ui::testing::Script script;
        script.modal([](QDialog& list) { list.reject(); });
        app::preparaListaEscolha(app::procuraFichasPorNome(QString(), app::Fichas::Clientes), app::TipoProcuraFichas,
                                 &code, &name, &caller, &code);
        app::mostraListaEscolha();
    }
}
BENCHMARK(Layer_OpenPickList)->Unit(benchmark::kMillisecond);

// The raw side's list, made at its first opening.
struct ListaCrua {
    bench::RawConnection db{db::databasePath(folder())};
    QWidget caller;
    QDialog lista{&caller, Qt::Dialog};
    QTableView* grade = new QTableView(&lista);
    bench::RawRowsModel modelo;
    ListaCrua()
    {
        (new QVBoxLayout(&lista))->addWidget(grade);
        grade->setModel(&modelo);
    }
};

const bench::RawWork abreCrua("Raw_OpenPickList", [](bench::RawCall&) {
    static ListaCrua l;
    const app::Procura p = app::procuraFichasPorNome(QString(), app::Fichas::Clientes);
    l.lista.show();
    l.lista.activateWindow();
    l.modelo.load(l.db.bound(p.sql, p.valores), ui::RecordsetModel::BatchSize);
    l.grade->selectRow(0);
    l.grade->setFocus();
    l.lista.reject();
});
void Raw_OpenPickList(benchmark::State& state) { bench::iterateRaw(state, "Raw_OpenPickList"); }
BENCHMARK(Raw_OpenPickList)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    folder();   // the shop is made before any timing
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Layer", "Raw");
    return 0;
}
