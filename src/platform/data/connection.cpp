#include "platform/data/connection.h"

#include "platform/core/file_error.h"
#include "platform/data/atomic.h"
#include "platform/data/cell.h"
#include "platform/data/collation.h"
#include "platform/data/error.h"
#include "platform/data/file_lock.h"
#include "platform/data/engine_files.h"
#include "platform/data/freed_rowids.h"
#include "platform/data/shop_files.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace data::detail {

namespace {

constexpr size_t kCacheLimit = 96;

// SQLite's own page cache, in KiB (its default).
constexpr int kSqlitePageCacheKiB = 2000;

// Sets the page cache of the file's pages (and so the runs of a sort
// that starts then) to `kib` KiB.
QByteArray pageCacheStatement(int kib)
{
    return "PRAGMA main.cache_size=-" + QByteArray::number(kib);
}

QMap<QString, std::weak_ptr<Connection>>& registry()
{
    static QMap<QString, std::weak_ptr<Connection>> r;
    return r;
}

int lockNumber(Access access)
{
    switch (access) {
    case Access::Read:
    case Access::Private: return err::LockedRead;
    case Access::Write: return err::LockedWrite;
    case Access::Schema: return err::LockedTable;
    }
    return err::LockedWrite;
}

} // namespace

// ---------------------------------------------------------------- names

QString nameKey(const QString& name)
{
    // Most names are plain ASCII, whose case folding is A-Z to a-z: those
    // are folded here, already folded ones given back as they are.
    const auto* text = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype size = name.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80)
            return name.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            break;
    }
    if (i == size)
        return name;
    QString folded(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype j = 0; j < size; ++j) {
        const char16_t c = text[j];
        if (c >= 0x80)
            return name.toCaseFolded();
        out[j] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    return folded;
}

QString quoteName(const QString& name)
{
    QString q;
    q.reserve(name.size() + 2);
    q += QLatin1Char('"');
    if (name.contains(QLatin1Char('"'))) {
        QString inner = name;
        q += inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    } else {
        q += name;
    }
    q += QLatin1Char('"');
    return q;
}

// ---------------------------------------------------------------- Stmt

Stmt::Stmt(Connection* conn, sqlite3_stmt* stmt, bool cached, Access access, bool changesSchema)
    : conn_(conn), stmt_(stmt), cached_(cached), access_(access), changesSchema_(changesSchema)
{
}

Stmt::Stmt(Stmt&& o) noexcept
    : conn_(o.conn_), stmt_(o.stmt_), cached_(o.cached_), access_(o.access_), turn_(o.turn_),
      changesSchema_(o.changesSchema_)
{
    o.stmt_ = nullptr;
    o.turn_ = false;
}

