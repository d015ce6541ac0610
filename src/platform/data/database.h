#pragma once

#include "platform/data/schema.h"
#include "platform/data/value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace data {

class Recordset;
class RowReader;
namespace detail { class Connection; }

enum class OpenMode {
    Shared,     // several workstations at once (the default)
    Exclusive,  // this workstation alone, for as long as the handle stays open
};

// A handle onto one database file. Handles are cheap: every handle of this
// process onto the same file shares one connection, so two handles never
// lock each other out, and a transaction begun through one handle covers the
// work of all of them. The connection closes with its last handle.
//
// Presence is tracked with a lock file beside the database ("<file>.lock"):
// every process that has the file open holds a shared lock on it; exclusive
// use holds it alone. Opening shared while another process holds the file
// alone fails with 3356; opening exclusive while another process has it open
// fails with 3045.
//
// Nothing stays locked between calls: no statement is left running when a
// call returns, but for a RowReader's, until it ends. A write refused
// because another workstation is writing fails after the busy timeout with
// one of the lock numbers (isLockError()).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&);
    Database& operator=(const Database&);
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Creates a new, empty database file (3204 when the file exists).
    static Database create(const QString& path);
    // Opens an existing file (3024 when missing, 3343 when it is not one of
    // our databases, 3045/3356 as above).
    static Database open(const QString& path, OpenMode mode = OpenMode::Shared);
    // A check that each opening of a file passes, given the new handle; it
    // throws to refuse the file (the handle is then dropped). The program
    // installs its own once; none by default. Not for use while other
    // threads open files.
    static void setOpeningCheck(std::function<void(Database&)> check);
    // The journals found beside a database as it was opened that named
    // another file to replay with them (which this system never writes) and
    // were set aside in the backup folder, not replayed: a sentence each for
    // the clerk, naming the journal, where it is kept and why. Each is
    // answered once.
    static QStringList takeSetAsideJournals();
    // A check that each write turn passes as it begins (a transaction's, or
    // a write's outside one), given a handle onto the file: it throws to
    // refuse the write, and nothing is written. None by default. Not for
    // use while other threads write.
    static void setWriteTurnCheck(std::function<void(Database&)> check);

    bool isOpen() const { return conn_ != nullptr; }
    void close();
    QString path() const;
    bool isExclusive() const;

    // --- SQL (SQLite's dialect, positional "?" parameters only) ---
    // Runs one statement that changes data or schema; returns the rows changed.
    int execute(const QString& sql, const Values& params = {});
    // First column of the first row; Null when there is no row.
    Value scalar(const QString& sql, const Values& params = {});
    // A read-only recordset over the statement's rows.
    Recordset query(const QString& sql, const Values& params = {});
    // The statement's rows read one at a time, forward only (row_reader.h):
    // the statement keeps running until the reader ends.
    RowReader read(const QString& sql, const Values& params = {});
    // An updatable recordset over the rows of one table, optionally filtered
    // ("Documento = ?") and ordered ("Linha"); rows added show at the end.
    Recordset openDynaset(const QString& table, const QString& where = {}, const Values& params = {},
                          const QString& orderBy = {});
    // A table-type recordset: stored order until an index is chosen.
    Recordset openTable(const QString& table);

    // --- Transactions: process-wide, nested (savepoints) ---
    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionDepth() const;

    // --- Definitions and catalogue (names match without regard to case) ---
    void createTable(const TableDef& table);                       // 3010 when it exists
    void createIndex(const QString& table, const IndexDef& index); // 3284 when it exists
    void addField(const QString& table, const FieldDef& field);    // 3191 when it exists
    void dropField(const QString& table, const QString& field);
    void renameField(const QString& table, const QString& from, const QString& to);
    void dropTable(const QString& table);
    bool tableExists(const QString& table) const;
    bool fieldExists(const QString& table, const QString& field) const;
    QStringList tables() const;
    std::vector<FieldDef> fields(const QString& table) const;     // in stored order (3078 unknown table)
    FieldDef fieldDef(const QString& table, const QString& field) const; // 3265 unknown field
    std::vector<IndexDef> indexes(const QString& table) const;    // in creation order

    // --- Connection settings and checks ---
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;
    // True when the file passes the engine's consistency check (reads the
    // whole file).
    bool checkIntegrity();
    // A quick look for damage at a fixed cost, whatever the size of the
    // tables: reads the first and last entries of every table and index.
    // Throws 3224 when one of them cannot be read.
    void probeForDamage();

private:
    explicit Database(std::shared_ptr<detail::Connection> conn, bool exclusive);
    std::shared_ptr<detail::Connection> conn_;
    bool exclusive_ = false;
    friend class Recordset;
};

// A transaction that rolls back unless committed. It ends once: a second
// commit or rollback, or a commit after a rollback, is refused with 3034 and
// changes nothing.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Database db_;
    bool open_ = true;
};

} // namespace data
