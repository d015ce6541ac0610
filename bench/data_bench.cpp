// The database layer against raw SQLite prepared statements doing the same
// work, on a generated table of 1,000,000 rows with a text index and a
// composite index. Prints each pair's time ratio (layer / raw) and the
// process's peak memory; then opens and walks SQL recordsets of every kind
// (unordered, ordered, sorted, joined, grouped, aggregate, a filter an
// index serves sorted by a column none gives), each in a process of its
// own, and prints the time to the first page against the raw statement
// with LIMIT, the walk's time against the raw statement walked in a
// process of its own (interleaved pairs, another workstation writing
// beside both), processor time, the walking process's peak memory and how
// long the other workstation's writes waited meanwhile, on either side.
//
// The table is generated once into $QUELVO_BENCH_DIR (default
// /tmp/quelvo-bench) and reused by later runs. With QUELVO_SQL_TRACE set,
// each walk also lists the statements that ran 5 ms or more (every one with
// QUELVO_SQL_TRACE_ALL set too) and the writes
// that waited 15 ms or more, each at its time from the walk's start: which
// statement held the file while a write waited.

#include "bench_support.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "save_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <unistd.h>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kWalk = 100'000;
constexpr int kSeeks = 10'000;
constexpr int kAdds = 10'000;

const char* const kCities[] = {"Santos", "São Paulo", "Campinas", "Ribeirão Preto", "Sorocaba", "Jundiaí",
                               "Bauru", "Marília", "Franca", "Limeira", "Piracicaba", "Taubaté",
                               "Guarujá", "São Vicente", "Praia Grande", "Itanhaém", "Peruíbe", "Registro"};
const char* const kFirst[] = {"JOSÉ", "MARIA", "ANA", "JOÃO", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO",
                              "LÚCIA", "PEDRO", "LUIZ", "MÁRCIA", "RAFAEL", "JÉSSICA", "ÂNGELA", "CÉSAR"};
const char* const kLast[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "LIMA", "PEREIRA", "FERREIRA", "COSTA",
                             "RODRIGUES", "ALMEIDA", "NASCIMENTO", "ARAÚJO", "MELO", "BARBOSA", "GONÇALVES"};

QString dbPath() { return QDir(bench::benchDir()).filePath(QStringLiteral("BENCH-v1.MDB")); }

std::string nameFor(std::mt19937& rng, int i)
{
    std::string s = kFirst[rng() % std::size(kFirst)];
    s += ' ';
    s += kLast[rng() % std::size(kLast)];
    s += ' ';
    s += std::to_string(i % 9973);
    return s;
}

std::string dateFor(std::mt19937& rng)
{
    const QDate d = QDate(2015, 1, 1).addDays(rng() % 3650);
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

void generate()
{
    const QString path = dbPath();
    if (QFileInfo::exists(path))
        return;
    std::fprintf(stderr, "Gerando %d linhas em %s ...\n", kRows, qPrintable(path));
    const QString tmp = path + QStringLiteral(".tmp");
    QFile::remove(tmp);
    {
        data::Database db = data::Database::create(tmp);
        using data::FieldType;
        data::TableDef t;
        t.name = QStringLiteral("CatBench");
        t.fields = {data::field(QStringLiteral("Código"), FieldType::Long), data::textField(QStringLiteral("Nome"), 40),
                    data::textField(QStringLiteral("Cidade"), 20), data::field(QStringLiteral("Data"), FieldType::DateTime),
                    data::field(QStringLiteral("Valor"), FieldType::Double), data::field(QStringLiteral("Pago"), FieldType::YesNo)};
        db.createTable(t);
    }
    const bench::EngineReach reach(tmp);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(tmp).constData(), &db);
    data::detail::registerTextFunctions(db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO CatBench VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    std::mt19937 rng(42);
    for (int i = 1; i <= kRows; ++i) {
        const std::string name = nameFor(rng, i), date = dateFor(rng);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, kCities[rng() % std::size(kCities)], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, (rng() % 1000000) / 100.0);
        sqlite3_bind_int(st, 6, (rng() % 2) ? -1 : 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    {
        data::Database layer = data::Database::open(tmp);
        layer.createIndex(QStringLiteral("CatBench"), {QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true});
        layer.createIndex(QStringLiteral("CatBench"), {QStringLiteral("iNome"), {{QStringLiteral("Nome")}}});
        layer.createIndex(QStringLiteral("CatBench"),
                          {QStringLiteral("iCidadeData"), {{QStringLiteral("Cidade")}, {QStringLiteral("Data")}}});
    }
    QFile::rename(tmp, path);
}

// A raw connection with the same collation and functions as the layer's.
struct Raw {
    sqlite3* db = nullptr;
    Raw()
    {
        sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        data::detail::registerTextFunctions(db);
    }
    ~Raw() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return st;
    }
};

// Reads every column of the current row, as a caller of either side would.
void readRow(sqlite3_stmt* st, int first)
{
    for (int c = first; c < sqlite3_column_count(st); ++c) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT: {
            std::string s(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(sqlite3_column_bytes(st, c)));
            benchmark::DoNotOptimize(s);
            break;
        }
        default: break;
        }
    }
}

