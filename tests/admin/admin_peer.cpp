// A workstation that is killed in the middle of a restore or a compaction,
// for the crash tests:
//
//   quelvo_admin_peer restore <data folder> <backup folder> <n>
//   quelvo_admin_peer compact <data folder> <n>
//   quelvo_admin_peer backup <data folder> <destination> <n>
//   quelvo_admin_peer backup-limit <data folder> <destination> <bytes>
//
// Killed (SIGKILL) at its n-th step: the restore counts each file copied
// or put in place, then the check before the database file's rename; the
// compaction counts "copied" and "checked"; the backup counts each chunk of
// the database copy, the copy written ("copied"), each file copied, the
// mark of the renames and each rename. With n beyond the last step it runs
// to the end and exits with 0. "backup-limit" runs a backup in which no
// file may grow beyond <bytes> (a write past it fails as on a full disk)
// and exits with 1 and the error's number when the backup fails.

#include "admin/copia_dados.h"
#include "db/schema_check.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file/file_ops.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

int passoFatal = 0;
int passos = 0;

void conta()
{
    if (++passos == passoFatal)
        std::raise(SIGKILL);
}

void contaPasso(const char*)
{
    conta();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.value(1) == QLatin1String("restore") && a.size() == 5) {
            passoFatal = a.value(4).toInt();
            data::detail::fileStepHook = contaPasso;
            data::Database exclusivo = data::Database::open(db::databasePath(a.value(2)), data::OpenMode::Exclusive);
            admin::restauraBackup(a.value(2), a.value(3), conta);
        } else if (a.value(1) == QLatin1String("backup") && a.size() == 5) {
            passoFatal = a.value(4).toInt();
            data::detail::fileStepHook = contaPasso;
            data::Database exclusivo = data::Database::open(db::databasePath(a.value(2)), data::OpenMode::Exclusive);
            admin::copiaBackup(a.value(2), a.value(3), conta);
        } else if ((a.value(1) == QLatin1String("backup-limit") || a.value(1) == QLatin1String("restore-limit"))
                   && a.size() == 5) {
            data::Database exclusivo = data::Database::open(db::databasePath(a.value(2)), data::OpenMode::Exclusive);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limite = a.value(4).toULongLong();
            const rlimit r{limite, limite};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                return 2;
            if (a.value(1) == QLatin1String("backup-limit"))
                admin::copiaBackup(a.value(2), a.value(3));
            else
                admin::restauraBackup(a.value(2), a.value(3));
        } else if (a.value(1) == QLatin1String("compact") && a.size() == 4) {
            passoFatal = a.value(3).toInt();
            data::detail::fileStepHook = contaPasso;
            data::repairDatabase(db::databasePath(a.value(2)));
        } else {
            return 2;
        }
    } catch (const data::Error& e) {
        std::fprintf(stderr, "%d\n", e.number());
        if (a.value(1) == QLatin1String("restore-limit"))
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
