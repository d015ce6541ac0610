// Backup and table maintenance against the same work done directly: the
// online backup of a 200 MB database against a plain copy of the file
// (synced at its end as the backup is) and against the checked copy a
// careful programmer makes with SQLite's own online backup, and
// the maintenance passes over 100,000 sales against the same statements on
// a raw SQLite connection.

#include "bench_support.h"

#include "admin/manutencao.h"
#include "platform/data/backup.h"
#include "platform/data/collation.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString pasta(const char* nome)
{
    return QDir(bench::benchDir()).filePath(QString::fromUtf8(nome));
}

void exec(sqlite3* db, const char* sql)
{
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, erro);
        sqlite3_free(erro);
        std::abort();
    }
}

sqlite3* abreCru(const QString& caminho)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    data::detail::registerTextFunctions(db);
    return db;
}

// A shop of about 200 MB: sales with their history text.
QString lojaGrande()
{
    const QString dir = pasta("admin-backup");
    const QString arquivo = db::databasePath(dir + QLatin1Char('/'));
    if (QFileInfo(arquivo).size() > 190'000'000)
        return arquivo;
    QDir(dir).removeRecursively();
    bench::createShop(dir + QLatin1Char('/')).close();
    sqlite3* db = abreCru(arquivo);
    exec(db, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
             "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, Histórico) "
             "SELECT i, i % 5000, 1, 1, date('2020-01-01', '+' || (i % 1500) || ' days'), i * 1.5, "
             "hex(randomblob(480)) FROM n; COMMIT;");
    sqlite3_close(db);
    return arquivo;
}

void backupDaCamada()
{
    data::backupDatabase(lojaGrande(), pasta("admin-backup-copia.mdb"));
}

void Layer_Backup200MB(benchmark::State& state)
{
    data::Database db = data::Database::open(lojaGrande(), data::OpenMode::Exclusive);
    for (auto _ : state)
        backupDaCamada();
}

// Makes what was written to `caminho` durable (a folder: its entries).
void sincroniza(const QString& caminho, int modo)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), modo | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The backup a careful programmer makes with SQLite's own online backup on
// plain connections: the copy written under a temporary name with no
// journal, synced, checked whole with PRAGMA integrity_check, then renamed
// over the older copy and its folder synced.
void backupDoSqlite()
{
    const QString origem = lojaGrande();
    const QString destino = pasta("admin-backup-copia.mdb");
    const QByteArray temp = QFile::encodeName(destino + QStringLiteral(".tmp"));
    {
        ::unlink(temp.constData());
        sqlite3* de = abreCru(origem);
        sqlite3* para = nullptr;
        sqlite3_open(temp.constData(), &para);
        exec(para, "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL");
        sqlite3_backup* b = sqlite3_backup_init(para, "main", de, "main");
        if (sqlite3_backup_step(b, -1) != SQLITE_DONE)
            std::abort();
        sqlite3_backup_finish(b);
        sqlite3_close(para);
        sqlite3_close(de);
        sqlite3* copia = nullptr;
        sqlite3_open_v2(temp.constData(), &copia, SQLITE_OPEN_READONLY, nullptr);
        data::detail::registerTextFunctions(copia);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(copia, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW || std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0)
            std::abort();
        sqlite3_finalize(st);
        sqlite3_close(copia);
        if (::rename(temp.constData(), QFile::encodeName(destino).constData()) != 0)
            std::abort();
        sincroniza(QFileInfo(destino).absolutePath(), O_RDONLY | O_DIRECTORY);
    }
}

void RawSqlite_Backup200MB(benchmark::State& state)
{
    for (auto _ : state)
        backupDoSqlite();
}

// A plain copy of the file, made as durable as the backup makes its copy:
// the file synced once at the end, then its folder.
void copiaSimples()
{
    const QString origem = lojaGrande();
    const QString destino = pasta("admin-backup-copia.mdb");
    QFile::remove(destino);
    QFile::copy(origem, destino);
    sincroniza(destino, O_RDONLY);
    sincroniza(QFileInfo(destino).absolutePath(), O_RDONLY | O_DIRECTORY);
}

