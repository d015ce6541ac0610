// The work of a walk, counted in SQLite's own steps rather than timed: every
// read shape of the sale search (each key's range, with no heading clicked
// and with each heading), walked through a result of tens of thousands of
// rows, steps SQLite's virtual machine at most a few times as often as the
// statement run once straight through, and no statement of the walk that
// reads the file does more than a part of that. A walk whose slices read
// again the rows the slices before them read grows with the square of the
// rows, and fails here on any machine.

#include "fixture.h"
#include "platform/data/connection.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/sorted_copy.h"
#include "platform/data/engine/staged_result.h"
#include "support/layer_clock.h"

#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

using data::Value;

namespace {

constexpr int kSearchedSales = 20'000;
constexpr int kSearchedCustomers = 4'000;
constexpr int kProducts = kSearchedSales / 100;

// Sums, while it lives, the virtual machine's steps of every run of a
// statement on `conn` (and on the private connections a walk opens to sort
// a copy), keeps each run's steps, and the most of one run of
// a statement that reads a table of the file: one that names a table of
// `fileTables` after FROM or JOIN (not a copy of it in a temporary table,
// which goes by the table's name after AS).
struct StepsOfAWalk {
    StepsOfAWalk(std::shared_ptr<data::detail::Connection> c, const QStringList& fileTables)
        : conn(std::move(c)),
          readsTheFile(QStringLiteral("\\b(FROM|JOIN)\\s+\\(*\\s*(main\\.)?\"?(%1)\"?\\b").arg(fileTables.join(QLatin1Char('|'))),
                       QRegularExpression::CaseInsensitiveOption)
    {
        sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_PROFILE, &StepsOfAWalk::counted, this);
        current() = this;
        data::detail::sortedCopyOpened = [](sqlite3* db) {
            sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &StepsOfAWalk::counted, current());
        };
    }
    ~StepsOfAWalk()
    {
        sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
        data::detail::sortedCopyOpened = nullptr;
        current() = nullptr;
    }
    static StepsOfAWalk*& current()
    {
        static StepsOfAWalk* walk = nullptr;
        return walk;
    }
    static int counted(unsigned, void* arg, void* p, void*)
    {
        auto* self = static_cast<StepsOfAWalk*>(arg);
        if (!self)
            return 0;
        auto* st = static_cast<sqlite3_stmt*>(p);
        const qint64 steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        self->total += steps;
        self->runs.emplace_back(QString::fromUtf8(sqlite3_sql(st)), steps);
        if (steps > self->most && self->readsTheFile.match(self->runs.back().first).hasMatch()) {
            self->most = steps;
            self->mostSql = self->runs.back().first;
        }
        return 0;
    }
    StepsOfAWalk(const StepsOfAWalk&) = delete;
    StepsOfAWalk& operator=(const StepsOfAWalk&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    QRegularExpression readsTheFile;
    qint64 total = 0;
    std::vector<std::pair<QString, qint64>> runs;
    qint64 most = 0;
    QString mostSql;
};

// The virtual machine's steps of `sql` run once, every row read, on `conn`.
qint64 stepsOfOneRun(sqlite3* db, const QString& sql, const data::Values& params)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return 0;
    }
    for (int i = 0; i < int(params.size()); ++i) {
        const Value& v = params[size_t(i)];
        if (v.kind() == Value::Kind::Text)
            sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(st, i + 1, v.toInt());
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    const qint64 steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
    sqlite3_finalize(st);
    return steps;
}

// Whether SQLite's plan for `sql` sorts rows with a temporary B-tree.
bool sortsItsRows(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return false;
    }
    bool sorts = false;
    while (sqlite3_step(st) == SQLITE_ROW)
        sorts = sorts || std::strstr(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), "TEMP B-TREE");
    sqlite3_finalize(st);
    return sorts;
}

} // namespace

