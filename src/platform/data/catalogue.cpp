// The catalogue the connection keeps of its file: each table's fields and
// indexes as the schema says, the schema's version and the statistics that
// the plans kept depend on, and how a change to them is found.

#include "platform/data/connection.h"

#include "platform/data/error.h"
#include "platform/data/freed_rowids.h"

#include <QByteArrayView>
#include <QHash>
#include <sqlite3.h>

namespace data::detail {

// Names are matched through nameKey(), so letter case does not count. The result is a position in
// `fields`, or -1 when the table has no such field; callers must test for -1 before indexing.
int TableInfo::fieldIndex(const QString& name) const
{
    return fieldByName.value(nameKey(name), -1);
}

// The pointer leads into this TableInfo's own `indexes`: it is valid only while the caller holds
// the table's description, and is null when no index has the name.
const IndexDef* TableInfo::findIndex(const QString& name) const
{
    const QString key = nameKey(name);
    for (const auto& ix : indexes)
        if (nameKey(ix.name) == key)
            return &ix;
    return nullptr;
}

int Connection::currentSchemaVersion()
{
    // Inside a transaction the version read first stands, which saves a read of the file for each
    // lookup. A statement that changes the schema calls forgetTurnSchema() before it steps, so the
    // version is asked again after it.
    if (transactionTurn_ && turnSchemaVersion_)
        return *turnSchemaVersion_;
    const int version = int(askFile(QStringLiteral("schema_version"), [&] {
                                Stmt st = prepare(QByteArrayLiteral("PRAGMA schema_version"), Access::Read);
                                st.step();
                                return std::vector<qint64>{st.columnInt(0)};
                            }).front());
    if (version != statementsSchemaVersion_) {
        // -1 means that no version was noted yet, so there is no earlier schema whose statements
        // would have to go.
        if (statementsSchemaVersion_ != -1) {
            // SQLite reads the schema again when a statement that uses it
            // runs (not when one is prepared): this one makes the
            // statements prepared from now on see the new one.
            exec("SELECT 1 FROM main.sqlite_master LIMIT 0", Access::Read);
            forgetStatements();
        }
        statementsSchemaVersion_ = version;
    }
    if (transactionTurn_)
        turnSchemaVersion_ = version;
    return version;
}

void Connection::forgetStatements()
{
    // A statement in use is finalized when it is given back.
    for (auto& [key, entry] : cache_)
        if (!entry.inUse)
            sqlite3_finalize(entry.stmt);
    cache_.clear();
    // Without its entry here, giveBack() no longer finds a statement still in use and finalizes it
    // instead of returning it to the cache.
    keyOf_.clear();
    lru_.clear();
}

// Gives 0 when the file has no statistics table, else a hash of the table's rows, so that plans
// chosen under other statistics get another key.
size_t Connection::statisticsMark(int schemaVersion)
{
    // ANALYZE rewrites the statistics without changing the schema's version
    // (once their table is there).
    if (schemaVersion != statsSchemaVersion_) {
        // Creating or dropping the table changes the schema's version, so the answer holds for as
        // long as that version does.
        Stmt st = prepare(QByteArrayLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_stat1'"),
                          Access::Read);
        hasStats_ = st.step();
        statsSchemaVersion_ = schemaVersion;
    }
    if (!hasStats_)
        return 0;
    if (transactionTurn_ && turnStatistics_)
        return *turnStatistics_;
    const size_t statistics = size_t(askFile(QStringLiteral("sqlite_stat1"), [&] {
                      Stmt st = prepare(QByteArrayLiteral("SELECT tbl, idx, stat FROM main.sqlite_stat1"),
                                        Access::Read);
                      // Starting from 1 keeps a statistics table without rows (mark 1) apart from
                      // a file without the table (mark 0).
                      size_t mark = 1;
                      while (st.step())
                          for (int i = 0; i < 3; ++i) {
                              const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.raw(), i));
                              // The index name is Null in the row of a table without indexes; it
                              // is hashed as empty text.
                              mark = qHashMulti(mark, QByteArrayView(text ? text : ""));
                          }
                      return std::vector<qint64>{qint64(mark)};
                  }).front());
    if (transactionTurn_)
        turnStatistics_ = statistics;
    return statistics;
}

// A new schema version or new statistics give the same SQL another key, so a plan kept under the
// old key is not found again. The zero characters keep the numbers apart: version 1 with mark 23
// cannot read like version 12 with mark 3.
QString Connection::planKey(const QString& sql)
{
    const PlanStamp stamp = planStamp();
    return stamp.path + QChar(0) + QString::number(stamp.schemaVersion) + QChar(0)
           + QString::number(stamp.statistics) + QChar(0) + sql;
}

Connection::PlanStamp Connection::planStamp()
{
    const int version = currentSchemaVersion();
    return {path_, version, statisticsMark(version)};
}

// Run after the file was replaced, when comparing versions is not enough: the new file may carry
// the same number as the old one. With schemaVersion_ at -1, the next table() starts from an empty
// catalogue.
void Connection::schemaChanged()
{
    forgetTurnSchema();
    tables_.clear();
    schemaVersion_ = -1;
    forgetStatements();
    touch();
}

