// A second workstation for tests: reads one command per line on standard
// input, answers "ok" (with a value for "scalar") or "err <number>".
//
//   open <path> shared|exclusive     close
//   exec <sql>    scalar <sql>       begin    commit    rollback
//   timeout <ms>  compact <path> [crash-after-copy|crash-before-rename]
//   quit

#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

void crashAfterCopy(const char* step)
{
    if (std::string(step) == "copied")
        ::_exit(3);
}

void crashBeforeRename(const char* step)
{
    if (std::string(step) == "checked")
        ::_exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    data::Database db;
    while (true) {
        const QString line = in.readLine();
        if (line.isNull())
            break;
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        try {
            QString answer = QStringLiteral("ok");
            if (command == QLatin1String("open")) {
                const QString mode = rest.section(QLatin1Char(' '), -1);
                const QString path = rest.section(QLatin1Char(' '), 0, -2);
                db = data::Database::open(path, mode == QLatin1String("exclusive") ? data::OpenMode::Exclusive
                                                                                    : data::OpenMode::Shared);
            } else if (command == QLatin1String("close")) {
                db.close();
            } else if (command == QLatin1String("exec")) {
                db.execute(rest);
            } else if (command == QLatin1String("scalar")) {
                answer += QLatin1Char(' ') + db.scalar(rest).toString();
            } else if (command == QLatin1String("begin")) {
                db.beginTrans();
            } else if (command == QLatin1String("commit")) {
                db.commitTrans();
            } else if (command == QLatin1String("rollback")) {
                db.rollback();
            } else if (command == QLatin1String("timeout")) {
                db.setBusyTimeout(rest.toInt());
            } else if (command == QLatin1String("compact")) {
                const QString how = rest.section(QLatin1Char(' '), 1);
                if (how == QLatin1String("crash-after-copy"))
                    data::detail::fileStepHook = crashAfterCopy;
                else if (how == QLatin1String("crash-before-rename"))
                    data::detail::fileStepHook = crashBeforeRename;
                data::Database::compact(rest.section(QLatin1Char(' '), 0, 0));
            } else if (command == QLatin1String("quit")) {
                out << "ok" << Qt::endl;
                break;
            } else {
                answer = QStringLiteral("err 0");
            }
            out << answer << Qt::endl;
        } catch (const data::Error& e) {
            out << "err " << e.number() << Qt::endl;
        }
    }
    return 0;
}