class WalkWork : public DataTest {
protected:
    void SetUp() override
    {
        using data::FieldType;
        using data::field;
        using data::textField;
        auto table = [&](const char* name, std::vector<data::FieldDef> fields, std::vector<data::IndexDef> indexes) {
            db_.createTable({QString::fromUtf8(name), std::move(fields), std::move(indexes)});
        };
        auto index = [](const char* name, std::initializer_list<const char*> fields, bool primary = false) {
            data::IndexDef ix{QString::fromUtf8(name), {}, primary};
            for (const char* f : fields)
                ix.fields.push_back({QString::fromUtf8(f)});
            return ix;
        };
        // The sale search's tables, indexed as the shop's are.
        table("CatVenda",
              {field(QStringLiteral("Documento"), FieldType::Long), field(QStringLiteral("CodCli"), FieldType::Long),
               field(QStringLiteral("CodLoja"), FieldType::Long), field(QStringLiteral("CodFuncionario"), FieldType::Long),
               field(QStringLiteral("DtPedido"), FieldType::DateTime), field(QStringLiteral("Total"), FieldType::Double)},
              {index("Documento", {"Documento"}, true), index("Fornecedor", {"CodCli", "Documento"}),
               index("SoFornecedor", {"CodCli"}), index("iData", {"DtPedido"})});
        table("CatFicha", {field(QStringLiteral("Código"), FieldType::Long), textField(QStringLiteral("Nome"), 40)},
              {index("iCódigo", {"Código"}, true), index("iNome", {"Nome", "Código"}), index("iSóNome", {"Nome"})});
        table("CatLoja", {field(QStringLiteral("Código"), FieldType::Long), textField(QStringLiteral("Nome"), 40)},
              {index("iCódigo", {"Código"}, true), index("iNome", {"Nome", "Código"}), index("iSóNome", {"Nome"})});
        table("CatTecnico",
              {field(QStringLiteral("Código"), FieldType::Long), textField(QStringLiteral("Nome"), 40),
               textField(QStringLiteral("uApelido"), 20)},
              {index("iApelido", {"uApelido"}), index("iCódigo", {"Código"}, true), index("inome", {"Nome", "Código"})});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatFicha (Código, Nome) SELECT i, char(65 + i % 26, 97 + i * 7 % 26) "
                                   "|| printf(' Cliente %04d', i * 37 % 1000) FROM k"),
                    {kSearchedCustomers});
        db_.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Centro'), (2, 'Filial'), "
                                   "(3, 'Loja Norte')"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 12) "
                                   "INSERT INTO CatTecnico (Código, Nome, uApelido) SELECT i, printf('Vendedor %d', i), "
                                   "char(65 + i * 5 % 26) || ' vendedor' FROM k"));
        table("CatItem", {textField(QStringLiteral("Coditem"), 13), textField(QStringLiteral("Descrição"), 40)},
              {index("iCódigo", {"Coditem"}, true), index("iDescrição", {"Descrição"})});
        table("CatVendaProd",
              {field(QStringLiteral("Documento"), FieldType::Long), textField(QStringLiteral("CodProd"), 13),
               field(QStringLiteral("Quantidade"), FieldType::Single),
               field(QStringLiteral("PreçoUnitário"), FieldType::Double), field(QStringLiteral("Linha"), FieldType::Single)},
              {index("Documento", {"Documento"}), index("Produtos", {"CodProd", "Documento"})});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatItem (Coditem, Descrição) SELECT printf('%06d', i * 7 % ?), "
                                   "printf('Produto %03d', i * 11 % 97) FROM k"),
                    {kProducts, kProducts});
        // A line for each sale, a hundred for each product.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha) "
                                   "SELECT i, printf('%06d', i * 13 % ?), i % 7 + 1, (i * 17 % 900) / 4.0, 1 FROM k"),
                    {kSearchedSales, kProducts});
        table("CatContasPR",
              {field(QStringLiteral("Código"), FieldType::Double), field(QStringLiteral("CodPessoa"), FieldType::Long),
               field(QStringLiteral("Vencimento"), FieldType::DateTime), field(QStringLiteral("Valor"), FieldType::Double),
               field(QStringLiteral("Emissão"), FieldType::DateTime), textField(QStringLiteral("FormaPgto"), 50),
               textField(QStringLiteral("Documento"), 15), textField(QStringLiteral("Descrição"), 50),
               textField(QStringLiteral("PagRec"), 1), textField(QStringLiteral("Pago"), 1),
               field(QStringLiteral("Dtpgto"), FieldType::DateTime), field(QStringLiteral("CodOriginal"), FieldType::Double),
               textField(QStringLiteral("Status"), 1), field(QStringLiteral("NumParcelas"), FieldType::Integer),
               field(QStringLiteral("Linha"), FieldType::Integer), field(QStringLiteral("Loja"), FieldType::Long)},
              {index("iCódigo", {"Código"}, true), index("idxpag", {"Pago", "Vencimento"}),
               index("iVencimento", {"Vencimento"}), index("Pago", {"Vencimento", "CodPessoa", "Pago"}),
               index("Parcelas", {"Status", "CodOriginal"}), index("Sacador", {"CodPessoa"})});
        // Receivables and payables due over two years, half of them paid.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatContasPR (Código, CodPessoa, Vencimento, Valor, PagRec, Pago, Dtpgto, "
                                   "Status, CodOriginal, NumParcelas, Linha, Loja) SELECT i, i * 7 % ? + 1, "
                                   "date('2024-01-01', '+' || (i * 13 % 730) || ' days'), (i % 300) * 1.5, "
                                   "CASE WHEN i % 5 = 0 THEN 'P' ELSE 'R' END, CASE WHEN i % 2 = 0 THEN 'S' ELSE 'N' END, "
                                   "date('2024-01-01', '+' || (i * 13 % 730 + i % 9) || ' days'), 'V', i, 1, 1, i % 4 + 1 "
                                   "FROM k"),
                    {kSearchedSales, kSearchedCustomers});
        // Sales in no order of their number; customers past the last and
        // stores and employees that are gone find none.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total) "
                                   "SELECT i * 7919 % ? + 1, i * 13 % (? + 50) + 1, i % 4 + 1, i % 14 + 1, "
                                   "printf('2024-%02d-%02d', i % 12 + 1, i % 28 + 1), (i * 31 % 2000) * 2.5 FROM k"),
                    {kSearchedSales, kSearchedSales, kSearchedCustomers});
    }

    // Walks `sql` through, as a list reads it, with the sorts of a slice
    // and the direct runs of a statement over a large table never too long,
    // and with every one too long (read over a copy), and
    // expects that it steps SQLite's virtual machine at most a few times as
    // often as the statement run once, no statement of the file more than
    // a third of that. A result whose runs of ties are all short (a day's
    // rows) is not read with every sort too long.
    void expectWalkWithinSteps(const QString& label, const QString& sql, const data::Values& params,
                               bool everySortTooLong = true)
    {
        testing_support::LayerClockHeld clock;
        auto conn = data::detail::Connection::acquire(path_);
        for (const auto sortLimit : {std::chrono::microseconds(std::chrono::hours(1)), std::chrono::microseconds(0)}) {
            if (sortLimit.count() == 0 && !everySortTooLong)
                break;
            data::detail::slicedSortLimit = sortLimit;
            data::detail::stagingDirectLimit = sortLimit;
            SCOPED_TRACE(testing::Message() << label.toStdString() << (sortLimit.count() == 0 ? ", every sort too long" : ""));
            const qint64 raw = stepsOfOneRun(conn->handle(), sql, params);
            long long rows = 0;
            StepsOfAWalk walk(conn, {QStringLiteral("CatVenda"), QStringLiteral("CatVendaProd"), QStringLiteral("CatItem"),
                                     QStringLiteral("CatFicha"), QStringLiteral("CatLoja"), QStringLiteral("CatTecnico")});
            {
                auto rs = db_.query(sql, params);
                for (; !rs.eof(); rs.moveNext())
                    ++rows;
            }
            const qint64 total = walk.total, runs = qint64(walk.runs.size());
            const std::pair<QString, qint64> most{walk.mostSql, walk.most};
            if (std::getenv("QUELVO_WALK_STEPS"))
                for (const auto& [text, steps] : walk.runs)
                    if (steps > raw / 20)
                        std::printf("  %9lld %s\n", steps, qPrintable(text.left(200)));
            EXPECT_GT(rows, kSearchedSales / 4);
            std::printf("%-45s %s raw %9lld walk %9lld (%.2fx) in %lld statements, most %lld\n", qPrintable(label),
                        sortLimit.count() == 0 ? "copy" : "    ", raw, total, double(total) / double(raw), runs,
                        most.second);
            // A result SQLite sorts (in part or whole) is sorted again, or
            // copied and indexed; one that indexes give in order is read
            // once, a slice after another.
            const bool sorts = sortsItsRows(conn->handle(), sql);
            EXPECT_LE(total, (sorts ? 3.5 : 1.5) * double(raw)) << runs << " statements";
            // Each statement that reads the file ends at a count of rows (a
            // sort too long for a slice goes over a copy made in short steps).
            if (!sorts || sortLimit.count() == 0) {
                EXPECT_LE(most.second, raw / 3) << most.first.toStdString();
            }
        }
    }
};

