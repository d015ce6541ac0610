#pragma once

// What the start-up benchmark's yardsticks share: when their dialog has
// first been painted they write "<CLOCK_MONOTONIC ms> <processor ms> <peak
// memory KiB>" on their standard output and end at once, as the program
// does under QUELVO_MEDE_INICIO.

#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace regua {

[[noreturn]] inline void reportAndEnd()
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

// Installed on the dialog: reports once its first painting has reached the
// screen.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { reportAndEnd(); });
        return false;
    }
};

} // namespace regua
