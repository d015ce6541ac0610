// The rules of the rows of a table this layer made, read from its
// columns' declared types once its CREATE text is found to be the layer's
// own.

#include "platform/data/file/row_rules.h"

#include "platform/data/connection.h"

#include <QStringList>

namespace data::detail {

namespace {

ColumnRule ruleOf(const FieldDef& f)
{
    ColumnRule r;
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
        r.form = ColumnRule::Text;
        r.emptyRefused = !f.allowZeroLength;
        if (f.type == FieldType::Text && f.size > 0)
            r.maxCharacters = quint32(f.size);
        break;
    case FieldType::DateTime:
        r.form = ColumnRule::Date;
        break;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        r.form = ColumnRule::Integer;
        std::tie(r.minimum, r.maximum) = integerRange(f.type);
        break;
    case FieldType::Single:
    case FieldType::Double:
        r.form = ColumnRule::Real;
        break;
    case FieldType::YesNo:
        r.form = ColumnRule::YesNo;
        break;
    }
    return r;
}

QByteArray text(sqlite3_stmt* st, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return t ? QByteArray(t, sqlite3_column_bytes(st, column)) : QByteArray();
}

} // namespace

bool tableRules(sqlite3* db, const QByteArray& table, std::vector<ColumnRule>& rules)
{
    rules.clear();
    // The table's CREATE text, the one line of the schema that names it.
    QByteArray created;
    int rowCount = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st, nullptr)
            != SQLITE_OK
        || sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        created = text(st, 0);
        ++rowCount;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || rowCount != 1)
        return false;
    // The text this layer writes for the columns as the engine read them.
    const QString name = QString::fromUtf8(table);
    const QByteArray xinfo = "PRAGMA table_xinfo(" + quoteName(name).toUtf8() + ")";
    st = nullptr;
    if (sqlite3_prepare_v2(db, xinfo.constData(), int(xinfo.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    QStringList indexColumns;
    bool stored = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        stored = stored && sqlite3_column_int(st, 6) == 0;
        const FieldDef f = fieldFromDeclared(QString::fromUtf8(text(st, 1)), QString::fromUtf8(text(st, 2)));
        indexColumns << columnDefinition(f);
        rules.push_back(ruleOf(f));
    }
    sqlite3_finalize(st);
    const QString made = createTableStatement(name, indexColumns);
    if (rc != SQLITE_DONE || !stored || rules.empty() || made.toUtf8() != created) {
        rules.clear();
        return false;
    }
    return true;
}

} // namespace data::detail
