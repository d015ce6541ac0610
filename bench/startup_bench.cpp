// The start of the program on a data folder with 100,000 sales, from the
// process's start to its login window (data folder, schema check,
// configuration, upgrades), against an empty Qt program from its start to
// a 320x150 dialog shown: each a process of its own, started in turn, in
// interleaved pairs. Prints min/median/max of each side's elapsed time, of
// the ratios of the pairs, of processor time and of peak memory.
// `--pairs N` sets the pairs (default 7). `--shots <folder>` starts the
// program once on the shop an earlier run prepared and saves the sale window and the login window there as
// pictures when the login shows, to compare what the clerk sees.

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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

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

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A child's last words: "<monotonic ms> <CPU ms> <peak KiB>", then it ends
// at once.
[[noreturn]] void report()
{
    std::printf("%.3f %.3f %ld\n", monotonicMs(), cpuMs(), bench::peakMemoryKiB());
    std::fflush(stdout);
    std::_Exit(0);
}

// The program as main() starts it, up to its login window. With a folder
// (`--shots`), the sale window and the login window are saved there as
// pictures when the login shows, to compare what the clerk sees.
int programChild(int argc, char** argv, const QString& shots = {})
{
    app::comecaLeituraDasFontes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    app::instalaEsperaDeBloqueio();
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    if (pasta == app::LoadOutcome::Continue)
        app::antecipaBase(app::estado().CaminhoDados);
    app::esperaLeituraDasFontes();
    ui::testing::Script script;
    sales::FrmVendas* principal = nullptr;
    script.modal([&](QDialog& d) {
        if (!qobject_cast<app::FrmInicio*>(&d)) {
            std::printf("another window before the login: %s\n", qPrintable(d.objectName()));
            std::fflush(stdout);
            std::_Exit(1);
        }
        d.show();
        QCoreApplication::processEvents();
        if (!shots.isEmpty()) {
            principal->grab().save(QDir(shots).filePath(QStringLiteral("FrmVendas.png")));
            d.grab().save(QDir(shots).filePath(QStringLiteral("FrmInicio.png")));
        }
        report();
    });
    sales::FrmVendas janela;
    principal = &janela;
    if (!janela.Form_Load(pasta))
        return 1;
    janela.show();
    return app.exec();
}

// An empty Qt program up to a 320x150 dialog shown and painted, as the
// program's login is counted: shown, then the events it brings handled.
int emptyChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog d;
    d.resize(320, 150);
    d.show();
    QCoreApplication::processEvents();
    report();
}

struct Run {
    double elapsed = 0, cpu = 0, peakMiB = 0;
};

// The children are this same executable, by its absolute path: the shop's
// preparation may leave the working folder elsewhere.
Run runChild(const char* mode)
{
    QProcess child;
    const double t0 = monotonicMs();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    child.waitForFinished(-1);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (out.size() < 3)
        qFatal("the %s child did not reach its window", mode);
    return {out[0].toDouble() - t0, out[1].toDouble(), out[2].toDouble() / 1024.0};
}

void printLine(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-28s %9.2f %9.2f %9.2f\n", what, v.front(), v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))   // a real display when one is named
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--program")
        return programChild(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--shots") {
        useShopFolders();
        return programChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 1 && std::string(argv[1]) == "--empty")
        return emptyChild(argc, argv);
    int pairs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--pairs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
    QApplication app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    prepare();   // outside the timed runs
    std::vector<double> program, empty, ratios, programCpu, emptyCpu, cpuRatios, programPeak, emptyPeak;
    runChild("--empty");   // a first pair not counted: the files get into the cache
    runChild("--program");
    for (int i = 0; i < pairs; ++i) {
        const Run e = runChild("--empty");
        const Run p = runChild("--program");
        empty.push_back(e.elapsed);
        program.push_back(p.elapsed);
        ratios.push_back(p.elapsed / e.elapsed);
        emptyCpu.push_back(e.cpu);
        programCpu.push_back(p.cpu);
        cpuRatios.push_back(p.cpu / e.cpu);
        emptyPeak.push_back(e.peakMiB);
        programPeak.push_back(p.peakMiB);
    }
    std::printf("\nprocess start to window, %d interleaved pairs   %9s %9s %9s\n", pairs, "min", "median", "max");
    printLine("program to login (ms)", program);
    printLine("empty Qt to dialog (ms)", empty);
    printLine("ratio", ratios);
    printLine("program CPU (ms)", programCpu);
    printLine("empty Qt CPU (ms)", emptyCpu);
    printLine("CPU ratio", cpuRatios);
    printLine("program peak memory (MiB)", programPeak);
    printLine("empty Qt peak memory (MiB)", emptyPeak);
    return 0;
}
