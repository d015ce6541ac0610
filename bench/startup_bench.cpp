// The start of the program on a data folder with 100,000 sales: from the
// main window's creation to the window waiting on its start panel (data
// folder, schema check, configuration, upgrades, login, tables, cache,
// last sale). The login window is answered by a script; the sequence's
// own one-second pause is part of the figure.

#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/ui/testing.h"
#include "platform/ui/dialogs.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSales = 100000;

QString base()
{
    const QString b = qEnvironmentVariableIsSet("QUELVO_BENCH_DIR") ? qEnvironmentVariable("QUELVO_BENCH_DIR")
                                                                    : QStringLiteral("/tmp/quelvo-bench");
    return QDir(b).filePath(QStringLiteral("startup-v1"));
}

ui::testing::Script::ModalHandler login()
{
    return [](QDialog& d) {
        if (auto* loja = d.findChild<QLineEdit*>(QStringLiteral("TxtLoja")); loja && !loja->isReadOnly())
            loja->setText(QStringLiteral("Loja Central"));
        d.findChild<QComboBox*>(QStringLiteral("CmbUsuario"))->setEditText(QStringLiteral("caixa"));
        d.findChild<QLineEdit*>(QStringLiteral("Senha"))->setText(QStringLiteral("senha1"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    };
}

// One start, as the program makes it; true when it reached the waiting window.
bool start()
{
    app::resetEstado();
    ui::testing::Script script;
    script.modal(login());
    // The tips are due at the first start of a day: closed unread.
    script.modal([](QDialog& d) { d.reject(); });
    script.acknowledgeOkBoxes();
    sales::FrmVendas w;
    if (!w.Form_Load() || app::estado().CaminhoDados.isEmpty())
        return false;
    w.Timer1_Timer();
    return !w.encerrado() && script.errors().isEmpty();
}

void prepare()
{
    qputenv("QUELVO_HOME", base().toLocal8Bit());
    qputenv("QUELVO_SYSTEM_DIR", QDir(base()).filePath(QStringLiteral("sistema")).toLocal8Bit());
    const QString dados = QDir(base()).filePath(QStringLiteral("dados")) + QDir::separator();
    if (QFileInfo::exists(QDir(base()).filePath(QStringLiteral("pronto"))))
        return;
    QDir(base()).removeRecursively();
    QDir().mkpath(base());
    if (!start())   // the first start makes the folders, the database, the store and the user
        qFatal("the first start failed");
    data::Database db = data::Database::open(db::databasePath(dados));
    data::Transaction t(db);
    for (int i = 1; i <= kSales; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, DtPedido, Total, CodCli, CodLoja) VALUES (?, ?, ?, 0, 1)"),
                   {i, QDate(2020, 1, 1).addDays(i % 1500), 10.0 + i % 97});
        for (int line = 1; line <= 3; ++line)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) "
                                      "VALUES (?, '0000000000001', ?, 1, 2.5)"),
                       {i, line});
    }
    t.commit();
    QFile f(QDir(base()).filePath(QStringLiteral("pronto")));
    f.open(QIODevice::WriteOnly);
}

void ProgramStart(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        if (!start())
            state.SkipWithError("the start did not reach the waiting window");
    }
}
BENCHMARK(ProgramStart)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
