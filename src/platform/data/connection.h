#pragma once

// Internal to the database layer: one SQLite connection per file and
// process, its statement cache, error mapping and catalogue cache.

#include "platform/data/engine_files.h"
#include "platform/data/lease.h"
#include "platform/data/schema.h"
#include "platform/data/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data::detail {

// What a statement was doing when it failed; chooses the lock number.
// Private: it reads the file and writes only the connection's own
// temporary tables, so it takes no writers' turn.
enum class Access { Read, Write, Schema, Private };

class Connection;

// Raises CannotOpen, saying so, when the entry `name` of `folder` (the
// database file the user knows as `path`) is a link, symbolic or hard.
void refuseLink(const core::HeldFolder& folder, const QString& name, const QString& path);
// Removes a link at the name of one of the engine's journals of the file
// `name` of `folder` (the engine never makes one, and opens them with
// O_NOFOLLOW and refuses a second name: a link would stop every change):
// a symbolic link as a link, never what it points to, a hard link as this
// name of the file it leads to, which keeps every byte.
void removeLinkedJournals(const core::HeldFolder& folder, const QString& name);

// A prepared statement borrowed from the connection's cache. It is reset
// (and so holds no lock) as soon as this object goes away.
class Stmt {
public:
    Stmt(Connection* conn, sqlite3_stmt* stmt, bool cached, Access access, bool changesSchema = false);
    ~Stmt();
    Stmt(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& operator=(Stmt&&) = delete;

    void bind(int index, const Value& v);   // 1-based
    void bindAll(const Values& values, int first = 1);
    // Steps once: true when a row is ready, false when done.
    bool step();
    // Runs to completion.
    void run();

    int columnCount() const;
    QString columnName(int i) const;
    QByteArray declType(int i) const;
    qint64 columnInt(int i) const;
    // Column value as a field of `type` gives it, or by storage class when
    // the type is unknown.
    Value column(int i, std::optional<FieldType> type) const;
    sqlite3_stmt* raw() const { return stmt_; }
    void setAccess(Access access) { access_ = access; }

private:
    Connection* conn_;
    sqlite3_stmt* stmt_;
    bool cached_;
    Access access_;
    bool turn_ = false;   // a write outside any transaction holds the writers' turn while it runs
    bool changesSchema_ = false;   // it changes the file's schema or statistics (Connection::authorize)
    void endTurn();
};

// Column `i` of a statement's current row as a field of `type` gives it, or
// by storage class when the type is unknown.
Value columnValue(sqlite3_stmt* stmt, int i, std::optional<FieldType> type);
// The same value, written into `out` (reusing the memory of the text it holds).
void readColumn(Value& out, sqlite3_stmt* stmt, int i, std::optional<FieldType> type);

// What the layer knows of one table, read from the file's own schema.
struct TableInfo {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    QHash<QString, int> fieldByName;   // case-folded name → position
    int fieldIndex(const QString& name) const;   // -1 when unknown
    const IndexDef* findIndex(const QString& name) const;
    QString columnList;                // quoted field names, comma-separated
    bool tracksFreed = false;          // its deletes are logged (freed_rowids.h)
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The process's connection onto `path` (an existing file), made when
    // there is none. Takes the presence lock shared.
    static std::shared_ptr<Connection> acquire(const QString& path);
    ~Connection();

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    // Exclusive use of the file for this process (3045 when another
    // process has it open). Counted: released with the last holder.
    void takeExclusive();
    void releaseExclusive();
    bool exclusive() const { return lease_.exclusive(); }

    Stmt prepare(const QString& sql, Access access);
    Stmt prepare(const QByteArray& sql, Access access);
    int changes() const;
    qint64 lastInsertRowid() const;

    // Throws the layer's error for an SQLite failure code.
    [[noreturn]] void fail(int rc, Access access, const char* message = nullptr);

    // Bumped by every change made through this connection; recordsets use
    // it to know when their cached rows may be stale.
    quint64 generation() const { return generation_; }
    void touch()
    {
        ++generation_;
        versionReadAt_.reset();
    }
    // Changes whenever a change to the file has been committed (by any
    // workstation) since the last call that saw it. Cheap enough for every
    // move of a recordset: the file is asked at most once in kVersionFresh,
    // so a walk does not pay a system call for every row, and a change
    // committed elsewhere is seen by every call that begins that long after
    // the commit (less than any message between two workstations takes).
    qint64 dataVersion();
    // The same, read from the file now, however recently it was read.
    qint64 dataVersionNow()
    {
        versionReadAt_.reset();
        return dataVersion();
    }
    static constexpr std::chrono::microseconds kVersionFresh{20};