QStringList Connection::tableNames()
{
    QStringList names;
    // Names beginning with '$' are the layer's own tables.
    Stmt st = prepare(QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND substr(name, 1, 7) <> 'sqlite_' AND substr(name, 1, 1) <> '$' "
                                        "ORDER BY rowid"),
                      Access::Read);
    while (st.step())
        names << st.column(0, FieldType::Text).toString();
    return names;
}

// Descriptions are built at first use and kept until the schema's version moves. A caller may hold
// one longer: the shared pointer keeps it alive, unchanged, after tables_ is cleared. An unknown
// name gives null and is not remembered.
std::shared_ptr<const TableInfo> Connection::table(const QString& name)
{
    const int version = currentSchemaVersion();
    if (version != schemaVersion_) {
        tables_.clear();
        schemaVersion_ = version;
    }
    const QString key = nameKey(name);
    if (auto found = tables_.value(key))
        return found;

    QString stored;
    // The name is needed as the file spells it: the queries below compare tbl_name and the
    // trigger's name exactly, while the caller's spelling may differ in case.
    for (const QString& t : tableNames())
        if (nameKey(t) == key) {
            stored = t;
            break;
        }
    if (stored.isEmpty())
        return nullptr;

    auto info = std::make_shared<TableInfo>();
    info->name = stored;
    {
        Stmt st = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(stored)), Access::Read);
        while (st.step()) {
            const QString fname = st.column(1, FieldType::Text).toString();
            // The declared type carries the field's settings: "TEXT_ZL(30)" becomes a Text field
            // of size 30 that allows zero-length text.
            info->fields.push_back(fieldFromDeclared(fname, st.column(2, FieldType::Text).toString()));
        }
    }
    QStringList cols;
    for (size_t i = 0; i < info->fields.size(); ++i) {
        // The positions here, in `fields` and in columnList must agree, as fieldIndex() hands them
        // out.
        info->fieldByName.insert(nameKey(info->fields[i].name), int(i));
        cols << quoteName(info->fields[i].name);
    }
    info->columnList = cols.join(QStringLiteral(", "));
    {
        Stmt st = prepare(QByteArrayLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                          Access::Read);
        st.bind(1, Value(freedTriggerName(stored)));
        info->tracksFreed = st.step();
    }

    // Indexes in creation order; their stored names are "<table>$<index>".
    const QString prefix = stored + QLatin1Char('$');
    std::vector<std::pair<QString, QString>> indexNames;   // stored, shown
    {
        // Indexes that SQLite makes by itself for a constraint have no SQL text and are left out.
        Stmt st = prepare(QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"),
                          Access::Read);
        st.bind(1, Value(stored));
        while (st.step()) {
            const QString n = st.column(0, FieldType::Text).toString();
            // For the table "Orders", "Orders$ByDate" is shown as "ByDate"; an index without the
            // prefix is not listed.
            if (nameKey(n.left(prefix.size())) == nameKey(prefix))
                indexNames.emplace_back(n, n.mid(prefix.size()));
        }
    }
    for (const auto& [storedName, shown] : indexNames) {
        IndexDef ix;
        ix.name = shown;
        {
            Stmt st = prepare(QStringLiteral("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?"),
                              Access::Read);
            st.bind(1, Value(stored));
            st.bind(2, Value(storedName));
            if (st.step())
                ix.primary = st.columnInt(0) != 0;
        }
        Stmt st = prepare(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteName(storedName)), Access::Read);
        while (st.step()) {
            if (st.columnInt(5) == 0)   // not a key column (the row id)
                continue;
            ix.fields.push_back({st.column(2, FieldType::Text).toString(), st.columnInt(3) != 0});
        }
        info->indexes.push_back(std::move(ix));
    }
    tables_.insert(key, info);
    return info;
}

std::shared_ptr<const TableInfo> Connection::requireTable(const QString& name)
{
    auto t = table(name);
    if (!t)
        raise(err::TableNotFound, name);
    return t;
}

// SQLite calls this while it compiles a statement. It refuses nothing: it only raises
// preparedSchemaChange_, which prepare() and exec() lower before compiling and take afterwards, so
// that Stmt::step() knows to forget the version and statistics kept for the transaction.
int Connection::authorize(void* self, int action, const char* first, const char* second, const char*, const char*)
{
    // The schema and the statistics of the file itself: the temporary
    // schema's version is another, and so are its copies' tables.
    const auto stats = [&] { return first && qstrncmp(first, "sqlite_stat", 11) == 0; };
    bool changes = false;
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_ANALYZE:
        changes = true;
        break;
    // For these actions `first` is the table written; only the statistics tables count, since
    // ordinary rows change neither the schema nor the plans.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        changes = stats();
        break;
    case SQLITE_PRAGMA:   // one that sets the version, or lets the schema be written as a table
        changes = second && first
                  && (qstricmp(first, "schema_version") == 0 || qstricmp(first, "writable_schema") == 0);
        break;
    default:
        break;
    }
    if (changes)
        static_cast<Connection*>(self)->preparedSchemaChange_ = true;
    return SQLITE_OK;
}

} // namespace data::detail
