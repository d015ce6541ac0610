// An empty Qt program, the start-up benchmark's yardstick: a 320x150 dialog
// shown modally, as the program shows its login. When the dialog has first
// been painted it writes "<CLOCK_MONOTONIC ms> <processor ms> <peak memory
// KiB>" on its standard output and ends at once, as the program does under
// QUELVO_MEDE_INICIO.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

[[noreturn]] void reportAndEnd()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    long peak = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%.3f %.3f %ld\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6, peak);
    std::fflush(stdout);
    std::_Exit(0);
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { reportAndEnd(); });   // once the painting has reached the screen
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(320, 150);
    FirstPaint watch;
    dialog.installEventFilter(&watch);
    return dialog.exec();
}
