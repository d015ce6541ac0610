#pragma once

#include <QProcess>
#include <QString>

namespace testing_support {

// Another workstation: a separate process driven one command at a time.
class Peer {
public:
    explicit Peer(const QString& program);
    ~Peer();
    // Sends one command line and returns the answer line ("ok", "err 3045").
    QString send(const QString& command);
    // The two halves of send(), so that several peers can work at once:
    // post() hands over a command, receive() waits for its answer.
    void post(const QString& command);
    QString receive();
    // Waits for the process to end (after a simulated crash) and returns its exit code.
    int waitForExit();

private:
    QProcess process_;
};

} // namespace testing_support
