// Compaction and repair of a database file. Both work into a copy beside
// the file, check the copy, and only then put it in place of the original
// with one rename, while the file is held alone.

#include "platform/data/collation.h"
#include "platform/core/file_error.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file/file_ops.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/file/file_check.h"
#include "platform/data/file/salvage.h"
#include "platform/data/engine_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

using detail::Access;

// A plain SQLite handle for the copy, closed on scope exit.
struct RawDb {
    sqlite3* db = nullptr;
    ~RawDb() { close(); }
    void close()
    {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
    bool open(const QString& path, int flags)
    {
        // A link at the copy's name is refused, never written through.
        const QByteArray f = QFile::encodeName(path);
        if (sqlite3_open_v2(f.constData(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            return false;
        sqlite3_extended_result_codes(db, 1);
        detail::registerTextFunctions(db);
        return true;
    }
    bool exec(const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
    // Runs `sql` on the copy; a failure is a failure to write the copy.
    void mustExec(const QByteArray& sql)
    {
        if (!exec(sql))
            raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia: %1").arg(errorText()));
    }
};

// Rows of every table of a file, by table name.
using TableRows = std::map<QByteArray, qint64>;

QByteArray quoted(const QByteArray& name) { return '"' + QByteArray(name).replace("\"", "\"\"") + '"'; }

// Counts the rows of every table; false when the file cannot be read.
bool countRows(sqlite3* db, TableRows& out)
{
    out.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'",
                           -1, &st, nullptr)
        != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.emplace(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return false;
    for (auto& [name, rows] : out) {
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + quoted(name)).constData(), -1, &st, nullptr) != SQLITE_OK)
            return false;
        rc = sqlite3_step(st);
        rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            return false;
    }
    return true;
}

void step(const char* name)
{
    if (detail::fileStepHook)
        detail::fileStepHook(name);
}

// The copy must be a sound database of ours, holding every table it should
// with the rows it should, before it may replace anything.
bool copyIsSound(const QString& path, const TableRows& expected)
{
    // The whole-file check (the engine's own full check, or ours that
    // passes no file it fails, spread over the processors), then the rows
    // of every table counted.
    if (!checkDatabaseFile(path).sound())
        return false;
    RawDb copy;
    TableRows found;
    return copy.open(path, SQLITE_OPEN_READONLY) && countRows(copy.db, found) && found == expected;
}

// The copy of the file, made new at the name `copyPath` (whatever held it
// removed first as it is, with a journal of it): the file's own folder,
// held by its connection, when the copy lies beside it; else the folder of
// `copyPath`, opened once by its path. Everything done to the copy is done
// to the file made here, through its descriptor.
std::unique_ptr<detail::PinnedFile> makeCopy(detail::Connection& conn, const QString& copyPath)
{
    const QFileInfo info(copyPath);
    const QString folderPath = info.absolutePath();
    const core::HeldFolder folder = folderPath == QFileInfo(conn.path()).absolutePath()
                                        ? conn.folder()
                                        : core::HeldFolder::open(folderPath);
    const QString name = info.fileName();
    if (!folder.isOpen() || !folder.remove(name + QStringLiteral("-journal")))
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(copyPath));
    auto copy = std::make_unique<detail::PinnedFile>(folder, name, detail::PinnedFile::Pin::MadeNew);
    if (!copy->isOpen())
        raise(err::DiskError, QStringLiteral("não foi possível criar a cópia %1: a cópia %2")
                                  .arg(copyPath, core::systemCause(copy->error())));
    return copy;
}

void removeCopy(std::unique_ptr<detail::PinnedFile>& copy)
{
    const core::HeldFolder folder = copy->folder();
    const QString name = copy->name();
    copy.reset();
    folder.remove(name);
    folder.remove(name + QStringLiteral("-journal"));
}

void finish(detail::Connection& conn, std::unique_ptr<detail::PinnedFile>& copy, const TableRows& expected)
{
    if (!copyIsSound(copy->path(), expected)) {
        removeCopy(copy);
        raise(err::DiskError, QStringLiteral("a cópia não passou na verificação; o arquivo original foi mantido"));
    }
    copy->sync();
    step("checked");
    try {
        conn.replaceFileWith(*copy);
    } catch (...) {
        // A copy that never took the file's place goes; one that did is the
        // file now.
        if (copy->isOpen())
            removeCopy(copy);
        throw;
    }
}

// The connection a handle stands on: the process keeps one per file, so the
// handle's own is found again by the file's path.
std::shared_ptr<detail::Connection> connectionOf(const Database& db)
{
    return detail::Connection::acquire(db.path());
}

QString copyPathFor(const QString& path, const QString& copyPath)
{
    return copyPath.isEmpty() ? defaultCopyPath(path) : copyPath;
}

// Has the engine read a file cut short, or whose header counts more pages
// than it holds, as far as it goes (its reading for a writable schema),
// while it stands; the handle reads as before once it goes.
class ReadAsFarAsItGoes {
public:
    explicit ReadAsFarAsItGoes(sqlite3* db) : db_(db) { sqlite3_exec(db_, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr); }
    ~ReadAsFarAsItGoes() { sqlite3_exec(db_, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr); }
    ReadAsFarAsItGoes(const ReadAsFarAsItGoes&) = delete;
    ReadAsFarAsItGoes& operator=(const ReadAsFarAsItGoes&) = delete;

private:
    sqlite3* db_;
};

// The backup folder of the data folder `folder`, made when missing.
core::HeldFolder backupFolder(const core::HeldFolder& folder)
{
    return core::HeldFolder::forWriting(folder.filePath(QStringLiteral("backup")));
}

// A dated name in `backup` that nothing holds yet for the damaged file
// `fileName` ("DRAVIK.MDB" → "DRAVIK-danificado-<time>.MDB").
QString damagedName(const core::HeldFolder& backup, const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name;
    for (int n = 1; backup.isOpen(); ++n) {
        name = info.completeBaseName() + QStringLiteral("-danificado-") + stamp
               + (n > 1 ? QStringLiteral("-%1").arg(n) : QString())
               + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
        if (backup.kind(name) == core::HeldFolder::Kind::Nothing)
            break;
    }
    return name;
}

[[noreturn]] void cannotKeepDamaged(const QString& why)
{
    raise(err::DiskError, QStringLiteral("não foi possível guardar o arquivo danificado na pasta backup, e ele ficou "
                                         "como estava: %1").arg(why));
}

// Keeps the damaged file at `enginePath`, open on `conn`, as it is, in the
// data folder's backup folder; answers its path. Its bytes are read
// through the engine's own file system, which keeps the engine's locks on
// the file. Throws when it cannot: nothing is repaired then.
QString keepDamaged(detail::Connection& conn, const QByteArray& enginePath)
{
    const core::HeldFolder backup = backupFolder(conn.folder());
    const QString name = damagedName(backup, QFileInfo(conn.path()).fileName());
    const auto fail = [](const QString& why) { cannotKeepDamaged(why); };
    QFile out;
    if (!backup.isOpen() || !backup.openNew(out, name))
        fail(QStringLiteral("a cópia ") + core::systemCause(errno));
    detail::EngineFile in(enginePath);
    sqlite3_int64 size = 0;
    bool copied = in.isOpen() && in.fileSize(size);
    std::vector<char> bytes(detail::kBufferBytes);
    for (sqlite3_int64 at = 0; copied && at < size;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(bytes.size()), size - at));
        copied = in.readAt(bytes.data(), n, at) && out.write(bytes.data(), n) == n;
        at += n;
    }
    copied = copied && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!copied || !backup.sync()) {
        backup.remove(name);
        fail(QStringLiteral("a cópia não pôde ser gravada"));
    }
    return QDir::toNativeSeparators(backup.filePath(name));
}

} // namespace