    // The file's pages the connection keeps, in KiB: more than SQLite's
    // own 2 MiB (see acquire).
    static constexpr int kPageCacheKiB = 8192;
    // While it lives, a sort the connection starts keeps its rows in
    // memory in runs of SQLite's own size (2 MiB) rather than of the page
    // cache's, by which SQLite sizes them: runs that stay within the
    // processor's caches sort and merge a million rows in some 15 % less
    // time. For a sort that reads no page of the file (one over a copy),
    // since the page cache gives up its pages past 2 MiB meanwhile. SQLite
    // sizes a sort's runs when it starts, at its statement's first step:
    // end() after that step sets the page cache back.
    class SmallSortRuns {
    public:
        explicit SmallSortRuns(Connection& conn);
        ~SmallSortRuns() { end(); }
        SmallSortRuns(const SmallSortRuns&) = delete;
        SmallSortRuns& operator=(const SmallSortRuns&) = delete;
        void end();

    private:
        Connection* conn_;
    };

    // Numbers the file answers to `question` (`ask` reads them), kept and
    // given again while nothing has been committed to the file since they
    // were read, by this process or another, and the file has not been
    // replaced: an answer that only such a commit can change costs no
    // statement then. Inside a transaction the file is always asked (its
    // uncommitted changes leave the file's change counter as it was).
    template <class F>
    std::vector<qint64> askFile(const QString& question, F&& ask)
    {
        const auto before = fileMark(false);
        if (before) {
            const auto it = answers_.constFind(question);
            if (it != answers_.constEnd() && it->mark == *before)
                return it->numbers;
        }
        std::vector<qint64> numbers = ask();
        // Kept only when the file read is the file marked: a commit cut
        // short by a crash is undone by the statement that finds it, and
        // the file is marked as it was before that commit again.
        if (before && fileMark(true) == before) {
            if (answers_.size() >= 256)
                answers_.clear();
            answers_.insert(question, FileAnswer{*before, numbers});
        }
        return numbers;
    }

    // --- Transactions: BEGIN IMMEDIATE at the outermost level, savepoints
    // inside. The count always agrees with SQLite's own state: after an
    // error that made SQLite roll back by itself, the levels still open are
    // marked lost, every statement is refused (3034) until the caller has
    // rolled them all back, and no write ever runs outside the transaction
    // its caller thinks it has.
    void begin();
    void commit();
    void rollback();
    int depth() const { return depth_; }
    // Counts rollbacks (SQLite's own included): what was written may be gone.
    quint64 rollbacks() const { return rollbacks_; }
    // The highest mark of the log of deletes (freed_rowids.h) that a mark
    // read when rollbacks() was `rollbacksAtRead` can be trusted up to:
    // entries logged in a transaction level that was rolled back are gone
    // and their numbers are given again, so a mark read inside it is
    // lowered to the last entry left by the rollback. kNoFloor when there
    // has been no rollback since.
    qint64 markCeiling(quint64 rollbacksAtRead) const;
    bool transactionLost() const { return lost_; }

    // The writers' turn (see file_lock.h): taken before a write transaction
    // begins, or a write outside one runs, waiting behind the writers that
    // came first for at most the busy timeout (3260 then); counted, and
    // released with its last holder.
    void takeTurn();
    void releaseTurn();
    // The check each write turn passes once taken, before anything is
    // written (Database::setWriteTurnCheck): it throws to refuse, and the
    // caller lets the turn go.
    static void setTurnCheck(std::function<void(Connection&)> check);
    void checkTurn();
    int busyTimeout() const { return busyTimeout_; }
    void setBusyTimeout(int ms);

    // Catalogue (cached until the schema changes).
    std::shared_ptr<const TableInfo> table(const QString& name);   // nullptr when missing
    std::shared_ptr<const TableInfo> requireTable(const QString& name);  // 3078 when missing
    QStringList tableNames();
    void schemaChanged();
    // `sql` marked with this file, its schema's version and the statistics
    // the planner weighs (sqlite_stat1): a key under which what SQLite's
    // plan for it says may be kept.
    QString planKey(const QString& sql);
    // What SQLite's plans of a statement on this connection depend on
    // besides its text: the file, its schema's version and the statistics.
    // Equal stamps give a text equal plans.
    struct PlanStamp {
        QString path;
        int schemaVersion = -1;
        size_t statistics = 0;
        bool operator==(const PlanStamp&) const = default;
    };
    PlanStamp planStamp();

    void exec(const char* sql, Access access);   // no parameters, no rows

