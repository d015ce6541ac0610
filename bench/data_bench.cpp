// The database layer against raw SQLite prepared statements doing the same
// work, on a generated table of 1,000,000 rows with a text index and a
// composite index. Prints each pair's time ratio (layer / raw) and the
// process's peak memory; then walks an SQL recordset over every row in a
// process of its own and prints its time, its peak memory and how long
// another workstation's writes waited meanwhile.
//
// The table is generated once into $QUELVO_BENCH_DIR (default
// /tmp/quelvo-bench) and reused by later runs.

#include "bench_support.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <thread>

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

void Raw_MoveNext100k(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        sqlite3_stmt* st = raw.prepare("SELECT rowid, * FROM CatBench ORDER BY Nome, rowid");
        for (int i = 0; i < kWalk && sqlite3_step(st) == SQLITE_ROW; ++i)
            readRow(st, 1);
        sqlite3_finalize(st);
    }
}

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

void Raw_Seek10k(benchmark::State& state)
{
    Raw raw;
    const auto names = seekNames();
    for (auto _ : state) {
        sqlite3_stmt* st = raw.prepare("SELECT rowid, * FROM CatBench WHERE Nome = ? ORDER BY Nome, rowid LIMIT 1");
        for (const auto& n : names) {
            sqlite3_bind_text(st, 1, n.c_str(), int(n.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                readRow(st, 1);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
}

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

void Raw_SeekComposite10k(benchmark::State& state)
{
    Raw raw;
    std::mt19937 rng(11);
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 0; i < kSeeks; ++i) {
        std::string city = kCities[rng() % std::size(kCities)];
        keys.emplace_back(city, QDate(2015, 1, 1).addDays(rng() % 3650).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    }
    for (auto _ : state) {
        sqlite3_stmt* eq = raw.prepare("SELECT rowid, * FROM CatBench WHERE Cidade = ? AND Data = ? "
                                       "ORDER BY Cidade, Data, rowid LIMIT 1");
        sqlite3_stmt* ge = raw.prepare("SELECT rowid, * FROM CatBench WHERE Cidade = ? AND Data > ? "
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
}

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

void Raw_AddNew10k(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = raw.prepare("INSERT INTO CatBench (Código, Nome, Cidade, Data, Valor, Pago) VALUES (?, ?, ?, ?, ?, ?)");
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
        sqlite3_exec(raw.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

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

void Raw_Aggregate(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        sqlite3_stmt* st = raw.prepare(kAggregate);
        while (sqlite3_step(st) == SQLITE_ROW)
            readRow(st, 0);
        sqlite3_finalize(st);
    }
}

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

void Raw_FirstPage1M(benchmark::State& state)
{
    Raw raw;
    sqlite3_stmt* st = raw.prepare("SELECT * FROM CatBench LIMIT 256");
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW)
            readRow(st, 0);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

BENCHMARK(Layer_FirstPage1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_FirstPage1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_MoveNext100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_MoveNext100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_Seek10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Seek10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_SeekComposite10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_SeekComposite10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_AddNew10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_AddNew10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_Aggregate)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Aggregate)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- SQL walk
//
// A recordset from SQL over every row, opened and walked end to end in a
// process of its own (so that its peak memory is its own), while this
// process writes one row again and again through a raw connection and times
// each write's wait.

constexpr int kWalkPage = 200;   // the layer's rows per page read
const char* const kWalkSql = "SELECT * FROM CatBench";

double sinceEpochMs(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// CPU time used so far by this process (or this thread), in milliseconds:
// what a ratio is fair on while other programs share the machine.
double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The child's side: prints "<opened at> <walked at> <rows> <peak KiB> <CPU ms>".
int walkChild()
{
    const double cpuStart = cpuMs();
    data::Database db = data::Database::open(dbPath());
    auto rs = db.query(QString::fromUtf8(kWalkSql));
    const auto opened = std::chrono::steady_clock::now();
    long long rows = 0;
    for (; !rs.eof(); rs.moveNext()) {
        readRow(rs);
        ++rows;
    }
    const auto walked = std::chrono::steady_clock::now();
    std::printf("%.3f %.3f %lld %ld %.3f\n", sinceEpochMs(opened), sinceEpochMs(walked), rows, bench::peakMemoryKiB(),
                cpuMs() - cpuStart);
    return 0;
}

void sqlWalkReport(const char* self)
{
    // Raw SQLite doing the same walk, for the time ratio.
    double rawMs = 0, rawCpuMs = 0;
    {
        const double cpu0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        Raw raw;
        sqlite3_stmt* st = raw.prepare(kWalkSql);
        while (sqlite3_step(st) == SQLITE_ROW)
            readRow(st, 0);
        sqlite3_finalize(st);
        rawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        rawCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    }

    struct Write {
        double start, wait;
    };
    std::vector<Write> writes;
    std::mutex writesLock;
    auto written = [&] {
        const std::lock_guard<std::mutex> hold(writesLock);
        return writes.size();
    };
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        Raw raw;
        sqlite3_busy_timeout(raw.db, 60000);
        sqlite3_stmt* st = raw.prepare("UPDATE CatBench SET Valor = Valor WHERE Código = 1");
        while (!stop) {
            const auto t0 = std::chrono::steady_clock::now();
            sqlite3_step(st);
            sqlite3_reset(st);
            const auto t1 = std::chrono::steady_clock::now();
            const std::lock_guard<std::mutex> hold(writesLock);
            writes.push_back({sinceEpochMs(t0), std::chrono::duration<double, std::milli>(t1 - t0).count()});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sqlite3_finalize(st);
    });
    // How long one write takes with nobody else about, for comparison.
    while (written() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double alone = 0;
    const size_t before = 20;
    {
        const std::lock_guard<std::mutex> hold(writesLock);
        for (size_t i = 0; i < before; ++i)
            alone = std::max(alone, writes[i].wait);
    }
    QProcess child;
    const auto started = std::chrono::steady_clock::now();
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--sql-walk-child")});
    child.waitForFinished(-1);
    stop = true;
    writer.join();
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
    if (out.size() < 5) {
        std::printf("\nSQL walk: the child failed\n");
        return;
    }
    const double opened = out[0].toDouble(), walked = out[1].toDouble();
    const long long rows = out[2].toLongLong();
    const double peakMiB = out[3].toDouble() / 1024.0;
    const double childCpuMs = out[4].toDouble();
    double waitOpen = 0, waitWalk = 0;
    for (size_t i = before; i < writes.size(); ++i) {
        const Write& w = writes[i];
        if (w.start < opened)
            waitOpen = std::max(waitOpen, w.wait);
        else if (w.start < walked)
            waitWalk = std::max(waitWalk, w.wait);
    }
    const double openMs = opened - sinceEpochMs(started), walkMs = walked - opened;
    const double pageMs = walkMs / std::max<double>(1, double(rows) / kWalkPage);
    std::printf("\nSQL recordset over %lld rows (%s): open %.0f ms, walk %.0f ms, raw SQLite %.0f ms, ratio %.2f\n",
                rows, kWalkSql, openMs, walkMs, rawMs, (openMs + walkMs) / rawMs);
    std::printf("  CPU time: layer %.0f ms (opening the file included), raw SQLite %.0f ms (opening included), "
                "ratio %.2f\n",
                childCpuMs, rawCpuMs, childCpuMs / rawCpuMs);
    std::printf("  peak memory of the walking process: %.1f MiB\n", peakMiB);
    std::printf("  another workstation's single-row write took at most %.2f ms during the walk "
                "(%.2f ms with nobody else about; one page read: %.2f ms), %.0f ms while it was opened; "
                "%zu writes\n",
                waitWalk, alone, pageMs, waitOpen, writes.size() - before);
}

} // namespace

int main(int argc, char** argv)
{
    generate();
    if (argc > 1 && std::string(argv[1]) == "--sql-walk-child")
        return walkChild();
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