void readRow(data::Recordset& rs)
{
    for (int c = 0; c < rs.fieldCount(); ++c) {
        data::Value v = rs.value(c);
        benchmark::DoNotOptimize(v);
    }
}

std::vector<std::string> seekNames()
{
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (int i = 0; i < kSeeks; ++i)
        names.push_back(nameFor(rng, int(rng() % kRows) + 1));
    return names;
}

// ---------------------------------------------------------------- walk

void Layer_MoveNext100k(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    for (auto _ : state) {
        auto rs = db.openTable(QStringLiteral("CatBench"));
        rs.setIndex(QStringLiteral("iNome"));
        for (int i = 0; i < kWalk && !rs.eof(); ++i) {
            readRow(rs);
            rs.moveNext();
        }
    }
}

// The raw side's connection, opened at its first work.
Raw& raw()
{
    static Raw connection;
    return connection;
}

const bench::RawWork walkRaw("Raw_MoveNext100k", [](bench::RawCall&) {
    sqlite3_stmt* st = raw().prepare("SELECT rowid, * FROM CatBench ORDER BY Nome, rowid");
    for (int i = 0; i < kWalk && sqlite3_step(st) == SQLITE_ROW; ++i)
        readRow(st, 1);
    sqlite3_finalize(st);
});
void Raw_MoveNext100k(benchmark::State& state) { bench::iterateRaw(state, "Raw_MoveNext100k"); }

// ---------------------------------------------------------------- seeks

void Layer_Seek10k(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    const auto names = seekNames();
    std::vector<QString> keys;
    for (const auto& n : names)
        keys.push_back(QString::fromStdString(n));
    for (auto _ : state) {
        auto rs = db.openTable(QStringLiteral("CatBench"));
        rs.setIndex(QStringLiteral("iNome"));
        for (const auto& k : keys) {
            rs.seek(u"=", {k});
            if (!rs.noMatch())
                readRow(rs);
        }
    }
}