void Raw_Backup200MB(benchmark::State& state)
{
    for (auto _ : state)
        copiaSimples();
}

// 100,000 sales with two lines each, some of them for the passes to clean.
QString lojaDeVendas()
{
    const QString dir = pasta("admin-manut");
    const QString modelo = QDir(dir).filePath(QStringLiteral("modelo.mdb"));
    if (QFileInfo::exists(modelo))
        return modelo;
    QDir(dir).removeRecursively();
    bench::createShop(dir + QLatin1Char('/')).close();
    sqlite3* db = abreCru(db::databasePath(dir + QLatin1Char('/')));
    exec(db, "BEGIN;"
             "INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja');"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
             "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total, "
             "QualPreço, CodiVenda, TipoDoc, VD) SELECT i, i % 5000, 1, 1, date('2020-01-01', '+' || (i % 1500) || ' days'), "
             "0, 0, i, '1', '01', CASE WHEN i % 97 = 0 THEN ' ' ELSE 'NF' END, CASE WHEN i % 13 = 0 THEN NULL ELSE 'V' END FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
             "INSERT INTO CatVendaProd (Documento, CodProd) SELECT (i + 1) / 2, CASE WHEN i % 101 = 0 THEN ' ' ELSE "
             "printf('%013d', i % 3000) END FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
             "INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total, QualPreço) "
             "SELECT i, 1, 1, 1, '2021-01-01', 0, 0, i, '1' FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
             "INSERT INTO CatOrcaProd (Documento, CodProd) SELECT i, '1' FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
             "INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) SELECT printf('%013d', i), 1 + (i % 3 = 0), 1 FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO CatFicha (Código, Nome, Cep, Telefone1, Email) SELECT i, 'Cliente ' || i, "
             "CASE WHEN i % 7 = 0 THEN 'O1234-567' ELSE '01234-567' END, '(011)5555-1234', "
             "CASE WHEN i % 5 = 0 THEN NULL ELSE 'a@b' END FROM n;"
             "COMMIT;");
    sqlite3_close(db);
    QFile::copy(db::databasePath(dir + QLatin1Char('/')), modelo);
    return modelo;
}

// A fresh copy of the model for each run.
QString copiaDeTrabalho(const QString& modelo)
{
    const QString trabalho = QDir(QFileInfo(modelo).absolutePath()).filePath(QStringLiteral("trabalho.mdb"));
    QFile::remove(trabalho);
    QFile::copy(modelo, trabalho);
    return trabalho;
}

void Layer_Maintenance100k(benchmark::State& state)
{
    const QString modelo = lojaDeVendas();
    for (auto _ : state) {
        state.PauseTiming();
        const QString trabalho = copiaDeTrabalho(modelo);
        state.ResumeTiming();
        data::Database db = data::Database::open(trabalho, data::OpenMode::Exclusive);
        admin::passosDeManutencao(db);
    }
}

void rawMascaras(sqlite3* db)
{
    struct M { const char* campo; bool telefone; const char* vazia; };
    for (const M m : {M{"Cep", false, "_____-___"}, M{"Telefone1", true, "(______)____-____"},
                      M{"Telefone2", true, "(______)____-____"}, M{"Fax", true, "(______)____-____"},
                      M{"Pager", true, "(______)____-____"}}) {
        std::vector<std::pair<sqlite3_int64, std::string>> mudancas;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT rowid, ") + m.campo + " FROM CatFicha").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 1) == SQLITE_NULL) {
                mudancas.emplace_back(sqlite3_column_int64(st, 0), m.vazia);
                continue;
            }
            const QString antes = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString depois = admin::limpaMascara(antes, m.telefone);
            if (depois != antes)
                mudancas.emplace_back(sqlite3_column_int64(st, 0), depois.toStdString());
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, (std::string("UPDATE CatFicha SET ") + m.campo + " = ? WHERE rowid = ?").c_str(), -1, &st, nullptr);
        for (const auto& [linha, texto] : mudancas) {
            sqlite3_bind_text(st, 1, texto.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, linha);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    for (const char* campo : {"Cpf_Cgc", "Insc_Rg", "Endereço", "Bairro", "Cidade", "Ramal1", "Ramal2", "Ramal3", "CodPag",
                              "Email", "Contato", "Obs1", "Obs2", "Endereço2", "Bairro2", "Cidade2"})
        exec(db, (std::string("UPDATE CatFicha SET ") + campo + " = ' ' WHERE " + campo + " IS NULL").c_str());
}