// The sale search: its statement (a sale with its store, customer and
// employee), by each key's range, sorted by the key or by each heading.
TEST_F(WalkWork, EverySaleSearchIsWalkedWithinAFewTimesTheStepsOfItsStatement)
{
    const QString select = QStringLiteral(
        "SELECT CatVenda.Documento AS NDocumento, CatLoja.Nome, CatFicha.Nome, CatVenda.DtPedido, CatVenda.Total, "
        "CatTecnico.uApelido FROM ((CatVenda LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código) "
        "LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código) LEFT JOIN CatFicha ON CatVenda.CodCli = "
        "CatFicha.Código");
    auto byName = [](const char* field) {
        return QStringLiteral(" WHERE %1 >= ? AND (%1 <= ? OR %1 LIKE ? ESCAPE '\\')").arg(QString::fromUtf8(field));
    };
    struct Key {
        const char* name;
        QString where;
        data::Values params;
        const char* field;
    };
    const data::Values names{Value(QStringLiteral("A")), Value(QStringLiteral("Z")), Value(QStringLiteral("Z%"))};
    const Key keys[] = {
        {"number", QStringLiteral(" WHERE CatVenda.Documento BETWEEN ? AND ?"), {Value(1), Value(kSearchedSales)},
         "CatVenda.Documento"},
        {"customer", byName("CatFicha.Nome"), names, "CatFicha.Nome"},
        {"store", byName("CatLoja.Nome"), names, "CatLoja.Nome"},
        {"employee", byName("CatTecnico.uApelido"), names, "CatTecnico.uApelido"},
    };
    const char* headings[] = {nullptr,         "CatVenda.Documento", "CatLoja.Nome", "CatFicha.Nome",
                              "CatVenda.DtPedido", "CatVenda.Total",   "CatTecnico.uApelido"};
    for (const Key& key : keys)
        for (const char* heading : headings)
            expectWalkWithinSteps(QString::fromUtf8(key.name) + QStringLiteral(" by ")
                                      + QString::fromUtf8(heading ? heading : "its key"),
                                  select + key.where + QStringLiteral(" ORDER BY ")
                                      + QString::fromUtf8(heading ? heading : key.field),
                                  key.params);
}

