// The rules of the rows of a table this layer made, read from its
// columns' declared types once its CREATE text is found to be the layer's
// own.

#include "platform/data/file/row_rules.h"

#include "platform/data/connection.h"

#include <QStringList>

namespace data::detail {

namespace {

RegraDaColuna regraDe(const FieldDef& f)
{
    RegraDaColuna r;
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
        r.forma = RegraDaColuna::Texto;
        r.vazioRecusado = !f.allowZeroLength;
        if (f.type == FieldType::Text && f.size > 0)
            r.maximoDeCaracteres = quint32(f.size);
        break;
    case FieldType::DateTime:
        r.forma = RegraDaColuna::Data;
        break;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        r.forma = RegraDaColuna::Inteiro;
        std::tie(r.minimo, r.maximo) = integerRange(f.type);
        break;
    case FieldType::Single:
    case FieldType::Double:
        r.forma = RegraDaColuna::Real;
        break;
    case FieldType::YesNo:
        r.forma = RegraDaColuna::SimNao;
        break;
    }
    return r;
}

QByteArray texto(sqlite3_stmt* st, int coluna)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, coluna));
    return t ? QByteArray(t, sqlite3_column_bytes(st, coluna)) : QByteArray();
}

} // namespace

bool regrasDaTabela(sqlite3* db, const QByteArray& tabela, std::vector<RegraDaColuna>& regras)
{
    regras.clear();
    // The table's CREATE text, the one line of the schema that names it.
    QByteArray criada;
    int linhas = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st, nullptr)
            != SQLITE_OK
        || sqlite3_bind_text(st, 1, tabela.constData(), int(tabela.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        criada = texto(st, 0);
        ++linhas;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || linhas != 1)
        return false;
    // The text this layer writes for the columns as the engine read them.
    const QString nome = QString::fromUtf8(tabela);
    const QByteArray xinfo = "PRAGMA table_xinfo(" + quoteName(nome).toUtf8() + ")";
    st = nullptr;
    if (sqlite3_prepare_v2(db, xinfo.constData(), int(xinfo.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    QStringList colunas;
    bool guardadas = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        guardadas = guardadas && sqlite3_column_int(st, 6) == 0;
        const FieldDef f = fieldFromDeclared(QString::fromUtf8(texto(st, 1)), QString::fromUtf8(texto(st, 2)));
        colunas << columnDefinition(f);
        regras.push_back(regraDe(f));
    }
    sqlite3_finalize(st);
    const QString feita = createTableStatement(nome, colunas);
    if (rc != SQLITE_DONE || !guardadas || regras.empty() || feita.toUtf8() != criada) {
        regras.clear();
        return false;
    }
    return true;
}

} // namespace data::detail