    // Puts the file `replacement` (the one written and checked, still at its
    // name, of one name: else 3043 and nothing changes) in place of this
    // connection's file in one rename, and goes on with it; `replacement`
    // is let go once it is in place. The presence lock is kept throughout.
    // Refused (3045) while a row reader is still running a statement, and
    // (3219) inside a transaction. The cursors opened before it are closed
    // with the old file (see replacements()). With `previous` (a free name
    // in the folder of `replacement`, on the same file system), the file replaced is kept under that name
    // until the new one is synced in place, has opened for writing and
    // answered, and `swapped` has returned: a failure of any of those steps
    // (the file steps "swapped" and "opened", named only then) puts the previous
    // file back in place, opens it again and rethrows, so that nothing has
    // changed; then the name is removed.
    void replaceFileWith(PinnedFile& replacement, const QString& previous = {},
                         const std::function<void()>& swapped = {});
    // The folder of the file, held while the connection lives.
    const core::HeldFolder& folder() const { return engineFolder_->folder(); }
    // The file as the shop's file layer reaches it, behind this
    // connection's gate: another handle of the engine's on the file (the
    // backup's reading one) is opened through it (OpeningThrough).
    const std::shared_ptr<ShopPlace>& place() const { return lease_.place(); }
    // Counts the times replaceFileWith has closed this connection's file. A
    // cursor opened at another count read what it holds (row ids, rows,
    // marks of the log of deletes, the table's definition) from a file that
    // is gone: row ids of the new file name other records, so it may
    // neither read nor change anything more.
    quint64 replacements() const { return replacements_; }

    // Row readers (row_reader.h) running a statement on this connection.
    void readerOpened() { ++openReaders_; }
    void readerClosed() { --openReaders_; }

private:
    Connection() = default;
    void openHandle();
    // The file closed for a replacement, and the one in place opened as
    // replaceFileWith() goes on with it.
    void closeFile();
    void openReplacedFile();
    void releaseStatements();
    QString path_;
    QString name_;   // the file's name in its folder
    std::unique_ptr<EngineFolder> engineFolder_;
    sqlite3* db_ = nullptr;
    int openReaders_ = 0;
    quint64 replacements_ = 0;
    int headerFd_ = -1;   // the file itself, for reading its change counter
    bool firstPageDamaged_ = false;   // taken with a header not ours (FirstPageDamaged)
    bool throughShare_ = false;   // the file is reached through a share's client
    // Through a share's client: the file's change counter that the pages
    // this workstation's cache keeps of it were last known to match (at the
    // end of its own last write turn), and the write turn under way: the
    // counter read from the share as it began, and whether a rollback
    // ended it.
    std::optional<quint32> cachedCounter_;
    struct ShareTurn {
        quint32 counter = 0;
        bool rolledBack = false;
    };
    std::optional<ShareTurn> shareTurn_;
    void readShareAfresh();
    void noteShareCache();
    static void afterRollback(void* self);
    quint64 unreadableHeader_ = 0;
    qint64 version_ = 0;
    std::optional<std::chrono::steady_clock::time_point> versionReadAt_;   // when version_ was read
    void openHeader();
    void closeHeader();
    detail::Lease lease_;   // the lock file: presence, writers' turn, exclusive use, this opening's record
    int depth_ = 0;      // open transaction levels
    static int beforeCommit(void* self);
    bool transactionTurn_ = false;   // the open transaction holds one of them
    void outermostEnded();
    bool lost_ = false;  // SQLite ended the transaction on its own
    // When the lease's gate has shut (this workstation lost its place, or
    // the share could not be read): the engine handle is closed, an empty
    // one in memory standing in its place, and every statement is refused
    // (3050) until the file is opened anew.
    void stopIfShut();
    bool shut_ = false;
    quint64 rollbacks_ = 0;
    // After rollbacks: (rollbacks_, the log's last entry then), the entries
    // rising in both; an older one with a higher entry says nothing more.
    std::vector<std::pair<quint64, qint64>> markCeilings_;
    quint64 ceilingsForgotten_ = 0;   // rollbacks up to this one are no longer noted
    void noteMarkCeiling();
    // Brings the layer's transaction state in line with SQLite's after an
    // error.
    void reconcile();
    quint64 generation_ = 0;
    int busyTimeout_ = 10000;
    std::chrono::steady_clock::time_point busySince_;
    static int busyWait(void* self, int count);

    struct CacheEntry {
        sqlite3_stmt* stmt;
        bool inUse;
        bool changesSchema;
    };
    std::unordered_map<std::string, CacheEntry> cache_;
    std::unordered_map<sqlite3_stmt*, std::string> keyOf_;   // the cache's key of each statement in it
    std::list<std::string> lru_;
    friend class Stmt;
    void giveBack(sqlite3_stmt* stmt);

    // Where the file stood: equal marks, both taken outside a transaction,
    // say nothing was committed to it in between.
    struct FileMark {
        qint64 version = 0;
        quint64 generation = 0;
        quint64 replacements = 0;
        bool operator==(const FileMark&) const = default;
    };
    // Nothing inside a transaction; `fresh` reads the file's header even
    // when it was read a moment ago.
    std::optional<FileMark> fileMark(bool fresh);
    struct FileAnswer {
        FileMark mark;
        std::vector<qint64> numbers;
    };
    QHash<QString, FileAnswer> answers_;

