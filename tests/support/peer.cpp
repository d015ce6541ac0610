/*
 * Drives a child process over its standard input and output, one UTF-8 line a command and one line
 * an answer. Answers are matched to commands by order alone, so each post() needs its own
 * receive() before the next answer is read.
 */
#include "support/peer.h"

#include <stdexcept>

namespace testing_support {

Peer::Peer(const QString& program) : Peer(program, QProcessEnvironment::systemEnvironment()) {}

Peer::Peer(const QString& program, const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {});
    if (!process_.waitForStarted(20000))
        throw std::runtime_error("the peer process did not start");
}

Peer::~Peer()
{
    if (process_.state() != QProcess::NotRunning) {
        // End of input lets the child quit by itself; it is killed only after five seconds.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString Peer::send(const QString& command)
{
    post(command);
    return receive();
}

void Peer::post(const QString& command)
{
    process_.write(command.toUtf8() + '\n');
    process_.waitForBytesWritten(5000);
}

QString Peer::receive()
{
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning)
            return QStringLiteral("exited");
        // The wait can fail because the child ended, so a last complete line is still looked for.
        // The 120 seconds bound each wait, not the whole answer.
        if (!process_.waitForReadyRead(120000) && !process_.canReadLine())
            return process_.state() == QProcess::NotRunning ? QStringLiteral("exited") : QStringLiteral("timeout");
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

int Peer::waitForExit()
{
    process_.waitForFinished(30000);
    return process_.exitCode();
}

} // namespace testing_support
