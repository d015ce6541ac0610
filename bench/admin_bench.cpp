// Backup and table maintenance against the same work done directly: the
// program's backup (admin::copiaBackup, as the backup window calls it) of a
// shop's data folder, whose database the program's own schema creation made
// and years of sales fill, against a plain copy of the same files (each
// synced, as the backup's are) and against the checked copy a careful
// programmer makes with SQLite's own online backup; and the maintenance
// passes over 100,000 sales against the same statements on a raw SQLite
// connection. The backup's paired rounds run on one processor and on two
// (the process's affinity set as `taskset -c 0` and `taskset -c 0,1` would).

#include "bench_support.h"

#include "admin/copia_dados.h"
#include "admin/manutencao.h"
#include "platform/data/file/backup.h"
#include "platform/data/collation.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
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

// A shop's data folder after years of work: 8,000 customers, 5,000
// products with their stock, 200,000 sales over five years with one to
// five lines each, the instalments of a third of them and a cash-book row
// for each, 30,000 quotations with their lines; the database made by the
// program's schema creation and upgrades, beside the invoice models and
// receipt texts of the data folder. About 150 MB.
QString lojaReal()
{
    const QString dir = pasta("admin-backup-loja") + QLatin1Char('/');
    const QString arquivo = db::databasePath(dir);
    if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("pronto"))))
        return dir;
    QDir(dir).removeRecursively();
    bench::createShop(dir).close();
    const bench::EngineReach alcance(arquivo);
    sqlite3* db = abreCru(arquivo);
    exec(db, "BEGIN;"
             "INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL');"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
             "INSERT INTO CatFicha (Código, Nome, Endereço, Bairro, Cidade, Estado, Cep, Telefone1, Cpf_Cgc, Email, "
             "ClienFornec, Bloqueio) SELECT i, 'CLIENTE ' || i || ' DA SILVA', 'RUA DAS FLORES, ' || (i % 900), 'CENTRO', "
             "'SÃO PAULO', 'SP', printf('%05d-%03d', i % 99999, i % 999), printf('(011)%04d-%04d', i % 9999, i % 7919), "
             "printf('%03d.%03d.%03d-%02d', i % 999, i % 997, i % 991, i % 97), 'cliente' || i || '@exemplo.com.br', "
             "'C', 0 FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, PreçoCompra, PreçoVenda1, PreçoVenda2, PreçoVenda3, "
             "ClassFiscal, Histórico) SELECT printf('%013d', i), 'PRODUTO ' || i || ' MARCA ' || (i % 40), 'P', 'UN', "
             "(i % 300) + 0.5, (i % 300) * 1.4 + 0.9, (i % 300) * 1.3 + 0.9, (i % 300) * 1.2 + 0.9, '8471.60.52', ' ' FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual, Auditoria) "
             "SELECT printf('%013d', i), 1, 5, 100 + i % 50, 0 FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
             "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total, "
             "Histórico, QualPreço, CodiVenda, TipoDoc, VD) SELECT i, 1 + i % 8000, 1, 1 + i % 6, "
             "date('2019-01-01', '+' || (i * 1826 / 200000) || ' days'), 0, CASE WHEN i % 9 = 0 THEN 5 ELSE 0 END, "
             "(i % 700) * 1.75 + 3, CASE WHEN i % 20 = 0 THEN 'ENTREGAR NO ENDEREÇO DE COBRANÇA' ELSE ' ' END, '1', "
             "CASE WHEN i % 3 = 0 THEN '02' ELSE '01' END, 'NF', 'V' FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000), "
             "l(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM l WHERE k < 5) "
             "INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, QuantBaixada, Status) "
             "SELECT i, printf('%013d', 1 + (i * 7 + k * 131) % 5000), 1 + (i + k) % 4, ((i + k) % 300) * 1.4 + 0.9, k, 0, "
             "'  ' FROM n, l WHERE k <= 1 + (i * 37) % 5;"
             "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 3 FROM n WHERE i < 200000), "
             "p(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM p WHERE k < 3) "
             "INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, Documento, "
             "Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, NumParcelas, Linha) "
             "SELECT i * 3 + k, 1 + i % 8000, ' ', date('2019-01-01', '+' || (i * 1826 / 200000 + 30 * k) || ' days'), "
             "((i % 700) * 1.75 + 3) / 3, date('2019-01-01', '+' || (i * 1826 / 200000) || ' days'), 'CARNÊ', "
             "printf('%08d/%d', i, k), 'VENDA ' || i, 'R', CASE WHEN i < 190000 THEN 'S' ELSE 'N' END, "
             "CASE WHEN i < 190000 THEN date('2019-01-01', '+' || (i * 1826 / 200000 + 30 * k) || ' days') END, i, 'V', "
             "3, k FROM n, p;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
             "INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem, Parcela, Data, ValorMovim, Descrição) "
             "SELECT i, 'V', i, 1, date('2019-01-01', '+' || (i * 1826 / 200000) || ' days'), (i % 700) * 1.75 + 3, "
             "'VENDA ' || i FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
             "INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total, "
             "Histórico, QualPreço) SELECT i, 1 + i % 8000, 1, 1 + i % 6, date('2019-01-01', '+' || (i * 1826 / 30000) || "
             "' days'), 0, 0, (i % 500) * 2.5 + 3, ' ', '1' FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000), "
             "l(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM l WHERE k < 3) "
             "INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, Status, QuantBaixada) "
             "SELECT i, printf('%013d', 1 + (i * 11 + k * 97) % 5000), 1 + k, ((i + k) % 300) * 1.4 + 0.9, k, '  ', 0 "
             "FROM n, l;"
             "COMMIT;");
    sqlite3_close(db);
    // The invoice models and receipt texts that sit beside the database.
    for (int k = 1; k <= 12; ++k) {
        QFile f(QDir(dir).filePath(QStringLiteral("VELPAR%1.CFG").arg(k, 2, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        for (int linha = 0; linha < 60; ++linha)
            f.write(QStringLiteral("CAMPO%1=%2,%3,%4\r\n").arg(linha).arg(linha * 3).arg(k * 7).arg(40).toLatin1());
    }
    for (const char* nome : {"RODAPE.RTF", "CABECALHO.RTF"}) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(nome)));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("{\\rtf1\\ansi ") + QByteArray(6000, 'x') + "}");
    }
    QFile pronto(QDir(dir).filePath(QStringLiteral("pronto")));
    pronto.open(QIODevice::WriteOnly);
    return dir;
}

