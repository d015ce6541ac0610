// Opening the pick list over 100,000 fichas: from the caller's request to
// the list shown with its rows (the name filter every caller sends, with an
// empty name: every customer).

#include "app/estado.h"
#include "app/procura.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kFichas = 100000;

QString folder()
{
    const QString b = qEnvironmentVariableIsSet("QUELVO_BENCH_DIR") ? qEnvironmentVariable("QUELVO_BENCH_DIR")
                                                                    : QStringLiteral("/tmp/quelvo-bench");
    const QString dir = QDir(b).filePath(QStringLiteral("fichas-v1"));
    if (!QFileInfo::exists(db::databasePath(dir))) {
        data::Database db = bench::createShop(dir);
        data::Transaction t(db);
        const char* nomes[] = {"JOSÉ", "MARIA", "ANA", "JOÃO", "ANTÔNIO", "LÚCIA", "PEDRO", "MÁRCIA"};
        for (int i = 1; i <= kFichas; ++i)
            db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cidade, ClienFornec) VALUES (?, ?, 'Santos', 'C')"),
                       {i, QStringLiteral("%1 DA SILVA %2").arg(QString::fromUtf8(nomes[i % 8])).arg(i)});
        t.commit();
    }
    return dir + QDir::separator();
}

void OpenPickList(benchmark::State& state)
{
    app::resetEstado();
    app::estado().CaminhoDados = folder();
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
BENCHMARK(OpenPickList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
