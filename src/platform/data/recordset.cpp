/*
 * Hands the calls of a recordset on to the cursor it owns, which does the moving, reading and
 * writing. Apart from isOpen() and close(), they reach it through need(), which raises
 * ObjectClosed when there is no cursor or the database file has been replaced. The check runs anew
 * on each call, so a set can turn closed between two of them. The cursor pointer is the only state
 * kept here.
 */
#include "platform/data/recordset.h"

#include "platform/data/cursor.h"
#include "platform/data/error.h"

namespace data {

// Defined here, where Cursor is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete one.
Recordset::Recordset() = default;
Recordset::~Recordset() = default;
// The set moved from is left with no cursor, and so answers as closed.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::Recordset(std::unique_ptr<detail::Cursor> cursor) : cursor_(std::move(cursor)) {}

namespace {
// The refusal of a closed set, out of the way of the calls that read a
// value per field and row.
[[noreturn, gnu::cold, gnu::noinline]] void refuseClosed(bool replaced)
{
    if (!replaced)
        raise(err::ObjectClosed, QStringLiteral("o conjunto de registros está fechado"));
    raise(err::ObjectClosed, QStringLiteral("o arquivo do banco de dados foi substituído depois que o conjunto "
                                            "de registros foi aberto"));
}

inline detail::Cursor& need(const std::unique_ptr<detail::Cursor>& c)
{
    // Null is tested first, as fileReplaced() needs a cursor. A refusal with the cursor still
    // there can only mean a replaced file, which picks the message.
    if (!c || c->fileReplaced()) [[unlikely]]
        refuseClosed(c != nullptr);
    return *c;
}
} // namespace

bool Recordset::isOpen() const { return cursor_ && !cursor_->fileReplaced(); }
// Does without need(), so a set whose file was replaced, or one already closed, can still be
// closed.
void Recordset::close() { cursor_.reset(); }
bool Recordset::updatable() const { return need(cursor_).updatable(); }
bool Recordset::isTable() const { return need(cursor_).isTable(); }
QString Recordset::tableName() const { return need(cursor_).tableName(); }

void Recordset::setIndex(const QString& name) { need(cursor_).setIndex(name); }
QString Recordset::index() const { return need(cursor_).index(); }
void Recordset::seek(QStringView comparison, const Values& keys) { need(cursor_).seek(comparison, keys); }
bool Recordset::noMatch() const { return need(cursor_).noMatch(); }

void Recordset::moveFirst() { need(cursor_).moveFirst(); }
void Recordset::moveLast() { need(cursor_).moveLast(); }
void Recordset::moveNext() { need(cursor_).moveNext(); }
void Recordset::movePrevious() { need(cursor_).movePrevious(); }
bool Recordset::bof() const { return need(cursor_).bof(); }
bool Recordset::eof() const { return need(cursor_).eof(); }
bool Recordset::hasCurrent() const { return need(cursor_).hasCurrent(); }
long long Recordset::recordCount() { return need(cursor_).recordCount(); }
void Recordset::refresh() { need(cursor_).refresh(); }

int Recordset::fieldCount() const { return need(cursor_).fieldCount(); }
QString Recordset::fieldName(int i) const { return need(cursor_).fieldDef(i).name; }
int Recordset::fieldIndex(const QString& name) const { return need(cursor_).fieldIndex(name); }
FieldDef Recordset::fieldDef(int i) const { return need(cursor_).fieldDef(i); }
Value Recordset::value(int i) const { return need(cursor_).value(i); }
const Value& Recordset::valueRef(int i) const { return need(cursor_).valueRef(i); }
Value Recordset::value(const QString& name) const
{
    // One check serves both calls; the name becomes a position first, so an unknown one fails
    // before any value is read.
    auto& c = need(cursor_);
    return c.value(c.requireField(name));
}
void Recordset::setValue(const QString& name, const Value& v)
{
    auto& c = need(cursor_);
    c.setValue(c.requireField(name), v);
}
void Recordset::setValue(int i, const Value& v) { need(cursor_).setValue(i, v); }

void Recordset::addNew() { need(cursor_).addNew(); }
void Recordset::edit() { need(cursor_).edit(); }
void Recordset::update() { need(cursor_).update(); }
void Recordset::cancelUpdate() { need(cursor_).cancelUpdate(); }
void Recordset::deleteCurrent() { need(cursor_).deleteCurrent(); }
Recordset::EditMode Recordset::editMode() const { return need(cursor_).editMode(); }

} // namespace data
