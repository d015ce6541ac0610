// The repair of the large shop with one page of its sales' lines lost,
// beside a plain VACUUM INTO of the sound shop on a raw SQLite connection:
// each run once on its own copy of the shop, its elapsed time printed with
// its ratio to the VACUUM INTO, the rows kept beside the rows written, and
// the rows the repair could not read. The shop is the one the large shop's
// benchmark makes once into QUELVO_BENCH_DIR; the copies lie beside it.

#include "bench_support.h"
#include "large_shop_data.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/file/file_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sqlite3.h>

namespace {

double seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The first page of CatVendaProd's tree at `depth` (1: the root's
// children) of the kind `kind`, as the engine's account of pages gives it.
// In the raw side.
int pageOf(const QString& path, const char* kind, int depth, int nth)
{
    sqlite3* raw = nullptr;
    sqlite3_stmt* st = nullptr;
    int page = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = 'CatVendaProd' AND pagetype = ?1 "
                                   "AND length(path) = 4 * ?2 + 1 ORDER BY path LIMIT 1 OFFSET ?3", -1, &st, nullptr)
               == SQLITE_OK) {
        sqlite3_bind_text(st, 1, kind, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, depth);
        sqlite3_bind_int(st, 3, nth);
        if (sqlite3_step(st) == SQLITE_ROW)
            page = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return page;
}

// The rows of every table of the file at `path`, read by a raw connection.
qint64 allRows(const QString& path)
{
    sqlite3* raw = nullptr;
    qint64 rows = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        data::detail::registerTextFunctions(raw);
        QList<QByteArray> tables;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QByteArray& t : tables) {
            const QByteArray sql = "SELECT count(*) FROM \"" + QByteArray(t).replace("\"", "\"\"") + "\"";
            if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                rows += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(raw);
    return rows;
}

// The raw side's works on the file at the end of their argument: the page
// to damage found (PageOf "<kind> <depth> <nth> <path>", answering the
// page), a plain VACUUM INTO "vacuum.db" beside it (Vacuum "<path>",
// answering SQLite's code) and the engine's full check of it (Check
// "<path>"); each timed from its statement's start to its end.
QString pathAfter(const bench::RawCall& call, int words)
{
    size_t at = 0;
    for (int n = 0; n < words; ++n)
        at = call.arg().find(' ', at) + 1;
    return QString::fromStdString(call.arg().substr(at));
}

sqlite3* openRaw(bench::RawCall& call, const QString& path)
{
    sqlite3* raw = nullptr;
    call.untimed([&] {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // The collations and functions the shop's schema names.
        data::detail::registerTextFunctions(raw);
    });
    return raw;
}

const bench::RawWork pageRaw("PageOf", [](bench::RawCall& call) {
    const std::string kind = call.arg().substr(0, call.arg().find(' '));
    call.answer = std::to_string(pageOf(pathAfter(call, 3), kind.c_str(), int(call.number(1)), int(call.number(2))));
});

const bench::RawWork vacuumRaw("Vacuum", [](bench::RawCall& call) {
    const QString path = pathAfter(call, 0);
    sqlite3* raw = openRaw(call, path);
    const QByteArray sql =
        "VACUUM INTO '" + QFile::encodeName(QFileInfo(path).dir().filePath(QStringLiteral("vacuum.db"))) + "'";
    call.answer = std::to_string(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr));
    call.untimed([&] { sqlite3_close(raw); });
});

const bench::RawWork checkRaw("Check", [](bench::RawCall& call) {
    sqlite3* raw = openRaw(call, pathAfter(call, 0));
    sqlite3_exec(raw, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    call.untimed([&] { sqlite3_close(raw); });
});

const bench::RawWork rowsRaw("Rows", [](bench::RawCall& call) { call.answer = std::to_string(allRows(pathAfter(call, 0))); });

bool copyShop(const QString& from, const QString& toDir)
{
    QDir(toDir).removeRecursively();
    QDir().mkpath(toDir);
    return QFile::copy(from, db::databasePath(toDir));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::serveRawSide();
    const QString shop = QDir(bench::benchDir()).filePath(QStringLiteral("loja-grande-v1"));
    bench::prepareShopOnce(shop, [](data::Database& db) { bench::encheLojaGrande(db); });
    const QString sound = db::databasePath(shop);
    std::printf("loja: %s, %.0f MB\n", qPrintable(sound), double(QFileInfo(sound).size()) / 1e6);

    const QString work = QDir(bench::benchDir()).filePath(QStringLiteral("reparo"));
    if (!copyShop(sound, work))
        return 1;
    const QString path = db::databasePath(work);
    const qint64 written = std::stoll(bench::runRaw("Rows", sound.toStdString()).answer);
    double vacuum = 0;
    {
        const bench::RawTimes times = bench::runRaw("Vacuum", path.toStdString());
        vacuum = times.elapsedMs / 1e3;
        std::printf("VACUUM INTO da loja sã: %.2f s (rc %s)\n", vacuum, times.answer.c_str());
        QFile::remove(QDir(work).filePath(QStringLiteral("vacuum.db")));
    }
    struct Case {
        const char* name;
        const char* kind;
        int depth;
    };
    for (const Case c : {Case{"uma folha de CatVendaProd", "leaf", 2}, Case{"uma página interna de CatVendaProd", "internal", 1}}) {
        if (!copyShop(sound, work))
            return 1;
        const int page = std::atoi(
            bench::runRaw("PageOf", std::string(c.kind) + " " + std::to_string(c.depth) + " 3 " + path.toStdString())
                .answer.c_str());
        QFile f(path);
        if (page <= 1 || !f.open(QIODevice::ReadWrite))
            return 1;
        const QByteArray header = f.read(100);
        const int size = (quint8(header[16]) << 8 | quint8(header[17])) == 1 ? 65536 : quint8(header[16]) << 8 | quint8(header[17]);
        if (!f.seek(qint64(page - 1) * size) || f.write(QByteArray(size, '\0')) != size)
            return 1;
        f.close();
        // The engine's full check of the damaged file alone, which the
        // repair makes first.
        std::printf("PRAGMA integrity_check do arquivo danificado: %.2f s\n",
                    bench::runRaw("Check", path.toStdString()).elapsedMs / 1e3);
        const auto start = std::chrono::steady_clock::now();
        // The time of each step the repair passes: its copy written, the
        // copy checked.
        static std::chrono::steady_clock::time_point begun;
        begun = start;
        data::detail::fileStepHook = [](const char* step) { std::printf("  %s: %.2f s\n", step, seconds(begun)); };
        const data::RepairReport report = data::repairDatabase(path);
        data::detail::fileStepHook = nullptr;
        const double took = seconds(start);
        std::printf("reparo com %s zerada (página %d): %.2f s, %.1f vezes o VACUUM INTO; linhas mantidas %lld de %lld "
                    "escritas; perdidas: %s\n",
                    c.name, page, took, vacuum > 0 ? took / vacuum : 0.0, std::stoll(bench::runRaw("Rows", path.toStdString()).answer),
                    static_cast<long long>(written),
                    qPrintable(data::lostRowsText(report).replace(QStringLiteral("\r\n"), QStringLiteral("; "))));
    }
    QDir(work).removeRecursively();
    return 0;
}