const bench::RawWork seekRaw("Raw_Seek10k", [](bench::RawCall&) {
    static const auto names = seekNames();
    sqlite3_stmt* st = raw().prepare("SELECT rowid, * FROM CatBench WHERE Nome = ? ORDER BY Nome, rowid LIMIT 1");
    for (const auto& n : names) {
        sqlite3_bind_text(st, 1, n.c_str(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            readRow(st, 1);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
});
void Raw_Seek10k(benchmark::State& state) { bench::iterateRaw(state, "Raw_Seek10k"); }

void Layer_SeekComposite10k(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    std::mt19937 rng(11);
    std::vector<std::pair<QString, QDate>> keys;
    for (int i = 0; i < kSeeks; ++i)
        keys.emplace_back(QString::fromUtf8(kCities[rng() % std::size(kCities)]), QDate(2015, 1, 1).addDays(rng() % 3650));
    for (auto _ : state) {
        auto rs = db.openTable(QStringLiteral("CatBench"));
        rs.setIndex(QStringLiteral("iCidadeData"));
        for (const auto& [city, date] : keys) {
            rs.seek(u">=", {city, date});
            if (!rs.noMatch())
                readRow(rs);
        }
    }
}

const bench::RawWork seekCompositeRaw("Raw_SeekComposite10k", [](bench::RawCall&) {
    static const std::vector<std::pair<std::string, std::string>> keys = [] {
        std::mt19937 rng(11);
        std::vector<std::pair<std::string, std::string>> made;
        for (int i = 0; i < kSeeks; ++i) {
            std::string city = kCities[rng() % std::size(kCities)];
            made.emplace_back(city,
                              QDate(2015, 1, 1).addDays(rng() % 3650).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        }
        return made;
    }();
    {
        sqlite3_stmt* eq = raw().prepare("SELECT rowid, * FROM CatBench WHERE Cidade = ? AND Data = ? "
                                       "ORDER BY Cidade, Data, rowid LIMIT 1");
        sqlite3_stmt* ge = raw().prepare("SELECT rowid, * FROM CatBench WHERE Cidade = ? AND Data > ? "
                                       "ORDER BY Cidade, Data, rowid LIMIT 1");
        for (const auto& [city, date] : keys) {
            bool found = false;
            for (sqlite3_stmt* st : {eq, ge}) {
                sqlite3_bind_text(st, 1, city.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, date.c_str(), -1, SQLITE_TRANSIENT);
                if (!found && sqlite3_step(st) == SQLITE_ROW) {
                    readRow(st, 1);
                    found = true;
                }
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(eq);
        sqlite3_finalize(ge);
    }
});
void Raw_SeekComposite10k(benchmark::State& state) { bench::iterateRaw(state, "Raw_SeekComposite10k"); }

// ---------------------------------------------------------------- inserts

void Layer_AddNew10k(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    for (auto _ : state) {
        auto rs = db.openTable(QStringLiteral("CatBench"));
        db.beginTrans();
        for (int i = 0; i < kAdds; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("Código"), kRows + 1 + i);
            rs.setValue(QStringLiteral("Nome"), QStringLiteral("NOVO CLIENTE %1").arg(i));
            rs.setValue(QStringLiteral("Cidade"), QStringLiteral("Santos"));
            rs.setValue(QStringLiteral("Data"), QDate(2024, 3, 5));
            rs.setValue(QStringLiteral("Valor"), 12.5);
            rs.setValue(QStringLiteral("Pago"), true);
            rs.update();
        }
        db.rollback();
    }
}

const bench::RawWork addNewRaw("Raw_AddNew10k", [](bench::RawCall&) {
    {
        sqlite3_exec(raw().db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = raw().prepare("INSERT INTO CatBench (Código, Nome, Cidade, Data, Valor, Pago) VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kAdds; ++i) {
            const std::string name = "NOVO CLIENTE " + std::to_string(i);
            sqlite3_bind_int(st, 1, kRows + 1 + i);
            sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, "Santos", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, "2024-03-05", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 5, 12.5);
            sqlite3_bind_int(st, 6, -1);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(raw().db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
});
void Raw_AddNew10k(benchmark::State& state) { bench::iterateRaw(state, "Raw_AddNew10k"); }

// ---------------------------------------------------------------- aggregate

const char* const kAggregate = "SELECT Cidade, count(*), sum(Valor) FROM CatBench WHERE Pago = -1 GROUP BY Cidade";

void Layer_Aggregate(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    for (auto _ : state) {
        auto rs = db.query(QString::fromUtf8(kAggregate));
        for (; !rs.eof(); rs.moveNext())
            readRow(rs);
    }
}

const bench::RawWork aggregateRaw("Raw_Aggregate", [](bench::RawCall&) {
    sqlite3_stmt* st = raw().prepare(kAggregate);
    while (sqlite3_step(st) == SQLITE_ROW)
        readRow(st, 0);
    sqlite3_finalize(st);
});
void Raw_Aggregate(benchmark::State& state) { bench::iterateRaw(state, "Raw_Aggregate"); }

// ---------------------------------------------------------------- first page

// The first page (as a window's list reads it) of a result of every row.
constexpr int kFirstPage = 256;

void Layer_FirstPage1M(benchmark::State& state)
{
    data::Database db = data::Database::open(dbPath());
    for (auto _ : state) {
        auto rs = db.query(QStringLiteral("SELECT * FROM CatBench"));
        for (int i = 0; i < kFirstPage && !rs.eof(); ++i, rs.moveNext())
            readRow(rs);
    }
}

const bench::RawWork firstPageRaw("Raw_FirstPage1M", [](bench::RawCall&) {
    static sqlite3_stmt* const st = raw().prepare("SELECT * FROM CatBench LIMIT 256");
    while (sqlite3_step(st) == SQLITE_ROW)
        readRow(st, 0);
    sqlite3_reset(st);
});
void Raw_FirstPage1M(benchmark::State& state) { bench::iterateRaw(state, "Raw_FirstPage1M"); }

BENCHMARK(Layer_FirstPage1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_FirstPage1M)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_MoveNext100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_MoveNext100k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_Seek10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Seek10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_SeekComposite10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_SeekComposite10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_AddNew10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_AddNew10k)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_Aggregate)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Aggregate)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---------------------------------------------------------------- SQL walks
//
// Recordsets from SQL of every kind the program runs (unordered, ordered by
// an index, sorted by a value no index orders, joined and ordered by the
// joined table's column, grouped, joined and grouped, joined and sorted by
// a value no index orders, aggregate), each opened and walked end
// to end in a process of its own (so that its peak memory is its own),
// while this process writes one row again and again through a raw
// connection and times each write's wait. The first page (the rows a
// window's list shows first) is timed against the raw statement with
// LIMIT, prepared once; the walk against the raw statement walked whole.

constexpr int kWalkPage = 200;   // the layer's rows per page read

struct Walk {
    const char* kind;
    const char* sql;
};

const Walk kWalks[] = {
    {"unordered", "SELECT * FROM CatBench"},
    {"index order", "SELECT * FROM CatBench ORDER BY Nome"},
    {"sorted", "SELECT * FROM CatBench ORDER BY Valor"},
    {"mixed order", "SELECT * FROM CatBench ORDER BY Cidade DESC, Valor"},
    {"joined", "SELECT a.Código, a.Data, b.Nome, b.Valor FROM CatBench a JOIN CatBench b ON b.Código = a.Código "
               "ORDER BY b.Nome"},
    {"grouped", "SELECT substr(Data, 1, 7) AS Mes, count(*), sum(Valor) FROM CatBench GROUP BY Mes"},
    {"joined grp", "SELECT substr(a.Data, 1, 7) AS Mes, count(*), sum(b.Valor) FROM CatBench a JOIN CatBench b "
                   "ON b.Código = a.Código GROUP BY Mes"},
    {"joined sort", "SELECT a.Código, a.Data, b.Nome, b.Valor FROM CatBench a JOIN CatBench b ON b.Código = a.Código "
                    "ORDER BY b.Valor"},
    {"aggregate", kAggregate},
    {"filter sort", "SELECT * FROM CatBench WHERE Cidade = 'Santos' ORDER BY Valor"},
};


double sinceEpochMs(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// CPU time used so far by this process (or this thread), in milliseconds:
// what a ratio is fair on while other programs share the machine.
double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// With QUELVO_SQL_TRACE set, lists on the standard error each statement
// of the layer's connection that ran 5 ms or more (every one with
// QUELVO_SQL_TRACE_ALL set too): when it ended (ms from `origin`), how
// long it ran, and its text.
void traceStatements(double origin)
{
    if (!qEnvironmentVariableIsSet("QUELVO_SQL_TRACE"))
        return;
    static double from = 0;
    from = origin;
    auto conn = data::detail::Connection::acquire(dbPath());
    sqlite3_trace_v2(
        conn->handle(), SQLITE_TRACE_PROFILE,
        [](unsigned, void*, void* st, void* ns) {
            const double ran = double(*static_cast<long long*>(ns)) / 1e6;
            if (ran >= (qEnvironmentVariableIsSet("QUELVO_SQL_TRACE_ALL") ? 0 : 5)) {
                char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(st));
                std::fprintf(stderr, "%10.1f %8.1f  %.160s\n", sinceEpochMs(std::chrono::steady_clock::now()) - from,
                             ran, sql ? sql : "");
                sqlite3_free(sql);
            }
            return 0;
        },
        nullptr);
}

// The child's side, for kWalks[which] through the layer, or with `raw`
// through a raw connection: prints "<first page at> <walked at> <rows>
// <peak KiB> <CPU ms> <first page ms> <first page CPU ms>"; the file is
// opened and its schema read before the clocks start.
int walkChild(int which, bool raw)
{
    std::optional<data::Database> db;
    std::optional<Raw> rawDb;
    if (raw) {
        rawDb.emplace();
        // A statement begun while the writer commits waits for it, as the
        // layer's do, rather than ending at once with no row.
        sqlite3_busy_handler(rawDb->db, bench::detail::askAgainSoon, nullptr);
        sqlite3_exec(rawDb->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    } else {
        db = data::Database::open(dbPath());
        // The schema read, as on the raw side, before the clocks start.
        benchmark::DoNotOptimize(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")));
    }
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    long long rows = 0;
    std::chrono::steady_clock::time_point firstPage;
    double firstPageCpu = 0;
    auto pageRead = [&] {
        firstPage = std::chrono::steady_clock::now();
        firstPageCpu = cpuMs() - cpuStart;
    };
    if (raw) {
        sqlite3_stmt* st = rawDb->prepare(kWalks[which].sql);
        bool paged = false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            readRow(st, 0);
            if (++rows == kFirstPage) {
                pageRead();
                paged = true;
            }
        }
        if (!paged)
            pageRead();
        sqlite3_finalize(st);
    } else {
        traceStatements(sinceEpochMs(start));
        auto rs = db->query(QString::fromUtf8(kWalks[which].sql));
        for (; rows < kFirstPage && !rs.eof(); rs.moveNext(), ++rows)
            readRow(rs);
        pageRead();
        for (; !rs.eof(); rs.moveNext(), ++rows)
            readRow(rs);
    }
    const auto walked = std::chrono::steady_clock::now();
    std::printf("%.3f %.3f %lld %ld %.3f %.3f %.3f\n", sinceEpochMs(firstPage), sinceEpochMs(walked), rows,
                bench::peakMemoryKiB(), cpuMs() - cpuStart,
                std::chrono::duration<double, std::milli>(firstPage - start).count(), firstPageCpu);
    return 0;
}

// The first page of kWalks[which], with nobody writing: raw by the statement
// with LIMIT (prepared once), the median of a few runs, elapsed and
// processor time.
struct RawTimes {
    double firstPage = 0, firstPageCpu = 0;
    double layerFirstPage = 0, layerFirstPageCpu = 0;   // the layer's first page, timed alike
};

// The raw side's first page of kWalks["<which>"]: the statement with
// LIMIT, prepared once, run 5 times; it answers the medians of their
// elapsed and processor milliseconds.
const bench::RawWork firstPageLimitRaw("Raw_FirstPageLimit", [](bench::RawCall& call) {
    const std::string limited = std::string(kWalks[call.number(0)].sql) + " LIMIT " + std::to_string(kFirstPage);
    sqlite3_stmt* first = raw().prepare(limited.c_str());
    std::vector<double> times, cpus;
    for (int i = 0; i < 5; ++i) {
        const double c0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        while (sqlite3_step(first) == SQLITE_ROW)
            readRow(first, 0);
        sqlite3_reset(first);
        times.push_back(msSince(t0));
        cpus.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - c0);
    }
    sqlite3_finalize(first);
    call.answer = std::to_string(bench::median(times)) + " " + std::to_string(bench::median(cpus));
});

RawTimes rawWalk(const Walk& w)
{
    RawTimes t;
    {
        // The layer's first page the same way, with nobody else writing.
        data::Database db = data::Database::open(dbPath());
        std::vector<double> times, cpus;
        for (int i = 0; i < 6; ++i) {
            const double c0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            const auto t0 = std::chrono::steady_clock::now();
            {
                auto rs = db.query(QString::fromUtf8(w.sql));
                for (int n = 0; n < kFirstPage && !rs.eof(); rs.moveNext(), ++n)
                    readRow(rs);
            }
            if (i == 0)
                continue;   // the schema read
            times.push_back(msSince(t0));
            cpus.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - c0);
        }
        t.layerFirstPage = bench::median(times);
        t.layerFirstPageCpu = bench::median(cpus);
    }
    const QStringList raw = QString::fromStdString(
                                bench::runRaw("Raw_FirstPageLimit", std::to_string(&w - kWalks)).answer)
                                .split(QLatin1Char(' '));
    t.firstPage = raw.value(0).toDouble();
    t.firstPageCpu = raw.value(1).toDouble();
    return t;
}

// One walk of kWalks[which] in a process of its own (through the layer,
// or raw) while this process writes one row every 5 ms: its times, and how
// long the writes waited meanwhile.
struct ChildWalk {
    bool ok = false;
    double walkMs = 0, cpuMs = 0, peakMiB = 0, firstMs = 0;
    long long rows = 0;
    double waitFirst = 0, waitWalk = 0, alone = 0;
    QByteArray trace;
};

ChildWalk walkBesideWriter(const char* self, size_t which, bool raw)
{
    // Another workstation, a process of its own, writing one row every
    // 5 ms; its first saves are made with nobody else about.
    bench::OtherWorkstation writer(dbPath(), QStringLiteral("UPDATE CatBench SET Valor = Valor WHERE Código = 1"));
    constexpr size_t before = bench::OtherWorkstation::kAlone;
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QString::fromLatin1(raw ? "--sql-raw-child" : "--sql-walk-child"),
                                               QString::number(which)});
    child.waitForFinished(-1);
    const double ended = sinceEpochMs(std::chrono::steady_clock::now());
    writer.stop();
    const std::vector<bench::OtherWorkstation::Save>& writes = writer.saves();
    ChildWalk r;
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (out.size() < 7)
        return r;
    r.ok = true;
    const double firstAt = out[0].toDouble(), walkedAt = out[1].toDouble();
    r.rows = out[2].toLongLong();
    r.peakMiB = out[3].toDouble() / 1024.0;
    r.cpuMs = out[4].toDouble();
    r.firstMs = out[5].toDouble();
    for (size_t i = 0; i < writes.size(); ++i) {
        const bench::OtherWorkstation::Save& x = writes[i];
        if (i < before)
            r.alone = std::max(r.alone, x.wait);
        else if (x.start < firstAt && x.start + x.wait > firstAt - r.firstMs)
            r.waitFirst = std::max(r.waitFirst, x.wait);
        else if (x.start < walkedAt && x.start + x.wait > firstAt && x.start < ended)
            r.waitWalk = std::max(r.waitWalk, x.wait);
    }
    r.walkMs = walkedAt - firstAt + r.firstMs;
    if (qEnvironmentVariableIsSet("QUELVO_SQL_TRACE") && !raw) {
        r.trace = child.readAllStandardError();
        for (const bench::OtherWorkstation::Save& x : writes)
            if (x.wait >= 15)
                r.trace += QString::asprintf("%10.1f %8.1f  a write began and waited\n",
                                             x.start - (firstAt - r.firstMs), x.wait)
                               .toUtf8();
    }
    return r;
}

void sqlWalkReport(const char* self)
{
    // Interleaved pairs: the layer's walk, then the raw statement's, each in
    // a process of its own beside the same writer; the medians of each
    // side and of the pairs' ratios, the longest waits of all rounds. A
    // process on this kind of machine now and then runs all its life at
    // two thirds of its speed, whichever side it walks: the ratio of each
    // side's fastest walk is printed too.
    constexpr int kPairs = 5;
    std::printf("\nSQL recordsets opened and walked in a process of their own while another workstation writes "
                "one row every 5 ms\n(the first page, on both sides, the median of 5 runs with nobody writing; the "
                "walk, the median of %d interleaved pairs,\nthe raw walk beside the same writer; \"fastest\": "
                "the fastest walk of each side)\n"
                "%-12s %9s %9s %6s %6s %9s %9s %6s %7s %6s %8s %9s %9s %9s %9s\n",
                kPairs, "kind", "1st page", "raw LIMIT", "ratio", "CPU", "walk", "raw walk", "ratio", "fastest",
                "CPU", "peak MiB", "wait 1st", "wait walk", "raw wait", "wait alone");
    std::printf("%-12s %9s %9s %6s %6s %9s %9s %6s %7s %6s %8s %9s %9s %9s %9s\n", "", "ms", "ms", "", "ratio", "ms",
                "ms", "", "ratio", "ratio", "", "ms", "ms", "ms", "ms");
    for (size_t which = 0; which < std::size(kWalks); ++which) {
        const Walk& w = kWalks[which];
        // QUELVO_SQL_WALK=<kind> walks only the kinds that hold it.
        if (qEnvironmentVariableIsSet("QUELVO_SQL_WALK")
            && !QString::fromUtf8(w.kind).contains(qEnvironmentVariable("QUELVO_SQL_WALK")))
            continue;
        const RawTimes raw = rawWalk(w);
        std::vector<double> layerMs, rawMs, ratios, cpuRatios;
        double waitFirst = 0, waitWalk = 0, rawWait = 0, alone = 0, peakMiB = 0;
        long long rows = 0;
        bool failed = false;
        for (int pair = 0; pair < kPairs && !failed; ++pair) {
            const ChildWalk ours = walkBesideWriter(self, which, false);
            const ChildWalk theirs = walkBesideWriter(self, which, true);
            if (!ours.ok || !theirs.ok || ours.rows != theirs.rows) {
                failed = true;
                break;
            }
            if (pair == 0 && !ours.trace.isEmpty())
                std::fprintf(stderr, "%s: statements (ended at ms, ran ms)\n%s", w.kind, ours.trace.constData());
            layerMs.push_back(ours.walkMs);
            rawMs.push_back(theirs.walkMs);
            ratios.push_back(ours.walkMs / std::max(0.001, theirs.walkMs));
            cpuRatios.push_back(ours.cpuMs / std::max(0.001, theirs.cpuMs));
            waitFirst = std::max(waitFirst, ours.waitFirst);
            waitWalk = std::max(waitWalk, ours.waitWalk);
            rawWait = std::max({rawWait, theirs.waitFirst, theirs.waitWalk});
            alone = std::max({alone, ours.alone, theirs.alone});
            peakMiB = std::max(peakMiB, ours.peakMiB);
            rows = ours.rows;
        }
        if (failed) {
            std::printf("%-12s a walk failed, or the two gave different rows\n", w.kind);
            continue;
        }
        const double fastest = *std::min_element(layerMs.begin(), layerMs.end())
                               / std::max(0.001, *std::min_element(rawMs.begin(), rawMs.end()));
        std::printf("%-12s %9.2f %9.2f %6.2f %6.2f %9.0f %9.0f %6.2f %7.2f %6.2f %8.1f %9.2f %9.2f %9.2f %9.2f\n",
                    w.kind, raw.layerFirstPage, raw.firstPage, raw.layerFirstPage / raw.firstPage,
                    raw.layerFirstPageCpu / std::max(0.001, raw.firstPageCpu), bench::median(layerMs),
                    bench::median(rawMs), bench::median(ratios), fastest, bench::median(cpuRatios), peakMiB, waitFirst,
                    waitWalk, rawWait, alone);
        std::printf("%-12s %s (%lld rows)\n", "", w.sql, rows);
    }
    std::printf("(%d rows a page read; a write waits on a statement that holds the file's read lock)\n", kWalkPage);
}

} // namespace

int main(int argc, char** argv)
{
    bench::serveRawSide();
    generate();
    if (argc > 2 && std::string(argv[1]) == "--sql-walk-child")
        return walkChild(std::atoi(argv[2]), false);
    if (argc > 2 && std::string(argv[1]) == "--sql-raw-child")
        return walkChild(std::atoi(argv[2]), true);
    bool sqlWalk = true;   // --no-sql-walk leaves the SQL walk out (to profile the rest alone)
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-sql-walk") {
            sqlWalk = false;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios("Layer", "Raw");
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak memory: %.1f MiB; database file: %.1f MiB\n", usage.ru_maxrss / 1024.0,
                QFileInfo(dbPath()).size() / (1024.0 * 1024.0));
    if (sqlWalk)
        sqlWalkReport(argv[0]);
    return 0;
}