// The backup's destination folder, emptied of nothing: each backup replaces
// the one before, as the clerk's weekly backup does.
QString destinoDoBackup()
{
    const QString dir = pasta("admin-backup-destino");
    QDir().mkpath(dir);
    return dir;
}

void backupDaCamada()
{
    admin::copiaBackup(lojaReal(), destinoDoBackup());
}

void Layer_BackupShop(benchmark::State& state)
{
    data::Database db = data::Database::open(db::databasePath(lojaReal()), data::OpenMode::Exclusive);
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

// The data files other than the database copied as plain files, each
// synced, then the folder.
void copiaOutros(const QString& origem, const QString& destino)
{
    for (const QString& nome : admin::arquivosDeDados(origem)) {
        if (nome.compare(QStringLiteral("DRAVIK.MDB"), Qt::CaseInsensitive) == 0)
            continue;
        const QString para = QDir(destino).filePath(nome);
        QFile::remove(para);
        QFile::copy(QDir(origem).filePath(nome), para);
        sincroniza(para, O_RDONLY);
    }
    sincroniza(destino, O_RDONLY | O_DIRECTORY);
}

// The backup a careful programmer makes with SQLite's own online backup on
// plain connections: the copy written under a temporary name with no
// journal, synced, checked whole with PRAGMA integrity_check on a
// connection that may write (the only one that reads CHECK constraints), then renamed
// over the older copy and its folder synced; the other files copied.
void backupDoSqlite()
{
    const QString origem = db::databasePath(lojaReal());
    const QString destino = QDir(destinoDoBackup()).filePath(QStringLiteral("DRAVIK.MDB"));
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
        sqlite3_open_v2(temp.constData(), &copia, SQLITE_OPEN_READWRITE, nullptr);
        data::detail::registerTextFunctions(copia);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(copia, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        if (sqlite3_step(st) != SQLITE_ROW || std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0)
            std::abort();
        sqlite3_finalize(st);
        sqlite3_close(copia);
        if (::rename(temp.constData(), QFile::encodeName(destino).constData()) != 0)
            std::abort();
        copiaOutros(lojaReal(), destinoDoBackup());
    }
}

const bench::RawWork backupCru("RawSqlite_BackupShop", [](bench::RawCall&) { backupDoSqlite(); });
void RawSqlite_BackupShop(benchmark::State& state)
{
    lojaReal();
    bench::iterateRaw(state, "RawSqlite_BackupShop");
}

// A plain copy of the files, made as durable as the backup makes its
// copies: each file synced once at its end, then the folder.
void copiaSimples()
{
    const QString destino = QDir(destinoDoBackup()).filePath(QStringLiteral("DRAVIK.MDB"));
    QFile::remove(destino);
    QFile::copy(db::databasePath(lojaReal()), destino);
    sincroniza(destino, O_RDONLY);
    copiaOutros(lojaReal(), destinoDoBackup());
}

const bench::RawWork copiaCrua("Raw_BackupShop", [](bench::RawCall&) { copiaSimples(); });
void Raw_BackupShop(benchmark::State& state)
{
    lojaReal();
    bench::iterateRaw(state, "Raw_BackupShop");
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
    const bench::EngineReach alcance(db::databasePath(dir + QLatin1Char('/')));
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

// The raw side's passes, each on a fresh copy of the model.
const bench::RawWork manutencaoCrua("Raw_Maintenance100k", [](bench::RawCall& call) {
    const QString modelo = lojaDeVendas();
    const char* falhoVenda = "Documento IS NULL OR CodCli IS NULL OR CodLoja IS NULL OR CodFuncionario IS NULL OR DtPedido IS NULL "
                             "OR PercAcres IS NULL OR PercDesc IS NULL OR Total IS NULL OR TRIM(COALESCE(QualPreço, '')) = '' "
                             "OR TRIM(COALESCE(CodiVenda, '')) = '' OR TRIM(COALESCE(TipoDoc, '')) = ''";
    const char* falhoOrca = "Documento IS NULL OR CodCli IS NULL OR CodLoja IS NULL OR CodFuncionario IS NULL OR DtPedido IS NULL "
                            "OR PercAcres IS NULL OR PercDesc IS NULL OR Total IS NULL OR TRIM(COALESCE(QualPreço, '')) = ''";
    {
        QString trabalho;
        call.untimed([&] { trabalho = copiaDeTrabalho(modelo); });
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
});
void Raw_Maintenance100k(benchmark::State& state)
{
    lojaDeVendas();
    bench::iterateRaw(state, "Raw_Maintenance100k");
}

// The check of the shop's whole database alone, as the backup checks its
// copy (spread over the processors the process may use).
void Layer_CheckShop(benchmark::State& state)
{
    const QString arquivo = db::databasePath(lojaReal());
    for (auto _ : state)
        if (!data::isSoundDatabase(arquivo))
            std::abort();
}

// The backup syncs its copy on a thread of its own: processor time is the
// whole process's.
BENCHMARK(Layer_BackupShop)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Raw_BackupShop)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseManualTime();
BENCHMARK(RawSqlite_BackupShop)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseManualTime();
BENCHMARK(Layer_CheckShop)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Layer_Maintenance100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_Maintenance100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Keeps this thread, and the threads it starts from now on, to the first
// `n` processors it could use at first, as `taskset` would; false when it has fewer.
bool usaProcessadores(int n)
{
    static cpu_set_t todos;   // those it could use at first
    static const bool lidos = sched_getaffinity(0, sizeof todos, &todos) == 0;
    cpu_set_t escolhidos;
    CPU_ZERO(&escolhidos);
    if (!lidos)
        return false;
    int tomados = 0;
    for (int c = 0; c < CPU_SETSIZE && tomados < n; ++c)
        if (CPU_ISSET(c, &todos)) {
            CPU_SET(c, &escolhidos);
            ++tomados;
        }
    return tomados == n && sched_setaffinity(0, sizeof escolhidos, &escolhidos) == 0;
}

// The raw side on the first "<n>" processors too; it answers "1" when it has them.
const bench::RawWork processadoresCrus("Processadores", [](bench::RawCall& call) {
    call.answer = std::to_string(int(usaProcessadores(int(call.number(0)))));
});

} // namespace

int main(int argc, char** argv)
{
    bench::serveRawSide();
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
    // machine whose load drifts moves both sides of a round alike. On one
    // processor, then on two: the check of the copy spreads over the
    // processors the process may use.
    if (pares) {
        data::Database db = data::Database::open(db::databasePath(lojaReal()), data::OpenMode::Exclusive);
        std::printf("\nthe shop: %.1f MB of database\n", double(QFileInfo(db::databasePath(lojaReal())).size()) / 1e6);
        for (const int processadores : {1, 2}) {
            if (!usaProcessadores(processadores)
                || bench::runRaw("Processadores", std::to_string(processadores)).answer != "1")
                continue;
            std::printf("\non %d processor%s:", processadores, processadores > 1 ? "s" : "");
            bench::printPairedHeading("Layer", "Raw", 5);
            bench::printPairedRatios("BackupShop", 5, backupDaCamada, {"Raw_BackupShop"});
            bench::printPairedHeading("Layer", "RawSqlite", 5);
            bench::printPairedRatios("BackupShop", 5, backupDaCamada, {"RawSqlite_BackupShop"});
        }
    }
    std::printf("\npeak memory of this process: %.1f MiB\n", bench::peakMemoryKiB() / 1024.0);
    return 0;
}