Stmt::~Stmt()
{
    endTurn();
    if (!stmt_)
        return;
    if (cached_) {
        conn_->giveBack(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Stmt::bind(int index, const Value& v)
{
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case Value::Kind::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Value::Kind::Bool: rc = sqlite3_bind_int(stmt_, index, v.toBool() ? -1 : 0); break;
    case Value::Kind::Int: rc = sqlite3_bind_int64(stmt_, index, v.toInt()); break;
    case Value::Kind::Double:
        // SQLite would store NaN as Null and keep infinities: neither is a number a field holds.
        if (std::isnan(v.toDouble()))
            raise(err::ConversionError, QStringLiteral("parâmetro %1 não é um número").arg(index));
        if (std::isinf(v.toDouble()))
            raise(err::NumericOverflow, QStringLiteral("parâmetro %1").arg(index));
        rc = sqlite3_bind_double(stmt_, index, v.toDouble());
        break;
    case Value::Kind::Text: {
        const QByteArray u = v.toString().toUtf8();
        rc = sqlite3_bind_text(stmt_, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Kind::Date: {
        const QByteArray u = dateTimeToStorage(v.toDateTime()).toUtf8();
        rc = sqlite3_bind_text(stmt_, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc == SQLITE_RANGE)
        raise(err::Reserved, QStringLiteral("parâmetro %1 a mais na instrução").arg(index));
    if (rc != SQLITE_OK)
        conn_->fail(rc, access_);
}

void Stmt::bindAll(const Values& values, int first)
{
    const int expected = sqlite3_bind_parameter_count(stmt_) - (first - 1);
    if (int(values.size()) != expected)
        raise(err::Reserved, QStringLiteral("a instrução espera %1 parâmetros, recebeu %2")
                                 .arg(expected).arg(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        bind(first + int(i), values[i]);
}

void Stmt::endTurn()
{
    if (turn_) {
        turn_ = false;
        conn_->releaseTurn();
    }
}

bool Stmt::step()
{
    conn_->stopIfShut();
    if (!turn_ && access_ != Access::Private && conn_->depth() == 0 && !sqlite3_stmt_busy(stmt_)
        && !sqlite3_stmt_readonly(stmt_)) {
        conn_->takeTurn();
        turn_ = true;
        conn_->checkTurn();   // a refusal's turn goes with the statement
    }
    if (changesSchema_)
        conn_->forgetTurnSchema();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    endTurn();
    if (rc == SQLITE_DONE)
        return false;
    const QByteArray message = sqlite3_errmsg(conn_->handle());
    const int code = sqlite3_extended_errcode(conn_->handle());
    sqlite3_reset(stmt_);
    conn_->fail(code ? code : rc, access_, message.constData());
}

void Stmt::run()
{
    while (step()) {
    }
}

int Stmt::columnCount() const { return sqlite3_column_count(stmt_); }

QString Stmt::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

QByteArray Stmt::declType(int i) const
{
    const char* d = sqlite3_column_decltype(stmt_, i);
    return d ? QByteArray(d) : QByteArray();
}

qint64 Stmt::columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }

Value Stmt::column(int i, std::optional<FieldType> type) const { return columnValue(stmt_, i, type); }

Value columnValue(sqlite3_stmt* stmt, int i, std::optional<FieldType> type)
{
    Value v;
    readColumn(v, stmt, i, type);
    return v;
}

void readColumn(Value& out, sqlite3_stmt* stmt, int i, std::optional<FieldType> type)
{
    readCell(out, StatementCell(stmt, i), type);
}

// ---------------------------------------------------------------- Connection

namespace {

// Whether the file open at `fd` (closed here) begins with the header of one
// of our databases. Plain reads only: SQLite would replay a journal or
// checkpoint a write-ahead log beside the file before it could be asked
// anything.
bool readsOurHeader(int fd)
{
    if (fd < 0)
        return false;
    unsigned char header[100];
    ssize_t got = 0;
    while (got < ssize_t(sizeof header)) {
        const ssize_t n = ::pread(fd, header + got, sizeof header - size_t(got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got < ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return false;
    const quint32 id = (quint32(header[68]) << 24) | (quint32(header[69]) << 16) | (quint32(header[70]) << 8)
                       | quint32(header[71]);
    return id == quint32(kApplicationId);
}

} // namespace

namespace {

QString& damagedFirstPageOf()
{
    static QString path;
    return path;
}

} // namespace

FirstPageDamaged::FirstPageDamaged(const QString& path)
{
    const QFileInfo info(path);
    damagedFirstPageOf() = core::HeldFolder::forOpening(info.absolutePath()).filePath(info.fileName());
}

FirstPageDamaged::~FirstPageDamaged() { damagedFirstPageOf().clear(); }

bool hasOurHeader(const QString& path)
{
    return readsOurHeader(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
}

namespace {

// Raises for the entry `entry` of the database file at `path` when it is a
// link of either kind.
void refuseLinked(const core::HeldFolder::Entry& entry, const QString& path)
{
    // The file itself is never a link: each workstation would resolve it
    // in its own file system (the folders leading to it may be links).
    if (entry.kind == core::HeldFolder::Kind::Link)
        raise(err::CannotOpen, QStringLiteral("%1 é um link para outro lugar: por segurança, o sistema não o abre").arg(path));
    // Nor a second name of a file (a hard link): what the engine writes
    // would change whatever file that is, perhaps another user's.
    if (entry.kind == core::HeldFolder::Kind::File && entry.names != 1)
        detail::raiseSecondName(path);
}

} // namespace

void refuseLink(const core::HeldFolder& folder, const QString& name, const QString& path)
{
    refuseLinked(folder.entry(name), path);
}

// The engine opens the journal with O_NOFOLLOW and refuses a file with a
// second name (engine_files.h), so a link at its name (which the engine
// never makes) would stop every change to the file: a symbolic link
// goes as a link, a hard link as this name of the file it leads to, which
// keeps every byte.
void removeLinkedJournals(const core::HeldFolder& folder, const QString& name)
{
    const QString journal = name + QStringLiteral("-journal");
    const core::HeldFolder::Entry entry = folder.entry(journal);
    if (entry.kind == core::HeldFolder::Kind::Link || (entry.kind == core::HeldFolder::Kind::File && entry.names != 1))
        folder.remove(journal);
}

std::shared_ptr<Connection> Connection::acquire(const QString& path)
{
    // The file's folder is held first, and the file looked at through it
    // from then on: a path that names now another folder than the data
    // folder held is refused, and no name of the folder is looked up again.
    const QFileInfo info(path);
    const core::HeldFolder folder = core::HeldFolder::forOpening(info.absolutePath());
    if (!folder.isOpen()) {
        if (errno == ENOENT || errno == ENOTDIR)
            raise(err::FileNotFound, path);
        raise(err::CannotOpen, QStringLiteral("não foi possível abrir a pasta de %1: a pasta %2")
                                   .arg(path, core::systemCause(errno)));
    }
    const QString name = info.fileName();
    const core::HeldFolder::Entry entry = folder.entry(name);
    refuseLinked(entry, path);
    if (entry.kind != core::HeldFolder::Kind::File)
        raise(err::FileNotFound, path);
    const QString canonical = folder.filePath(name);
    // One whose gate has shut is left to its handles: opening the file anew
    // makes a connection of its own.
    if (auto existing = registry().value(canonical).lock(); existing && !existing->lease_.shut())
        return existing;
    // A file that is not ours is refused before anything is made beside it
    // or SQLite looks at it (and so before it could change it), unless the
    // repair has judged it ours with its first page damaged.
    const bool firstPageDamaged = !readsOurHeader(folder.openSole(name, O_RDONLY));
    if (firstPageDamaged && damagedFirstPageOf() != canonical)
        raise(err::UnrecognizedFormat, canonical);

    std::shared_ptr<Connection> conn(new Connection());
    conn->name_ = name;
    conn->engineFolder_ = std::make_unique<EngineFolder>(folder);
    conn->path_ = canonical;
    conn->firstPageDamaged_ = firstPageDamaged;
    removeLinkedJournals(folder, conn->name_);

    // While another workstation uses the file alone, opening waits for it,
    // as any statement waits for a lock.
    conn->busyTimeout_ = int(lockPatience().count());
    conn->lease_.enter(folder, conn->name_, lockPatience());

    conn->openHandle();

    // Refuse files that are not ours before touching anything.
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(conn->db_, "PRAGMA application_id", -1, &st, nullptr);
        int appId = 0;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                appId = sqlite3_column_int(st, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_NOTADB && !conn->firstPageDamaged_)
            raise(err::UnrecognizedFormat, canonical);
        // A file of ours by its header (above) that the engine cannot read
        // (cut short, its first page damaged) is opened all the same, for
        // the repair to take it alone: every statement meets the damage.
        // (A share that does not lock between workstations is blamed
        // first, as for any read that finds damage.)
        if ((rc & 0xFF) == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
            conn->lease_.refuseUnseen();
        else if (rc != SQLITE_OK)
            conn->fail(rc, Access::Read);
        if (rc == SQLITE_OK && appId != kApplicationId && !conn->firstPageDamaged_)
            raise(err::UnrecognizedFormat, canonical);
    }
    try {
        conn->exec("PRAGMA journal_mode=DELETE", Access::Schema);
        conn->exec("PRAGMA foreign_keys=OFF", Access::Read);
        // 8 MiB of the file's pages kept (SQLite keeps 2 MiB): a walk read in
        // short statements meets again, in its next statement, the pages the
        // last one read, and a slice that sorts a run of ties reads them twice.
        conn->exec(pageCacheStatement(kPageCacheKiB).constData(), Access::Read);
        if (!conn->lease_.readOnly())
            trackKeylessTables(*conn);
    } catch (const Error& e) {
        if (e.number() != err::DatabaseDamaged)
            throw;
    }

    registry().insert(canonical, conn);
    return conn;
}

FileStepHook fileStepHook = nullptr;

void Connection::openHandle()
{
    const QByteArray file = QFile::encodeName(path_);
    int rc = SQLITE_OK;
    {
        // The shop's file is reached through its own file layer, behind the
        // lease's gate, and only so.
        const detail::OpeningThrough through(lease_.place());
        rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             detail::shopVfs());
    }
    if (rc != SQLITE_OK)
        fail(rc, Access::Read);
    if (!detail::isGated(db_))
        raise(err::CannotOpen, QStringLiteral("o arquivo %1 não ficou sob a guarda das estações: por segurança, nada "
                                              "é lido nem gravado nele")
                                   .arg(path_));
    openHeader();
    sqlite3_extended_result_codes(db_, 1);
    // The private copies a large result is read over lie in pages of 64 KiB
    // (SQLite's own are 4 KiB): a copy is written, read and dropped in a
    // sixteenth of the pages. The second statement leaves the size that a
    // compaction gives its copy of the file as the file's own (the first
    // sets it too).
    exec("PRAGMA temp.page_size=65536", Access::Private);
    exec("PRAGMA temp.page_size=0", Access::Private);
    sqlite3_busy_handler(db_, &Connection::busyWait, this);
    sqlite3_commit_hook(db_, &Connection::beforeCommit, this);
    sqlite3_rollback_hook(db_, &Connection::afterRollback, this);
    sqlite3_set_authorizer(db_, &Connection::authorize, this);
    registerTextFunctions(db_);
    // The record a REPLACE deletes fires the delete triggers, so that the
    // log of deletes sees it (freed_rowids.h).
    exec("PRAGMA recursive_triggers=ON", Access::Read);
    // A deleted row, and a page set free, are overwritten with zeros: no
    // row deleted lingers in the file for a repair to take for current.
    exec("PRAGMA secure_delete=ON", Access::Read);
}

namespace {

void fileStep(const char* name)
{
    if (fileStepHook)
        fileStepHook(name);
}

} // namespace

void Connection::closeFile()
{
    ++replacements_;
    releaseStatements();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    closeHeader();
}

void Connection::openReplacedFile()
{
    openHandle();
    exec("PRAGMA journal_mode=DELETE", Access::Schema);
    schemaChanged();
    // The new file is brought under the log of deletes as an opening does.
    if (!lease_.readOnly())
        trackKeylessTables(*this);
}

void Connection::replaceFileWith(PinnedFile& replacement, const QString& previous, const std::function<void()>& swapped)
{
    if (openReaders_ > 0)
        raise(err::FileInUse, QStringLiteral("uma leitura de linhas ainda está em curso em %1").arg(path_));
    // Closing the handle would end the transaction behind its caller's back.
    if (depth_ > 0)
        raise(err::InvalidOperation, QStringLiteral("substituição do arquivo dentro de uma transação"));
    lease_.checkBeforeReplace();
    const core::HeldFolder& from = replacement.folder();
    const core::HeldFolder& to = folder();
    // Only the file written and checked takes the file's place, never what
    // its name leads to by now: a link there would make the shop's database
    // whatever it points to on each workstation, a second name another
    // user's file.
    if (!replacement.isOpen() || !replacement.isAt(from, replacement.name()))
        raise(err::DiskError, QStringLiteral("a cópia %1 não é mais o arquivo gravado e verificado pelo sistema (foi "
                                             "trocada, ou tem outro nome); o arquivo original foi mantido")
                                  .arg(replacement.path()));
    // The file replaced is never lost: where the file system can, it and
    // the copy exchange their names in one step, and it stays under the
    // copy's name until the copy has proved itself in its place; elsewhere
    // it keeps a second name of its own (`previous`, or the file's name
    // with ".anterior") until then.
    const core::HeldFolder::Entry original = to.entry(name_);
    QString kept = replacement.name();
    closeFile();
    fileStep("placing");
    bool exchanged = from.exchange(replacement.name(), to, name_);
    if (!exchanged) {
        const int why = errno;
        bool placed = false;
        if (core::HeldFolder::cannotExchange(why)) {
            kept = previous.isEmpty() ? name_ + QStringLiteral(".anterior") : previous;
            placed = from.remove(kept) && to.link(name_, from, kept);
            if (placed && !from.rename(replacement.name(), to, name_)) {
                placed = false;
                from.remove(kept);
            }
        }
        if (!placed) {
            const int error = errno;
            openReplacedFile();
            raise(err::DiskError, QStringLiteral("não foi possível pôr a cópia %1 no lugar de %2: a cópia %3; o arquivo "
                                                 "original foi mantido")
                                      .arg(replacement.path(), path_, core::systemCause(error)));
        }
    }
    try {
        // What took the name is the file written, still of one name: a copy
        // whose name was swapped for another file just before is not.
        const bool ours = replacement.isAt(to, name_);
        if (!ours)
            raise(err::DiskError, QStringLiteral("a cópia %1 foi trocada no momento em que tomava o lugar de %2; o "
                                                 "arquivo original foi reposto")
                                      .arg(replacement.path(), path_));
        // The engine opens the file by its name from here on; no other
        // descriptor of it is left open to drop the engine's locks.
        replacement.release();
        // The file replaced takes the name the caller keeps it by: the
        // copy's own name is empty again, as after a plain rename.
        if (exchanged && !previous.isEmpty()) {
            if (!from.remove(previous) || !from.rename(kept, from, previous))
                raise(err::DiskError, QStringLiteral("não foi possível guardar %1 em %2: o arquivo %3")
                                          .arg(path_, from.filePath(previous), core::systemCause(errno)));
            kept = previous;
        }
        if (!previous.isEmpty())
            fileStep("swapped");
        if (!to.sync())
            raise(err::DiskError, QStringLiteral("não foi possível gravar a pasta de %1").arg(path_));
        openReplacedFile();
        // Opened for writing, and answering: a file the engine could open
        // only for reading would take no write.
        if (sqlite3_db_readonly(db_, "main") != 0)
            raise(err::CannotOpen, path_);
        exec("SELECT count(*) FROM sqlite_master", Access::Read);
        if (!previous.isEmpty())
            fileStep("opened");
        if (swapped)
            swapped();
    } catch (...) {
        // The previous file goes back in place, as it was, and is opened
        // again; the error that stopped the new one is the one raised.
        closeFile();
        const bool back = exchanged && kept == replacement.name() ? from.exchange(kept, to, name_)
                                                                  : from.rename(kept, to, name_);
        const core::HeldFolder::Entry now = to.entry(name_);
        if (!back || !to.sync() || now.device != original.device || now.inode != original.inode) {
            // Not back: nothing removes it where it is kept, and the
            // message says where.
            replacement.release();
            raise(err::DiskError, QStringLiteral("não foi possível repor %1, guardado em %2").arg(path_, from.filePath(kept)));
        }
        openReplacedFile();
        throw;
    }
    // The copy proved itself: the file it replaced goes.
    from.remove(kept);
}

void Connection::openHeader()
{
    closeHeader();
    // The descriptor stays open as long as the connection: closing another
    // descriptor of the file would drop SQLite's own locks on it.
    headerFd_ = ::openat(folder().descriptor(), QFile::encodeName(name_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    throughShare_ = detail::isShareFolder(headerFd_);
}

void Connection::closeHeader()
{
    versionReadAt_.reset();
    cachedCounter_.reset();
    shareTurn_.reset();
    if (headerFd_ >= 0)
        ::close(headerFd_);
    headerFd_ = -1;
}

Connection::SmallSortRuns::SmallSortRuns(Connection& conn) : conn_(&conn)
{
    sqlite3_exec(conn_->db_, pageCacheStatement(kSqlitePageCacheKiB).constData(), nullptr, nullptr, nullptr);
}

void Connection::SmallSortRuns::end()
{
    if (!conn_)
        return;
    sqlite3_exec(conn_->db_, pageCacheStatement(kPageCacheKiB).constData(), nullptr, nullptr, nullptr);
    conn_ = nullptr;
}

Connection::~Connection()
{
    releaseStatements();
    if (db_)
        sqlite3_close_v2(db_);
    closeHeader();
    auto it = registry().find(path_);
    if (it != registry().end() && it->expired())
        registry().erase(it);
}

void Connection::releaseStatements()
{
    for (auto& [sql, entry] : cache_)
        sqlite3_finalize(entry.stmt);
    cache_.clear();
    keyOf_.clear();
    lru_.clear();
}

void Connection::takeExclusive() { lease_.takeExclusive(); }

void Connection::releaseExclusive() { lease_.releaseExclusive(); }

void Connection::stopIfShut()
{
    if (!lease_.shut())
        return;
    if (!shut_) {
        shut_ = true;
        // A statement in use is finalized as it is given back.
        for (auto& [sql, entry] : cache_)
            if (!entry.inUse)
                sqlite3_finalize(entry.stmt);
        cache_.clear();
        keyOf_.clear();
        lru_.clear();
        // Whatever the engine would still do as it closes (a rollback) meets
        // the shut gate.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        closeHeader();
        if (depth_ > 0)
            lost_ = true;
    }
    lease_.refuseShut();
}

void Connection::takeTurn()
{
    stopIfShut();
    const bool reentered = lease_.takeTurn(std::chrono::milliseconds(busyTimeout_));
    if (throughShare_)
        readShareAfresh();
    if (!reentered)
        return;
    // The lock file was entered again at its name: the file this connection
    // reads may have been replaced meanwhile (by exclusive use that did not
    // see it); nothing is written to a file that is no longer the one there.
    struct stat held, there;
    if (headerFd_ >= 0 && ::fstat(headerFd_, &held) == 0
        && (::fstatat(folder().descriptor(), QFile::encodeName(name_).constData(), &there, 0) != 0 || held.st_dev != there.st_dev
            || held.st_ino != there.st_ino)) {
        lease_.releaseTurn();
        raise(err::CannotLock, QStringLiteral("o arquivo %1 foi substituído por outra estação enquanto estava aberto "
                                              "nesta: nada foi gravado; feche o sistema e abra de novo")
                                   .arg(path_));
    }
}

// A client of a share may keep pages of the file that another workstation
// has written since. Every commit increases the file's change counter
// (bytes 24-27): before a write, the page that holds it is read again from
// the share, and the rest the client keeps is let go only when the counter
// there is not the one those pages were last known to match. The pages of
// this workstation's own commits went through its client, so a share whose
// counter has not moved since its last write turn holds nothing the client
// does not: its pages are kept, and the engine reads them without asking
// the share again.
void Connection::readShareAfresh()
{
    shareTurn_.reset();
    static const off_t firstPage = off_t(::sysconf(_SC_PAGESIZE));
    (void)::posix_fadvise(headerFd_, 0, firstPage, POSIX_FADV_DONTNEED);
    unsigned char c[4] = {};
    const bool read = headerFd_ >= 0 && ::pread(headerFd_, c, sizeof c, 24) == ssize_t(sizeof c);
    const quint32 counter = (quint32(c[0]) << 24) | (quint32(c[1]) << 16) | (quint32(c[2]) << 8) | quint32(c[3]);
    if (!read || cachedCounter_ != counter)
        (void)::posix_fadvise(headerFd_, 0, 0, POSIX_FADV_DONTNEED);
    cachedCounter_.reset();
    (void)detail::takeWritten(db_);   // what was written before this turn is not its own
    if (read)
        shareTurn_ = ShareTurn{counter};
}

// At the end of a write turn through a share: the pages the turn wrote went
// through this workstation's client, and the counter it last wrote to the
// file is the share's; a turn that wrote nothing left the share's counter
// as it found it. A rollback, or a write that left the counter unknown,
// leaves the cache unknown: the next turn lets it all go.
void Connection::noteShareCache()
{
    const std::optional<ShareTurn> turn = std::exchange(shareTurn_, std::nullopt);
    const detail::Written written = detail::takeWritten(db_);
    if (!turn || turn->rolledBack)
        return;
    if (!written.any)
        cachedCounter_ = turn->counter;
    else if (written.counter)
        cachedCounter_ = written.counter;
}

int Connection::beforeCommit(void* self)
{
    // Non-zero turns the commit into a rollback.
    return static_cast<Connection*>(self)->lease_.commitAllowed() ? 0 : 1;
}

void Connection::afterRollback(void* self)
{
    auto* c = static_cast<Connection*>(self);
    if (c->shareTurn_)
        c->shareTurn_->rolledBack = true;
}

namespace {
std::function<void(Connection&)>& turnCheck()
{
    static std::function<void(Connection&)> check;
    return check;
}
} // namespace

void Connection::setTurnCheck(std::function<void(Connection&)> check) { turnCheck() = std::move(check); }

void Connection::checkTurn()
{
    // The check's own reads take no turn: it never runs inside itself.
    if (turnCheck())
        turnCheck()(*this);
}

void Connection::releaseTurn()
{
    noteShareCache();
    lease_.releaseTurn();
}

void Connection::setBusyTimeout(int ms) { busyTimeout_ = ms; }

int Connection::busyWait(void* self, int count)
{
    // Asks again soon (SQLite's own handler sleeps up to 100 ms between two
    // asks, long after the lock has gone), until the busy timeout has passed
    // since the first refusal. Most locks in the way are a commit or a short
    // read of another workstation, gone within a few milliseconds: every
    // tenth of a millisecond at first, so that a writer waiting for readers
    // to finish (and holding the others back meanwhile) or a reader waiting
    // for a commit loses little time after the lock goes; less often for a
    // lock held long.
    auto* c = static_cast<Connection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        c->busySince_ = now;
    if (now - c->busySince_ >= std::chrono::milliseconds(c->busyTimeout_))
        return 0;
    ::usleep(count < 20 ? 100 : count < 40 ? 250 : 1000);
    return 1;
}

Stmt Connection::prepare(const QString& sql, Access access)
{
    return prepare(sql.toUtf8(), access);
}

Stmt Connection::prepare(const QByteArray& sql, Access access)
{
    stopIfShut();
    if (lost_)
        raise(err::NoTransaction, QStringLiteral("a transação foi desfeita após um erro"));
    std::string key(sql.constData(), size_t(sql.size()));
    auto it = cache_.find(key);
    if (it != cache_.end() && !it->second.inUse) {
        it->second.inUse = true;
        return Stmt(this, it->second.stmt, true, access, it->second.changesSchema);
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    preparedSchemaChange_ = false;
    const int rc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    const bool changesSchema = std::exchange(preparedSchemaChange_, false);
    if (rc != SQLITE_OK)
        fail(rc, access);
    if (!stmt)
        raise(err::Reserved, QStringLiteral("instrução vazia"));
    // Only blanks, semicolons and comments may follow the statement.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        sqlite3_prepare_v2(db_, tail, -1, &next, nullptr);
        if (next) {
            sqlite3_finalize(next);
            sqlite3_finalize(stmt);
            raise(err::Reserved, QStringLiteral("uma instrução por vez"));
        }
    }
    if (it != cache_.end())   // the cached one is busy: this one stays private
        return Stmt(this, stmt, false, access, changesSchema);
    if (cache_.size() >= kCacheLimit) {
        // Drop the least recently added statement that is not in use.
        for (auto l = lru_.begin(); l != lru_.end(); ++l) {
            auto victim = cache_.find(*l);
            if (victim != cache_.end() && !victim->second.inUse) {
                keyOf_.erase(victim->second.stmt);
                sqlite3_finalize(victim->second.stmt);
                cache_.erase(victim);
                lru_.erase(l);
                break;
            }
        }
    }
    cache_.emplace(key, CacheEntry{stmt, true, changesSchema});
    keyOf_.emplace(stmt, key);
    lru_.push_back(std::move(key));
    return Stmt(this, stmt, true, access, changesSchema);
}

void Connection::giveBack(sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Found by the statement itself: its text as SQLite keeps it may differ
    // from the text it was prepared from.
    const auto key = keyOf_.find(stmt);
    if (key != keyOf_.end())
        cache_.at(key->second).inUse = false;
    else
        sqlite3_finalize(stmt);
}

qint64 Connection::dataVersion()
{
    if (headerFd_ >= 0) {
        // The file change counter (bytes 24-27 of the file, big-endian),
        // which every commit to the file increases, read with one plain read
        // (no mapping: a file cut short under it must not kill the process).
        // A header that cannot be read says "changed": the rows are then read
        // again, and SQLite reports what is wrong with the file.
        const auto now = std::chrono::steady_clock::now();
        if (versionReadAt_ && now - *versionReadAt_ < kVersionFresh)
            return version_;
        unsigned char c[4];
        if (::pread(headerFd_, c, sizeof c, 24) != ssize_t(sizeof c)) {
            versionReadAt_.reset();
            return -2 - qint64(++unreadableHeader_);
        }
        version_ = qint64((quint32(c[0]) << 24) | (quint32(c[1]) << 16) | (quint32(c[2]) << 8) | quint32(c[3]));
        versionReadAt_ = now;
        return version_;
    }
    Stmt st = prepare(QByteArrayLiteral("PRAGMA data_version"), Access::Read);
    st.step();
    return st.columnInt(0);
}

std::optional<Connection::FileMark> Connection::fileMark(bool fresh)
{
    if (depth_ > 0)
        return std::nullopt;
    if (fresh)
        versionReadAt_.reset();
    const qint64 version = dataVersion();
    if (version < 0)
        return std::nullopt;   // the header could not be read
    return FileMark{version, generation_, replacements_};
}

int Connection::changes() const { return sqlite3_changes(db_); }

qint64 Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

void Connection::exec(const char* sql, Access access)
{
    stopIfShut();
    char* message = nullptr;
    preparedSchemaChange_ = false;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (std::exchange(preparedSchemaChange_, false))
        forgetTurnSchema();
    if (rc != SQLITE_OK) {
        const QByteArray m = message ? QByteArray(message) : QByteArray();
        sqlite3_free(message);
        fail(sqlite3_extended_errcode(db_), access, m.constData());
    }
}

// ---------------------------------------------------------------- transactions

namespace {
QByteArray levelName(int level) { return QByteArray("level").append(QByteArray::number(level)); }
} // namespace

void Connection::reconcile()
{
    if (!db_)
        return;
    const bool open = !sqlite3_get_autocommit(db_);
    if (depth_ > 0 && !open) {
        if (!lost_) {
            ++rollbacks_;
            noteMarkCeiling();
        }
        lost_ = true;
    } else if (depth_ == 0 && open) {
        // A transaction nobody counts must not stay open holding locks.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Connection::begin()
{
    if (lost_)
        raise(err::NoTransaction, QStringLiteral("a transação foi desfeita após um erro"));
    if (depth_ == 0) {
        takeTurn();
        try {
            checkTurn();
            exec("BEGIN IMMEDIATE", Access::Write);
        } catch (...) {
            releaseTurn();
            throw;
        }
        transactionTurn_ = true;
    } else {
        exec(("SAVEPOINT " + levelName(depth_)).constData(), Access::Write);
    }
    ++depth_;
}

void Connection::outermostEnded()
{
    forgetTurnSchema();
    if (transactionTurn_) {
        transactionTurn_ = false;
        releaseTurn();
    }
}

void Connection::commit()
{
    if (depth_ == 0)
        raise(err::NoTransaction);
    if (lost_)
        raise(err::NoTransaction, QStringLiteral("a transação foi desfeita após um erro"));
    if (depth_ == 1)
        exec("COMMIT", Access::Write);
    else
        exec(("RELEASE " + levelName(depth_ - 1)).constData(), Access::Write);
    if (--depth_ == 0)
        outermostEnded();
}

void Connection::rollback()
{
    if (depth_ == 0)
        raise(err::NoTransaction);
    ++rollbacks_;
    forgetTurnSchema();
    if (lost_) {
        if (--depth_ == 0) {
            lost_ = false;
            outermostEnded();
        }
        return;
    }
    try {
        if (depth_ == 1) {
            exec("ROLLBACK", Access::Write);
        } else {
            const QByteArray name = levelName(depth_ - 1);
            exec(("ROLLBACK TO " + name).constData(), Access::Write);
            exec(("RELEASE " + name).constData(), Access::Write);
        }
    } catch (...) {
        // Whatever the failure, this level is over for the caller.
        noteMarkCeiling();
        if (--depth_ == 0) {
            lost_ = false;
            reconcile();
            outermostEnded();
        }
        throw;
    }
    noteMarkCeiling();
    if (--depth_ == 0)
        outermostEnded();
}

void Connection::fail(int rc, Access access, const char* message)
{
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
    const int systemError = db_ ? sqlite3_system_errno(db_) : 0;
    const detail::EngineRefusal refused = detail::takeEngineRefusal();
    stopIfShut();
    reconcile();
    lease_.refuseRefused();
    if (rc == SQLITE_CONSTRAINT_COMMITHOOK)
        lease_.refuseCommit();
    const int primary = rc & 0xFF;
    // A file that looks damaged, or a journal gone from under this
    // workstation, is mostly another workstation writing at the same time
    // on a share that does not lock between them: that is what is said.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)
        lease_.refuseUnseen();
    // A file the layer under the engine refused: the refusal says which
    // and why.
    if (!refused.isEmpty() && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
        raise(refused.damage ? err::DatabaseDamaged : err::DiskError, refused.text, rc);
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        raise(lockNumber(access), {}, rc);
    case SQLITE_CORRUPT:
        raise(err::DatabaseDamaged, path_, rc);
    case SQLITE_NOTADB:
        raise(firstPageDamaged_ ? err::DatabaseDamaged : err::UnrecognizedFormat, path_, rc);
    case SQLITE_READONLY:
        raise(err::ReadOnly, text, rc);
    case SQLITE_IOERR:
        // Removing the journal ends each change; anything else is the file
        // or its journal, read or written.
        if (rc == SQLITE_IOERR_DELETE || rc == SQLITE_IOERR_DELETE_NOENT)
            raise(err::DiskError, QStringLiteral("não foi possível remover o diário %1-journal: o diário %2")
                                      .arg(path_, core::systemCause(systemError)), rc);
        raise(err::DiskError, QStringLiteral("não foi possível ler ou gravar %1 ou o seu diário %1-journal: o "
                                             "arquivo %2")
                                  .arg(path_, core::systemCause(systemError ? systemError : EIO)), rc);
    case SQLITE_FULL:
        raise(err::DiskError, QStringLiteral("não foi possível gravar %1: o arquivo %2")
                                  .arg(path_, core::systemCause(ENOSPC)), rc);
    case SQLITE_CANTOPEN:
        // The file open and there: what could not be opened is the journal
        // beside it.
        if (headerFd_ >= 0 && QFileInfo::exists(path_))
            raise(err::DiskError, QStringLiteral("não foi possível abrir o diário %1-journal: o diário %2")
                                      .arg(path_, core::systemCause(systemError)), rc);
        raise(err::FileNotFound, path_, rc);
    case SQLITE_CONSTRAINT:
        switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            raise(err::DuplicateKey, {}, rc);
        case SQLITE_CONSTRAINT_NOTNULL:
            raise(err::NullNotAllowed, text, rc);
        case SQLITE_CONSTRAINT_TRIGGER:
            if (text.contains(QLatin1String("pknull")))
                raise(err::NullInPrimaryKey, {}, rc);
            break;
        case SQLITE_CONSTRAINT_CHECK: {
            const QString name = text.section(QLatin1Char(':'), -1).trimmed();
            if (name == QLatin1String("sz"))
                raise(err::FieldTooSmall, {}, rc);
            if (name == QLatin1String("zl"))
                raise(err::ZeroLengthText, {}, rc);
            if (name == QLatin1String("rg"))
                raise(err::NumericOverflow, {}, rc);
            if (name == QLatin1String("tp"))
                raise(err::ConversionError, {}, rc);
            break;
        }
        default:
            break;
        }
        raise(err::Reserved, text, rc);
    default:
        break;
    }
    if (text.startsWith(QLatin1String("no such column")))
        raise(err::UnknownColumn, text, rc);
    if (text.startsWith(QLatin1String("no such table")))
        raise(err::TableNotFound, text, rc);
    if (text.startsWith(QLatin1String("table")) && text.endsWith(QLatin1String("already exists")))
        raise(err::TableExists, text, rc);
    if (text.startsWith(QLatin1String("index")) && text.endsWith(QLatin1String("already exists")))
        raise(err::IndexExists, text, rc);
    if (text.startsWith(QLatin1String("duplicate column name")))
        raise(err::FieldExists, text, rc);
    raise(err::Reserved, text, rc);
}

// ---------------------------------------------------------------- types

namespace {

struct TypeName {
    FieldType type;
    const char* base;
};
constexpr TypeName kTypeNames[] = {
    {FieldType::Text, "TEXT"},          {FieldType::Memo, "MEMO_TEXT"},
    {FieldType::Byte, "BYTE_INT"},      {FieldType::Integer, "SHORT_INT"},
    {FieldType::Long, "LONG_INT"},      {FieldType::Single, "SINGLE_FLOAT"},
    {FieldType::Double, "DOUBLE"},      {FieldType::DateTime, "DATETIME_TEXT"},
    {FieldType::YesNo, "YESNO_INT"},
};

} // namespace

QString createTableStatement(const QString& table, const QStringList& columnDefinitions)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(table), columnDefinitions.join(QStringLiteral(", ")));
}

std::pair<qint64, qint64> integerRange(FieldType type)
{
    return type == FieldType::Byte      ? std::pair<qint64, qint64>{0, 255}
           : type == FieldType::Integer ? std::pair<qint64, qint64>{-32768, 32767}
                                        : std::pair<qint64, qint64>{-2147483648LL, 2147483647LL};
}

QString columnDefinition(const FieldDef& f)
{
    const QString q = quoteName(f.name);
    QString type;
    for (const auto& t : kTypeNames)
        if (t.type == f.type)
            type = QLatin1String(t.base);
    const bool textual = f.type == FieldType::Text || f.type == FieldType::Memo;
    if (textual && f.allowZeroLength)
        type += QStringLiteral("_ZL");
    if (textual && f.size > 0)
        type += QStringLiteral("(%1)").arg(f.size);

    QString def = q + QLatin1Char(' ') + type;
    auto check = [&](const char* name, const QString& expr) {
        def += QStringLiteral(" CONSTRAINT %1 CHECK(%2)").arg(QLatin1String(name), expr);
    };
    switch (f.type) {
    case FieldType::Text:
        def += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
        if (f.size > 0)
            check("sz", QStringLiteral("length(%1) <= %2").arg(q).arg(f.size));
        if (!f.allowZeroLength)
            check("zl", QStringLiteral("length(%1) > 0").arg(q));
        break;
    case FieldType::Memo:
        def += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
        if (!f.allowZeroLength)
            check("zl", QStringLiteral("length(%1) > 0").arg(q));
        break;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
        const auto [lo, hi] = integerRange(f.type);
        check("tp", QStringLiteral("typeof(%1) IN ('integer', 'null')").arg(q));
        check("rg", QStringLiteral("%1 BETWEEN %2 AND %3").arg(q).arg(lo).arg(hi));
        break;
    }
    case FieldType::Single:
    case FieldType::Double:
        check("tp", QStringLiteral("typeof(%1) IN ('real', 'integer', 'null')").arg(q));
        break;
    case FieldType::DateTime:
        check("tp", QStringLiteral("%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'").arg(q));
        break;
    case FieldType::YesNo:
        def += QStringLiteral(" NOT NULL DEFAULT 0");
        break;
    }
    return def;
}

std::optional<FieldType> typeFromDeclared(const QByteArray& declared)
{
    if (declared.isEmpty())
        return std::nullopt;
    // The layer's own names are matched in place: every read of a
    // statement's columns asks this for each of them.
    QByteArrayView own(declared);
    if (const qsizetype paren = own.indexOf('('); paren >= 0)
        own = own.first(paren);
    own = own.trimmed();
    if (own.size() >= 3 && qstrnicmp(own.data() + own.size() - 3, "_ZL", 3) == 0)
        own.chop(3);
    for (const auto& t : kTypeNames)
        if (own.size() == qsizetype(qstrlen(t.base)) && qstrnicmp(own.data(), t.base, own.size()) == 0)
            return t.type;
    // A column made outside the layer: go by SQLite's affinity rules.
    const QByteArray base = own.toByteArray().toUpper();
    if (base.contains("INT"))
        return FieldType::Long;
    if (base.contains("CHAR") || base.contains("CLOB") || base.contains("TEXT"))
        return FieldType::Memo;
    if (base.contains("REAL") || base.contains("FLOA") || base.contains("DOUB"))
        return FieldType::Double;
    return std::nullopt;
}

FieldDef fieldFromDeclared(const QString& name, const QString& declared)
{
    FieldDef f;
    f.name = name;
    f.type = typeFromDeclared(declared.toUtf8()).value_or(FieldType::Memo);
    const QString upper = declared.toUpper();
    f.allowZeroLength = upper.contains(QLatin1String("_ZL"));
    const int open = upper.indexOf(QLatin1Char('('));
    const int close = upper.indexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        f.size = upper.mid(open + 1, close - open - 1).trimmed().toInt();
    if (f.type != FieldType::Text && f.type != FieldType::Memo)
        f.size = 0;
    return f;
}

qsizetype textLength(const QString& s)
{
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

Value coerce(const Value& v, const FieldDef& f)
{
    auto finite = [&](double d) {
        if (std::isnan(d))
            raise(err::ConversionError, f.name);
        if (std::isinf(d))
            raise(err::NumericOverflow, f.name);
        return d;
    };
    if (v.isNull())
        return f.type == FieldType::YesNo ? Value(false) : Value();
    auto number = [&]() -> double {
        if (v.kind() == Value::Kind::Text) {
            if (auto n = parseNumber(v.toString()))
                return *n;
            raise(err::ConversionError, QStringLiteral("%1 = \"%2\"").arg(f.name, v.toString()));
        }
        return v.toDouble();
    };
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        QString s = v.toString();
        // Length in characters (code points), as SQLite's length() counts it.
        if (f.type == FieldType::Text && f.size > 0 && textLength(s) > f.size)
            raise(err::FieldTooSmall, f.name);
        return Value(std::move(s));
    }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
        double d = v.kind() == Value::Kind::Int ? double(v.toInt()) : number();
        d = std::nearbyint(d);
        const double lo = f.type == FieldType::Byte ? 0 : f.type == FieldType::Integer ? -32768 : -2147483648.0;
        const double hi = f.type == FieldType::Byte ? 255 : f.type == FieldType::Integer ? 32767 : 2147483647.0;
        if (!(d >= lo && d <= hi))
            raise(err::NumericOverflow, f.name);
        return Value(qint64(d));
    }
    case FieldType::Single: {
        const double d = finite(number());
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            raise(err::NumericOverflow, f.name);
        return Value(singleAsDecimal(d));
    }
    case FieldType::Double:
        return Value(finite(number()));
    case FieldType::DateTime:
        if (v.kind() == Value::Kind::Date)
            return v;
        if (v.kind() == Value::Kind::Text) {
            if (auto d = parseDateTime(v.toString()))
                return Value(*d);
            raise(err::ConversionError, QStringLiteral("%1 = \"%2\"").arg(f.name, v.toString()));
        }
        return Value(dateTimeFromSerial(v.toDouble()));
    case FieldType::YesNo:
        if (v.kind() == Value::Kind::Text) {
            try {
                return Value(v.toBool());
            } catch (const Error&) {
                raise(err::ConversionError, QStringLiteral("%1 = \"%2\"").arg(f.name, v.toString()));
            }
        }
        return Value(v.toBool());
    }
    return v;
}

} // namespace data::detail
