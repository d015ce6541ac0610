// The start of the program on a data folder with 100,000 sales against two
// Qt programs: the built program (`quelvo`, started as a process of its own
// with QUELVO_MEDE_INICIO, which makes it end when its login window has
// first been painted) from its exec to the login painted, through
// everything main() does (data folder, fonts, schema check, configuration,
// upgrades, the login), against an empty Qt program
// (`bench_startup_empty`) from its exec to a 320x150 dialog painted, which
// paints no text, and a Qt program (`bench_startup_texto`) from its exec to
// a dialog made of the login's form painted with the login's texts and list
// of users, and no database. The three are started in turn, in interleaved
// rounds; prints min/median/max of each one's elapsed time, of the
// program's ratios to each yardstick in the same round, of processor time
// and of peak memory. The shop's program and data folders are made once,
// outside the timed runs, by the program's own start. `--pairs N` sets the
// rounds (default 7). `--shots <folder>` starts the program in this
// process on the shop an earlier run prepared and saves the sale window and
// the login window there as pictures once the login has been painted, to
// compare what the clerk sees.

#include "app/FrmInicio.h"
#include "app/base_antecipada.h"
#include "app/data_folder.h"
#include "app/fontes.h"
#include "bench_support.h"
#include "app/estado.h"
#include "app/gravacao.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/ui/testing.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/figuras.h"
#include "programa/inicio.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kSales = 100000;
// The login painted within this many times the dialog with its texts.
constexpr double kGoal = 1.25;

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

// One start, as main() makes it; true when it reached the waiting window.
bool start()
{
    app::resetEstado();
    ui::testing::Script script;
    script.modal(login());
    // The tips are due at the first start of a day: closed unread.
    script.modal([](QDialog& d) { d.reject(); });
    script.acknowledgeOkBoxes();
    programa::InicioDoPrograma inicio;
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    if (pasta != app::LoadOutcome::Continue || app::estado().CaminhoDados.isEmpty())
        return false;
    return inicio.executa(pasta) && !inicio.encerrado() && script.errors().isEmpty();
}

// The program and system folders of the shop, for this process and its children.
void useShopFolders()
{
    qputenv("QUELVO_HOME", base().toLocal8Bit());
    qputenv("QUELVO_SYSTEM_DIR", QDir(base()).filePath(QStringLiteral("sistema")).toLocal8Bit());
}

void prepare()
{
    useShopFolders();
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

double monotonicMs() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The program started in this process as main() starts it, up to its login
// window painted, where the sale window (shown behind it by then) and the
// login window are saved into the folder `shots` as pictures, to compare
// what the clerk sees.
int shotsOfTheLogin(int argc, char** argv, const QString& shots)
{
    app::comecaLeituraDasFontes();
    QApplication app(argc, argv);
    ui::instalaEstiloDoPrograma();
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    app::instalaEsperaDeBloqueio();
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    if (pasta == app::LoadOutcome::Continue)
        app::antecipaBase(app::estado().CaminhoDados);
    app::esperaLeituraDasFontes();
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    script.modal([&](QDialog& d) {
        if (!qobject_cast<app::FrmInicio*>(&d)) {
            std::printf("another window before the login: %s\n", qPrintable(d.objectName()));
            std::fflush(stdout);
            std::_Exit(1);
        }
        d.show();
        // The window is made and shown once the login has been painted.
        for (int i = 0; i < 500 && !(inicio.janela() && inicio.janela()->isVisible()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        if (!inicio.janela()) {
            std::printf("the sale window did not show behind the login\n");
            std::fflush(stdout);
            std::_Exit(1);
        }
        inicio.janela()->grab().save(QDir(shots).filePath(QStringLiteral("FrmVendas.png")));
        d.grab().save(QDir(shots).filePath(QStringLiteral("FrmInicio.png")));
        std::_Exit(0);
    });
    if (!inicio.executa(pasta))
        return 1;
    return app.exec();
}

struct Run {
    double elapsed = 0, cpu = 0, peakMiB = 0;
};

// Starts `program` with `environment` and reads its last words; the time is
// counted from just before the start.
Run runChild(const QString& program, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    const double t0 = monotonicMs();
    child.start(program, {});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        qFatal("%s did not paint its window", qPrintable(program));
    }
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (out.size() < 3)
        qFatal("%s did not paint its window", qPrintable(program));
    return {out[0].toDouble() - t0, out[1].toDouble(), out[2].toDouble() / 1024.0};
}

void printLine(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-40s %9.2f %9.2f %9.2f\n", what, v.front(), v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))   // a real display when one is named
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && std::string(argv[1]) == "--shots") {
        useShopFolders();
        return shotsOfTheLogin(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    int pairs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--pairs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
    QApplication app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    prepare();   // outside the timed runs
    QProcessEnvironment measured = QProcessEnvironment::systemEnvironment();
    measured.insert(QStringLiteral("QUELVO_MEDE_INICIO"), QStringLiteral("1"));
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    const QString quelvo = QStringLiteral(QUELVO_PROGRAM);
    const QString emptyQt = QStringLiteral(QUELVO_EMPTY_QT);
    const QString textQt = QStringLiteral(QUELVO_TEXT_QT);
    struct Side {
        std::vector<double> elapsed, cpu, peak, ratios, cpuRatios;   // ratios: the program's to this side
        void add(const Run& r)
        {
            elapsed.push_back(r.elapsed);
            cpu.push_back(r.cpu);
            peak.push_back(r.peakMiB);
        }
    } program, empty, text;
    // A first round not counted: the files get into the cache.
    runChild(emptyQt, plain);
    runChild(textQt, plain);
    runChild(quelvo, measured);
    for (int i = 0; i < pairs; ++i) {
        const Run e = runChild(emptyQt, plain);
        const Run t = runChild(textQt, plain);
        const Run p = runChild(quelvo, measured);
        empty.add(e);
        text.add(t);
        program.add(p);
        for (auto [side, run] : {std::pair{&empty, e}, std::pair{&text, t}}) {
            side->ratios.push_back(p.elapsed / run.elapsed);
            side->cpuRatios.push_back(p.cpu / run.cpu);
        }
    }
    std::printf("\nexec to window painted, %d interleaved rounds              %9s %9s %9s\n", pairs, "min", "median", "max");
    printLine("program to login painted (ms)", program.elapsed);
    printLine("empty Qt to dialog painted (ms)", empty.elapsed);
    printLine("text Qt to login's form painted (ms)", text.elapsed);
    printLine("ratio to the empty dialog", empty.ratios);
    printLine("ratio to the dialog with text", text.ratios);
    printLine("program CPU (ms)", program.cpu);
    printLine("empty Qt CPU (ms)", empty.cpu);
    printLine("text Qt CPU (ms)", text.cpu);
    printLine("CPU ratio to the empty dialog", empty.cpuRatios);
    printLine("CPU ratio to the dialog with text", text.cpuRatios);
    printLine("program peak memory (MiB)", program.peak);
    printLine("empty Qt peak memory (MiB)", empty.peak);
    printLine("text Qt peak memory (MiB)", text.peak);
    std::vector<double> ratios = text.ratios;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("\ngoal: the login painted <= %.2fx the dialog with text, at the median: %s\n", kGoal,
                median > kGoal ? "miss" : "met");
    return 0;
}