// The history of the products' sales over a period (each line with its
// product, sale, customer and store) in the order of the sales' dates,
// which an index gives, and the products with their lines sorted by
// price: each row of a product stands beside a hundred of its lines, and
// no step of a copy copies more than a part of them.
TEST_F(WalkWork, ProductsWithTheirLinesAreWalkedWithinAFewTimesTheStepsOfTheirStatement)
{
    expectWalkWithinSteps(
        QStringLiteral("history by date"),
        QStringLiteral("SELECT CatVendaProd.CodProd, CatItem.Descrição, CatVendaProd.Quantidade, CatVenda.DtPedido, "
                       "CatVendaProd.PreçoUnitário, CatFicha.Nome AS Fichav, CatLoja.Nome AS Lojav, CatVenda.Documento "
                       "FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem "
                       "LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento "
                       "LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código "
                       "LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código "
                       "WHERE CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ? ORDER BY CatVenda.DtPedido"),
        {Value(QStringLiteral("2024-01-01")), Value(QStringLiteral("2024-12-31 23:59:59"))});
    expectWalkWithinSteps(QStringLiteral("products' lines by price"),
                          QStringLiteral("SELECT i.Coditem, i.Descrição, p.Quantidade, p.PreçoUnitário FROM CatItem i "
                                         "JOIN CatVendaProd p ON p.CodProd = i.Coditem ORDER BY p.PreçoUnitário DESC"),
                          {});
}

// The receivables grid of a year: those due within the year (the due
// date's range first, as the grid gives it) and, of them, those of the
// period by their due date or the date they were paid, in the order of
// the due date (a slice sorts the few rows due on one day).
TEST_F(WalkWork, TheReceivablesOfAYearAreWalkedWithinAFewTimesTheStepsOfTheirStatement)
{
    expectWalkWithinSteps(
        QStringLiteral("receivables of a year"),
        QStringLiteral("SELECT c.Código AS código, c.PagRec AS pagrec, c.Pago AS pago, c.Vencimento AS vencimento, "
                       "c.Dtpgto AS dtpgto, c.Valor AS valor, f.Nome AS nomepessoa, c.Descrição AS descrição, "
                       "l.Nome AS nomeloja FROM CatContasPR c LEFT JOIN CatFicha f ON c.CodPessoa = f.Código "
                       "LEFT JOIN CatLoja l ON c.Loja = l.Código WHERE c.Vencimento BETWEEN ? AND ? AND "
                       "c.PagRec = 'R' AND (CASE WHEN c.Pago = 'N' THEN c.Vencimento ELSE c.Dtpgto END) BETWEEN ? AND ? "
                       "ORDER BY c.Vencimento, c.PagRec, c.Pago"),
        {Value(QStringLiteral("2024-01-01")), Value(QStringLiteral("2024-12-31 23:59:59")),
         Value(QStringLiteral("2024-01-01")), Value(QStringLiteral("2024-12-31 23:59:59"))},
        false);
}
