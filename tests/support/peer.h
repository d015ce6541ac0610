#pragma once

#include <QProcess>
#include <QString>

namespace testing_support {

// Another workstation: a separate process driven one command at a time.
class Peer {
public:
    explicit Peer(const QString& program);
    // The same, its process started with `environment`.
    Peer(const QString& program, const QProcessEnvironment& environment);
    ~Peer();
    // Sends one command line and returns the answer line ("ok", "err 3045").
    QString send(const QString& command);
    // The two halves of send(), so that several peers can work at once:
    // post() hands over a command, receive() waits for its answer.
    void post(const QString& command);
    QString receive();
    // Waits for the process to end (after a simulated crash) and returns its exit code.
    int waitForExit();
    // The process's id (for a signal that stops it, as a frozen machine).
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
};

} // namespace testing_support