    int schemaVersion_ = -1;
    QHash<QString, std::shared_ptr<const TableInfo>> tables_;
    int currentSchemaVersion();
    // The schema's version the kept statements were prepared under: a kept
    // statement tells its columns as they were then until it is run again,
    // so they are all let go of when another version is found.
    int statementsSchemaVersion_ = -1;
    void forgetStatements();
    // A mark of the statistics in sqlite_stat1 (0 when there are none).
    size_t statisticsMark(int schemaVersion);
    int statsSchemaVersion_ = -1;   // the schema version hasStats_ was found for
    bool hasStats_ = false;
    // In a write transaction, which holds every other writer out, the
    // schema's version and the statistics' mark are read once: only this
    // connection's own statements change them then. A statement that does
    // (as SQLite tells authorize() while preparing it) forgets them as it
    // runs, and so does every rollback and the transaction's end.
    std::optional<int> turnSchemaVersion_;
    std::optional<size_t> turnStatistics_;
    void forgetTurnSchema()
    {
        turnSchemaVersion_.reset();
        turnStatistics_.reset();
    }
    bool preparedSchemaChange_ = false;   // set by authorize() while a statement is prepared
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* inner);
};

// Runs `work`, which changes definitions, inside a transaction level of
// its own, so that it is all or nothing; the catalogue is read again after.
template <class F>
void atomically(Connection& c, F&& work)
{
    c.begin();
    try {
        work();
        c.commit();
    } catch (...) {
        try {
            c.rollback();
        } catch (...) {
        }
        c.schemaChanged();
        throw;
    }
    c.schemaChanged();
}

// Answers about statement texts that the text and the plan stamp alone
// decide, each kept with the stamp it was found under; under another stamp
// (the schema or the statistics changed, or another file) it is not found.
// Meant to be kept per thread; holds a bounded number of texts.
template <class T>
class PlanFacts {
public:
    T* find(const QString& sql, const Connection::PlanStamp& stamp)
    {
        const auto it = kept_.find(sql);
        return it != kept_.end() && it->first == stamp ? &it->second : nullptr;
    }
    T& keep(const QString& sql, Connection::PlanStamp stamp, T answer)
    {
        if (kept_.size() >= kTexts && !kept_.contains(sql))
            kept_.clear();
        auto& kept = kept_[sql];
        kept = {std::move(stamp), std::move(answer)};
        return kept.second;
    }

private:
    static constexpr qsizetype kTexts = 512;
    QHash<QString, std::pair<Connection::PlanStamp, T>> kept_;
};

// Case-folded key for names (tables, fields, indexes).
QString nameKey(const QString& name);
QString quoteName(const QString& name);

// Declared SQLite type and column definition for a field, and back.
QString columnDefinition(const FieldDef& field);
// The CREATE TABLE statement of a table of these column definitions, as
// the engine keeps it in the schema too.
QString createTableStatement(const QString& table, const QStringList& columnDefinitions);
FieldDef fieldFromDeclared(const QString& name, const QString& declared);
// The values an integer field (Byte, Integer, Long) holds, its CHECK's
// bounds.
std::pair<qint64, qint64> integerRange(FieldType type);
std::optional<FieldType> typeFromDeclared(const QByteArray& declared);

// Length of a text in characters (code points), the measure of a text
// field's size on every path.
qsizetype textLength(const QString& s);

// Converts a value assigned to a field to the field's type; throws 3421 when
// it cannot be converted, 3163 when text is too long, 3349 when a number does
// not fit.
Value coerce(const Value& v, const FieldDef& field);

// Called between the steps of compact and repair ("copied", "checked");
// lets tests stop a run midway as a crash would.
using FileStepHook = void (*)(const char* step);
extern FileStepHook fileStepHook;

// Application id stamped on every file the layer creates.
inline constexpr int kApplicationId = 0x51564C4F;

// True when the file at `path` is an SQLite database stamped with that id,
// judged by plain reads of its header: nothing is opened, locked or written.
bool hasOurHeader(const QString& path);

// While it stands, an opening of the file at `path` takes it even though
// its header is not one of ours (its first page damaged), for the repair
// to take it alone: what the engine cannot read of it is damage (3224),
// not a file of another kind. The caller has judged the file ours.
class FirstPageDamaged {
public:
    explicit FirstPageDamaged(const QString& path);
    ~FirstPageDamaged();
    FirstPageDamaged(const FirstPageDamaged&) = delete;
    FirstPageDamaged& operator=(const FirstPageDamaged&) = delete;
};

} // namespace data::detail