void Raw_Maintenance100k(benchmark::State& state)
{
    const QString modelo = lojaDeVendas();
    const char* falhoVenda = "Documento IS NULL OR CodCli IS NULL OR CodLoja IS NULL OR CodFuncionario IS NULL OR DtPedido IS NULL "
                             "OR PercAcres IS NULL OR PercDesc IS NULL OR Total IS NULL OR TRIM(COALESCE(QualPreço, '')) = '' "
                             "OR TRIM(COALESCE(CodiVenda, '')) = '' OR TRIM(COALESCE(TipoDoc, '')) = ''";
    const char* falhoOrca = "Documento IS NULL OR CodCli IS NULL OR CodLoja IS NULL OR CodFuncionario IS NULL OR DtPedido IS NULL "
                            "OR PercAcres IS NULL OR PercDesc IS NULL OR Total IS NULL OR TRIM(COALESCE(QualPreço, '')) = ''";
    for (auto _ : state) {
        state.PauseTiming();
        const QString trabalho = copiaDeTrabalho(modelo);
        state.ResumeTiming();
        sqlite3* db = abreCru(trabalho);
        for (const auto& [cab, lin, falho] : {std::tuple{"CatVenda", "CatVendaProd", falhoVenda},
                                              std::tuple{"CatOrca", "CatOrcaProd", falhoOrca}}) {
            const std::string c = cab, l = lin, f = falho;
            exec(db, ("BEGIN IMMEDIATE; DELETE FROM " + l + " WHERE TRIM(COALESCE(CodProd, '')) = '' OR NOT EXISTS (SELECT 1 FROM " + c
                      + " c WHERE c.Documento = " + l + ".Documento); DELETE FROM " + l + " WHERE Documento IN (SELECT Documento FROM "
                      + c + " WHERE " + f + "); DELETE FROM " + c + " WHERE " + f + " OR NOT EXISTS (SELECT 1 FROM " + l
                      + " l WHERE l.Documento = " + c + ".Documento);"
                      + (c == "CatVenda" ? "UPDATE CatVenda SET VD = 'V' WHERE TRIM(COALESCE(VD, '')) = '';" : "") + "COMMIT;")
                         .c_str());
        }
        exec(db, "BEGIN IMMEDIATE; DELETE FROM CatEstoque WHERE NOT EXISTS (SELECT 1 FROM CatLoja l WHERE l.Código = "
                 "CatEstoque.CodLoja); COMMIT;");
        exec(db, "BEGIN IMMEDIATE");
        rawMascaras(db);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
}

// The backup syncs its copy on a thread of its own: processor time is the
// whole process's.
BENCHMARK(Layer_Backup200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Raw_Backup200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(RawSqlite_Backup200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Layer_Maintenance100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_Maintenance100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The paired rounds of the backup run unless a filter leaves it out.
    bool pares = true;
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--benchmark_filter=", 19) == 0)
            pares = std::strstr(argv[k] + 19, "Backup") != nullptr;
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios("Layer", "Raw");
    reporter.printCpuRatios("Layer", "Raw");
    reporter.printRatios("Layer", "RawSqlite");
    reporter.printCpuRatios("Layer", "RawSqlite");
    // The backup beside each of the others in turn, round after round: a
    // machine whose load drifts moves both sides of a round alike.
    if (pares) {
        data::Database db = data::Database::open(lojaGrande(), data::OpenMode::Exclusive);
        bench::printPairedHeading("Layer", "Raw", 5);
        bench::printPairedRatios("Backup200MB", 5, backupDaCamada, copiaSimples);
        bench::printPairedHeading("Layer", "RawSqlite", 5);
        bench::printPairedRatios("Backup200MB", 5, backupDaCamada, backupDoSqlite);
    }
    std::printf("\npeak memory of this process: %.1f MiB\n", bench::peakMemoryKiB() / 1024.0);
    return 0;
}