QString keepDamagedFile(const QString& path)
{
    const QFileInfo info(path);
    const core::HeldFolder folder = core::HeldFolder::forOpening(info.absolutePath());
    const core::HeldFolder backup = folder.isOpen() ? backupFolder(folder) : core::HeldFolder();
    const QString name = damagedName(backup, info.fileName());
    if (!backup.isOpen() || !folder.copyFile(info.fileName(), backup, name))
        cannotKeepDamaged(QStringLiteral("a cópia ") + core::systemCause(errno));
    return QDir::toNativeSeparators(backup.filePath(name));
}

QString keptDamagedText(const RepairReport& report)
{
    return report.keptDamaged.isEmpty()
               ? QString()
               : QStringLiteral("O arquivo danificado foi guardado como está em %1.").arg(report.keptDamaged);
}

QString defaultCopyPath(const QString& path)
{
    const QFileInfo info(path);
    QString name = info.completeBaseName() + QStringLiteral("BACK");
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return QDir(info.absolutePath()).filePath(name);
}

QString lostRowsText(const RepairReport& report)
{
    QStringList lines;
    for (const RepairReport::Loss& loss : report.losses) {
        // The layer's own tables are no business of the clerk's.
        if (loss.table.contains(QLatin1Char('$')))
            continue;
        const QString rows = loss.rows == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(loss.rows);
        if (!loss.uncounted)
            lines << QStringLiteral("%1: %2").arg(loss.table, rows);
        else if (loss.rows > 0)
            lines << QStringLiteral("%1: %2 ou mais").arg(loss.table, rows);
        else
            // Its rows found on every page; whether others were lost cannot be told.
            lines << QStringLiteral("%1: perda que não se pôde contar (%2 mantidas)")
                         .arg(loss.table, loss.kept == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(loss.kept));
    }
    if (!report.notCurrent.empty() && !lines.isEmpty()) {
        lines << QString()
              << QStringLiteral("Estas linhas, apagadas antes do dano, estavam em páginas livres e foram deixadas de fora:");
        for (const RepairReport::NotCurrent& n : report.notCurrent)
            lines << QStringLiteral("%1: %2").arg(n.table, n.rows == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(n.rows));
    }
    if (!report.setApart.empty()) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("Estas linhas foram lidas inteiras, mas não se pôde saber de qual tabela são; foram "
                                "guardadas à parte, cada grupo numa tabela própria:");
        for (const RepairReport::SetApart& a : report.setApart)
            lines << QStringLiteral("%1: %2, de %3").arg(a.table, a.rows == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(a.rows),
                                                      a.couldBe.join(QStringLiteral(" ou ")));
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool isOurDatabase(const QString& path)
{
    return QFileInfo(path).isFile() && detail::hasOurHeader(path);
}

void compactDatabase(const QString& path, const QString& copyPath)
{
    Database db = Database::open(path, OpenMode::Exclusive);
    const auto held = connectionOf(db);
    auto& conn = *held;
    if (db.transactionDepth() > 0)
        raise(err::InvalidOperation, QStringLiteral("compactação dentro de uma transação"));
    TableRows expected;
    if (!countRows(conn.handle(), expected))
        raise(err::DatabaseDamaged, conn.path());
    auto copy = makeCopy(conn, copyPathFor(conn.path(), copyPath));
    try {
        detail::Stmt st = conn.prepare(QByteArrayLiteral("VACUUM INTO ?"), Access::Schema);
        st.bind(1, Value(copy->path()));
        st.run();
    } catch (...) {
        removeCopy(copy);
        throw;
    }
    step("copied");
    finish(conn, copy, expected);
}

bool ourDamagedFile(const QString& path, const QString& modelPath)
{
    constexpr qint64 kPage = 4096;   // the page size this layer gives its files
    const QFileInfo info(path);
    const core::HeldFolder folder = core::HeldFolder::forOpening(info.absolutePath());
    if (modelPath.isEmpty() || !folder.isOpen())
        return false;
    const core::HeldFolder::Entry entry = folder.entry(info.fileName());
    if (entry.kind != core::HeldFolder::Kind::File || entry.names != 1)
        return false;
    const int fd = folder.openSole(info.fileName(), O_RDONLY);
    if (fd < 0)
        return false;
    const struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat st {};
    char head[16] = {};
    if (::fstat(fd, &st) != 0 || st.st_size < 2 * kPage || st.st_size % kPage != 0
        || ::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || std::memcmp(head, "SQLite format 3", 16) == 0)
        return false;
    Database model = Database::open(modelPath);
    const auto conn = connectionOf(model);
    std::vector<QByteArray> tables;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(conn->handle(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                           "AND substr(name, 1, 7) <> 'sqlite_'", -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    return detail::holdsRowsOf(fd, conn->handle(), tables);
}

namespace {

// The tables of a file as its list of objects holds them, then its
// indexes and triggers; false when the list cannot be read.
struct StoredSchema {
    struct Table {
        QByteArray name, sql;
        quint32 root;
    };
    std::vector<Table> tables;
    std::vector<std::pair<QByteArray, QByteArray>> others;   // indexes and triggers: name, sql

    bool read(sqlite3* db)
    {
        tables.clear();
        others.clear();
        // Indexes before triggers: a trigger of an index that cannot be
        // made again is left out with it.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, name, sql, rootpage FROM sqlite_master "
                                   "WHERE sql IS NOT NULL ORDER BY type = 'trigger', rowid", -1, &st, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QByteArray type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const QByteArray sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            if (name.startsWith("sqlite_"))
                continue;
            if (type == "table")
                tables.push_back({name, sql, quint32(sqlite3_column_int64(st, 3))});
            else
                others.emplace_back(name, sql);
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }
};

} // namespace

RepairReport repairDatabase(const QString& path, const QString& copyPath, const QString& modelPath)
{
    // A file of ours whose header is damaged is taken for the repair alone.
    std::optional<detail::FirstPageDamaged> firstPageDamaged;
    if (!modelPath.isEmpty() && !detail::hasOurHeader(path) && ourDamagedFile(path, modelPath))
        firstPageDamaged.emplace(path);
    // Exclusive use is kept from the check to the end: compaction takes it
    // once more through this same connection.
    Database db = Database::open(path, OpenMode::Exclusive);
    if (db.transactionDepth() > 0)
        raise(err::InvalidOperation, QStringLiteral("reparo dentro de uma transação"));
    if (db.checkIntegrity()) {
        compactDatabase(path, copyPath);
        return {};
    }
    const auto held = connectionOf(db);
    auto& conn = *held;
    const QByteArray enginePath = QFile::encodeName(conn.path());
    RepairReport report;
    auto reading = std::make_unique<ReadAsFarAsItGoes>(conn.handle());

    // The schema as stored; where the file's list of objects cannot be
    // read, the model's, every table's rows then looked for on every page.
    StoredSchema schema;
    bool fromModel = false;
    if (!schema.read(conn.handle()) || schema.tables.empty()) {
        if (modelPath.isEmpty())
            raise(err::DatabaseDamaged, conn.path());
        Database model = Database::open(modelPath);
        if (!schema.read(connectionOf(model)->handle()))
            raise(err::DatabaseDamaged, conn.path());
        for (StoredSchema::Table& t : schema.tables)
            t.root = 0;
        fromModel = true;
    }
    const auto& tables = schema.tables;
    const auto& others = schema.others;

    // Every step on the copy is checked: a copy that could not be written
    // whole is thrown away and the original stays.
    TableRows saved;
    auto copy = makeCopy(conn, copyPathFor(conn.path(), copyPath));
    {
        RawDb target;
        try {
            if (!target.open(copy->path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
                raise(err::DiskError, QStringLiteral("não foi possível criar a cópia: %1").arg(target.errorText()));
            target.mustExec("PRAGMA synchronous=OFF; PRAGMA application_id="
                            + QByteArray::number(detail::kApplicationId) + ";");
            target.mustExec("BEGIN");
            std::vector<detail::TableToSalvage> salvaged;
            for (const StoredSchema::Table& t : tables) {
                target.mustExec(t.sql);
                salvaged.push_back({t.name, t.root});
            }
            const detail::HeapKept heap;
            std::vector<detail::RowsSetApart> apart;
            const std::vector<detail::SalvagedTable> copied =
                detail::salvageTables(conn.handle(), target.db, salvaged, enginePath, &apart);
            for (const detail::RowsSetApart& a : apart) {
                RepairReport::SetApart r{QString::fromUtf8(a.table), {}, a.rows};
                for (const QByteArray& t : a.couldBe)
                    r.couldBe << QString::fromUtf8(t);
                saved[a.table] = a.rows;
                if (a.rows > 0)
                    report.setApart.push_back(r);
            }
            qint64 found = 0;
            for (size_t k = 0; k < tables.size(); ++k) {
                found += copied[k].saved;
                saved[tables[k].name] = copied[k].saved;
                if (copied[k].notCurrent > 0)
                    report.notCurrent.push_back({QString::fromUtf8(tables[k].name), copied[k].notCurrent});
                if (copied[k].lost > 0 || copied[k].uncounted)
                    report.losses.push_back(
                        {QString::fromUtf8(tables[k].name), copied[k].lost, copied[k].uncounted, copied[k].saved});
            }
            // Nothing of a file whose list of objects is lost: it cannot
            // be told from an empty file, and is no repair.
            if (fromModel && found == 0)
                raise(err::DatabaseDamaged, conn.path());
            // The file is kept as it is before anything is put in its place
            // (one of which nothing can be read is left as it is).
            report.keptDamaged = keepDamaged(conn, enginePath);
            for (const auto& [name, sql] : others) {
                // The triggers of an index that could not be made go with
                // it, so that making the index again makes them too.
                const QString stored = QString::fromUtf8(name);
                if (std::any_of(report.notRebuilt.begin(), report.notRebuilt.end(),
                                [&](const QString& index) { return stored.startsWith(index + QLatin1Char('$')); }))
                    continue;
                if (target.exec(sql))
                    continue;
                // A unique index that the salvaged rows break is reported;
                // any other failure is the copy's.
                if ((sqlite3_extended_errcode(target.db) & 0xFF) != SQLITE_CONSTRAINT)
                    raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia: %1").arg(target.errorText()));
                report.notRebuilt << QString::fromUtf8(name);
            }
            target.mustExec("COMMIT");
        } catch (...) {
            target.close();
            removeCopy(copy);
            throw;
        }
    }
    reading.reset();
    step("copied");
    finish(conn, copy, saved);
    return report;
}

} // namespace data
