// The two tax-authority files for a month of 10,000 invoices with 30,000
// item rows (in a shop that also holds the months around it), against the
// reads a generation needs done by hand-written SQLite statements (one per
// kind of row over the whole period, prepared once; nothing formatted or
// written). Prints each pair's time ratio (elapsed, then processor time),
// the same from rounds of one generation beside one pass of the reads
// (which a machine whose speed drifts skews less), then the peak memory of
// a process that writes each file for three days, a month and the shop's
// three months, to show that memory does not grow with the period.

#include "app/estado.h"
#include "db/upgrades.h"
#include "bench_support.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kNotasNoMes = 10000;
constexpr int kItensPorNota = 3;
constexpr int kClientes = 2000;
constexpr int kProdutos = 1000;
const QDate kInicio(2025, 3, 1), kFim(2025, 3, 31);

QString produto(int i) { return QStringLiteral("78900%1").arg(i, 8, 10, QLatin1Char('0')); }

// February, March and April of a shop: every sale has its invoice data, one
// products row per rate (one sale in five has two rates) and three items;
// one fiscal printer's day summary with two rates in use per day.
QString pasta()
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("fiscal-v3"));
    if (QFileInfo::exists(db::databasePath(dir)))
        return dir + QDir::separator();
    std::fprintf(stderr, "Gerando a loja em %s ...\n", qPrintable(dir));
    data::Database db = bench::createShop(dir);
    data::Transaction t(db);
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome, Cgc, Insc, Estado) VALUES "
                              "(1, 'LOJA CENTRAL', '12.345.678/0001-95', '110.042.490.114', 'SP')"));
    db.execute(QStringLiteral("INSERT INTO CatOpera (Código, Natureza, CFOP, CalculaISS, CalculaICMS, CalculaIPI) "
                              "VALUES ('01', 'Venda de mercadoria', '5102/6102', 0, -1, -1)"));
    for (int c = 1; c <= kClientes; ++c)
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Bairro, "
                                  "Cidade, Estado, Cep, Telefone1) VALUES (?, ?, ?, ?, ?, 'RUA DAS FLORES, 10', "
                                  "'CENTRO', 'SAO PAULO', ?, '01234-567', '(011___)3333-4444')"),
                   {c, QStringLiteral("CLIENTE %1").arg(c), c % 2 ? "F" : "J",
                    c % 2 ? QStringLiteral("123.456.789-09") : QStringLiteral("98.765.432/0001-10"),
                    c % 3 ? QStringLiteral("110.042.490.114") : QStringLiteral(" "), c % 5 ? "SP" : "RJ"});
    for (int p = 1; p <= kProdutos; ++p)
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, NCM, IPI, BaseICMS, "
                                  "Procedencia, SituTribu) VALUES (?, ?, 'P', 'UN', '96081000', ?, ?, 0, '000')"),
                   {produto(p), QStringLiteral("PRODUTO %1").arg(p), double(p % 3 * 5), p % 7 ? 100.0 : 61.11});
    const QDate primeiro(2025, 2, 1);
    const int dias = int(primeiro.daysTo(QDate(2025, 4, 30))) + 1;
    int venda = 0, numero = 0;
    for (int dia = 0; dia < dias; ++dia) {
        const QDate data = primeiro.addDays(dia);
        const int notas = kNotasNoMes / 31 + (dia % 31 < kNotasNoMes % 31 ? 1 : 0);
        for (int n = 0; n < notas; ++n) {
            ++venda;
            const int cliente = 1 + venda % kClientes;
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, DtPedido, TipoDoc, VD) "
                                      "VALUES (?, ?, 1, ?, 'V', 'V')"),
                       {venda, cliente, data});
            db.execute(QStringLiteral("INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, EstadoCliente, CodCli, "
                                      "IEST, SaídaEntrada, VrFrete, VrSeguro, VrDespesas, Transportadora, Placa, "
                                      "UFVeiculo, Frete, Quantidade, Espécie, Marca, Número, IC1, IC2, IC3, Obs1, "
                                      "Obs2, Obs3) VALUES (?, '01', ?, ?, ?, '', 'S', 5, 0, 0, ?, 'ABC1234', 'SP', "
                                      "'E', '3', 'CAIXA', 'ACME', '1', 'Pedido', '', '', 'Entregar', '', '')"),
                       {venda, data, cliente % 5 ? "SP" : "RJ", cliente, venda % 4 ? 999999 : 1 + venda % 50});
            const QString nf = QStringLiteral("%1").arg(++numero, 6, 10, QLatin1Char('0'));
            const bool duasAliquotas = venda % 5 == 0;
            db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, FrSeDe, "
                                      "IsenICMS, TotalNFA, ProdSer) VALUES (?, 60, 18, ?, 3, 5, 0, 63, 'P')"),
                       {nf, venda});
            if (duasAliquotas)
                db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, "
                                          "FrSeDe, IsenICMS, TotalNFA, ProdSer) VALUES (?, 30, 7, ?, 0, 0, 0, 30, 'P')"),
                           {nf, venda});
            for (int i = 1; i <= kItensPorNota; ++i)
                db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, "
                                          "NumItem, VrFull) VALUES (?, ?, ?, 2, 30, ?, 32)"),
                           {nf, produto(1 + (venda * 7 + i) % kProdutos), duasAliquotas && i == 3 ? 7 : 18, i});
        }
        db.execute(QStringLiteral("INSERT INTO CatRel60Mestre (Emissao, Serie, Equipamento, ModeloDoc, COOInicio, "
                                  "COOFim, ContadorRed, ReinicioOp, VendaBruta, TotalizadorGeral) VALUES "
                                  "(?, 'BE0123456789', '1', '2D', '000100', '000150', '0010', '0001', 1234.5, 98765.43)"),
                   {data});
        data::Values analitico{data, QStringLiteral("17000000012345"), QStringLiteral("07000000002000")};
        for (int k = 3; k <= 16; ++k)
            analitico.push_back(QStringLiteral("99999999999999"));
        db.execute(QStringLiteral("INSERT INTO CatRel60Analitico (Emissao, Serie, Cancelamentos, Descontos, F, I, N, "
                                  "T01, T02, T03, T04, T05, T06, T07, T08, T09, T10, T11, T12, T13, T14, T15, T16, "
                                  "ISS) VALUES (?, 'BE0123456789', 0, 1.5, 10, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?, ?, 0)"),
                   analitico);
    }
    t.commit();
    // Recorded as the program before kept invoices did; kept as its upgrade
    // keeps them.
    db::GuardaNotasAnteriores(db);
    return dir + QDir::separator();
}

fiscal::DadosConvenio convenio(const QDate& fim)
{
    const auto t = [](const char* s) { return QString::fromUtf8(s); };
    return {t("12.345.678/0001-95"), t("110.042.490.114"), t("LOJA CENTRAL"), t("RUA DAS FLORES"), t("10"), {},
            t("CENTRO"), t("SAO PAULO"), t("SP"), t("(______)____-____"), t("01234-567"), t("(011___)3333-4444"),
            t("MARIA"), kInicio, fim, t("Rece0325"), t("01-Nota Fiscal, modelo 1"), t("1"),
            t("3-Totalidade das operações do informante"), t("01-Normal")};
}

fiscal::DadosCAT102 cat102(const QDate& fim)
{
    return {QStringLiteral("12.345.678/0001-95"), kInicio, fim, QStringLiteral("1"), QStringLiteral("CAT102_0325")};
}

data::Database abre()
{
    app::estado().CaminhoDados = pasta();
    return data::Database::open(db::databasePath(app::estado().CaminhoDados));
}

// ---------------------------------------------------------------- raw SQLite

// The reads a generation needs, done by hand-written statements prepared
// once: each statement covers the whole period in one go, in the order the
// file is written, and every column of every row is read once.
struct Raw {
    explicit Raw(const std::vector<QString>& sqls)
    {
        sqlite3_open_v2(QFile::encodeName(db::databasePath(pasta())).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        data::detail::registerTextFunctions(db);
        for (const QString& sql : sqls) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr)
                != SQLITE_OK)
                qFatal("%s", sqlite3_errmsg(db));
            preparadas.push_back(st);
        }
    }
    ~Raw()
    {
        for (sqlite3_stmt* s : preparadas)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // Runs every statement over the period and reads each row whole.
    double le()
    {
        const QByteArray de = kInicio.toString(Qt::ISODate).toUtf8();
        const QByteArray ate = kFim.addDays(1).toString(Qt::ISODate).toUtf8();
        double soma = 0;
        for (sqlite3_stmt* st : preparadas) {
            sqlite3_bind_text(st, 1, de.constData(), int(de.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, ate.constData(), int(ate.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
                    if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                        soma += sqlite3_column_bytes(st, i);
                    else
                        soma += sqlite3_column_double(st, i);
                }
            sqlite3_reset(st);
        }
        return soma;
    }
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> preparadas;
};

const QString kNoPeriodo = QStringLiteral("d.Emissão >= ? AND d.Emissão < ?");
// The convênio file: the period's kept invoices, the fiscal register's rows
// of each one's number, the items of each number as they were kept, the
// day summaries.
std::vector<QString> leiturasConvenio()
{
    return {
        QStringLiteral("SELECT d.rowid, d.Emissão, d.EstadoCliente, d.CFOP, d.CliCpf_Cgc, d.CliInsc_Rg, "
                       "d.AcrescimoNoValor FROM CatNFImpressa d WHERE ")
            + kNoPeriodo + QStringLiteral(" ORDER BY d.Emissão, d.rowid"),
        QStringLiteral("SELECT d.rowid, f.rowid, f.NúmeroNF, f.ProdSer, f.TotalNFA, f.IsenICMS, f.FrSeDe, f.BaseICMS, "
                       "f.Alíquota, f.VrIPI, f.Cancela FROM CatNFImpressa d INNER JOIN CatFisco f "
                       "ON f.NúmeroNF = d.NúmeroNF WHERE ")
            + kNoPeriodo + QStringLiteral(" ORDER BY d.Emissão, d.rowid, f.rowid"),
        QStringLiteral("SELECT d.rowid, f.rowid, p.rowid, p.NumItem, p.Quantidade, p.Valor, p.VrFull, p.Alíquota, "
                       "p.CodProd, p.NCMImpresso, p.DescricaoImpressa, p.UnidadeImpressa, p.ProcedenciaImpressa, "
                       "p.VrLiquido, p.VrImpresso, p.BaseImpressa, p.IPIImpresso, p.CSTImpresso, p.AliqIPIImpressa, "
                       "p.PercBaseImpressa FROM CatNFImpressa d "
                       "INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P' COLLATE BINARY "
                       "INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF "
                       "WHERE ")
            + kNoPeriodo
            + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF "
                             "AND g.NúmeroNF = f.NúmeroNF COLLATE BINARY "
                             "AND g.ProdSer = 'P' COLLATE BINARY AND g.rowid < f.rowid) "
                             "ORDER BY d.Emissão, d.rowid, f.rowid, p.rowid"),
        QStringLiteral(
            "SELECT m.Emissao, m.Serie, m.Equipamento, m.ModeloDoc, m.COOInicio, m.COOFim, m.ContadorRed, "
            "m.ReinicioOp, m.VendaBruta, m.TotalizadorGeral, a.Cancelamentos, a.Descontos, a.F, a.I, a.N, a.ISS, "
            "a.T01, a.T02, a.T03, a.T04, a.T05, a.T06, a.T07, a.T08, a.T09, a.T10, a.T11, a.T12, a.T13, a.T14, "
            "a.T15, a.T16 FROM CatRel60Mestre m INNER JOIN CatRel60Analitico a ON m.Serie = a.Serie AND "
            "m.Emissao = a.Emissao WHERE m.Emissao >= ? AND m.Emissao < ? ORDER BY m.Emissao, m.rowid, a.rowid"),
    };
}

// The NF Paulista file: the period's kept invoices with their nature,
// customer and carrier, each number's products rows with their sums, and
// the items of each number.
std::vector<QString> leiturasCAT102()
{
    const QString somas = QStringLiteral("(SELECT SUM(g.%1) FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF)");
    return {
        QStringLiteral(
            "SELECT d.rowid, d.Emissão, d.NVenda, d.SaídaEntrada, d.IEST, d.Frete, d.Placa, d.UFVeiculo, "
            "d.Quantidade, d.Espécie, d.Marca, d.Número, d.IC1, d.IC2, d.IC3, d.Obs1, d.Obs2, d.Obs3, d.VrFrete, "
            "d.VrSeguro, d.VrDespesas, d.NomeNatureza, d.CFOP, d.CalculaIPI, d.CalculaICMS, d.CliCpf_Cgc, "
            "d.CliPessoa, d.CliNome, d.CliEndereço, d.CliBairro, d.CliCidade, d.CliEstado, d.CliCep, d.CliTelefone, "
            "d.CliInsc_Rg, d.Transportadora, d.TraCpf_Cgc, d.TraPessoa, d.TraNome, d.TraInsc_Rg, d.TraEndereço, "
            "d.TraCidade, d.TraEstado FROM CatNFImpressa d WHERE ")
            + kNoPeriodo + QStringLiteral(" ORDER BY d.Emissão, d.rowid"),
        QStringLiteral("SELECT d.rowid, f.rowid, f.NúmeroNF, f.Cancela, f.BaseICMS, f.Alíquota, %1, %2, %3, %4 "
                       "FROM CatNFImpressa d INNER JOIN CatFisco f ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P' "
                       "WHERE ")
                .arg(somas.arg(QStringLiteral("VrIPI")), somas.arg(QStringLiteral("BaseICMS")),
                     somas.arg(QStringLiteral("TotalNFA")), somas.arg(QStringLiteral("FrSeDe")))
            + kNoPeriodo + QStringLiteral(" ORDER BY d.Emissão, d.rowid, f.rowid"),
        QStringLiteral("SELECT d.rowid, f.rowid, p.rowid, p.CodProd, p.DescricaoImpressa, p.NCMImpresso, "
                       "p.UnidadeImpressa, p.Quantidade, p.Alíquota, p.VrLiquido, p.VrImpresso, p.IPIImpresso, "
                       "p.AliqIPIImpressa, p.SituacaoImpressa FROM CatNFImpressa d INNER JOIN CatFisco f "
                       "ON f.NúmeroNF = d.NúmeroNF AND f.ProdSer = 'P' INNER JOIN CatProdNF p ON p.NNf = f.NúmeroNF "
                       "WHERE ")
            + kNoPeriodo
            + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM CatFisco g WHERE g.NúmeroNF = f.NúmeroNF "
                             "AND g.NúmeroNF = f.NúmeroNF COLLATE BINARY "
                             "AND g.ProdSer = 'P' AND g.rowid < f.rowid) "
                             "ORDER BY d.Emissão, d.rowid, f.rowid, p.rowid"),
    };
}

// ---------------------------------------------------------------- timings

void Nosso_Convenio(benchmark::State& state)
{
    data::Database db = abre();
    for (auto _ : state)
        benchmark::DoNotOptimize(fiscal::GeraConvenio(db, convenio(kFim)).contagem.Qtd54);
}
BENCHMARK(Nosso_Convenio)->Unit(benchmark::kMillisecond)->MinTime(2);

// The raw side's reads, each made once there.
const bench::RawWork convenioCru("SQLite_Convenio", [](bench::RawCall&) {
    static Raw raw(leiturasConvenio());
    benchmark::DoNotOptimize(raw.le());
});
const bench::RawWork cat102Cru("SQLite_CAT102", [](bench::RawCall&) {
    static Raw raw(leiturasCAT102());
    benchmark::DoNotOptimize(raw.le());
});

void SQLite_Convenio(benchmark::State& state) { bench::iterateRaw(state, "SQLite_Convenio"); }
BENCHMARK(SQLite_Convenio)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

void Nosso_CAT102(benchmark::State& state)
{
    data::Database db = abre();
    for (auto _ : state)
        benchmark::DoNotOptimize(fiscal::GeraCAT102(db, cat102(kFim)).contagem.Qtd30);
}
BENCHMARK(Nosso_CAT102)->Unit(benchmark::kMillisecond)->MinTime(2);

void SQLite_CAT102(benchmark::State& state) { bench::iterateRaw(state, "SQLite_CAT102"); }
BENCHMARK(SQLite_CAT102)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

// ---------------------------------------------------------------- memory

// The last day of the shop's data: the periods of the memory report end on
// it.
const QDate kUltimoDia(2025, 4, 30);

// The child's side: writes one file for the `dias` days up to kUltimoDia
// and prints its peak memory in KiB and the lines it wrote.
int filho(const QString& arquivo, int dias)
{
    data::Database db = abre();
    const QDate inicio = kUltimoDia.addDays(1 - dias);
    qint64 linhas = 0;
    if (arquivo == QLatin1String("convenio")) {
        fiscal::DadosConvenio d = convenio(kUltimoDia);
        d.DataI = inicio;
        const auto c = fiscal::GeraConvenio(db, d).contagem;
        linhas = c.Qtd50 + c.Qtd51 + c.Qtd54 + c.Qtd60 + c.Qtd75 + 3;
    } else {
        fiscal::DadosCAT102 d = cat102(kUltimoDia);
        d.DataI = inicio;
        const auto c = fiscal::GeraCAT102(db, d).contagem;
        linhas = c.Qtd20 + c.Qtd30 + c.Qtd40 + c.Qtd50 + c.Qtd60 + 2;
    }
    std::printf("%ld %lld\n", bench::peakMemoryKiB(), linhas);
    return 0;
}

void relatorioDeMemoria(const char* eu)
{
    const int periodos[] = {3, 31, 89};   // the last one: the whole shop, three months
    std::printf("\npeak memory of a process that writes the file (MiB), for the days up to %s:\n%-10s",
                qPrintable(kUltimoDia.toString(Qt::ISODate)), "file");
    for (int dias : periodos)
        std::printf(" %22s", qPrintable(QStringLiteral("%1 days").arg(dias)));
    std::printf("\n");
    for (const char* arquivo : {"convenio", "cat102"}) {
        std::printf("%-10s", arquivo);
        for (int dias : periodos) {
            QProcess p;
            p.start(QString::fromLocal8Bit(eu), {QStringLiteral("--memoria"), QString::fromLatin1(arquivo),
                                                 QString::number(dias)});
            p.waitForFinished(-1);
            const QStringList saida = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
            std::printf(" %10.1f (%7lld lines)", saida.value(0).toDouble() / 1024.0, saida.value(1).toLongLong());
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::serveRawSide();
    if (argc == 4 && std::string(argv[1]) == "--memoria")
        return filho(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    pasta();
    benchmark::Initialize(&argc, argv);
    // Processor time too: a generation ends by flushing its file to disk, a
    // wait that the raw reads have nothing to match.
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios("Nosso", "SQLite");
    reporter.printCpuRatios("Nosso", "SQLite");
    {
        // The same pairs again, one generation beside one pass of the raw
        // reads at a time.
        constexpr int kRodadas = 15;
        data::Database db = abre();
        bench::printPairedHeading("Nosso", "SQLite", kRodadas);
        bench::printPairedRatios(
            "CAT102", kRodadas, [&] { benchmark::DoNotOptimize(fiscal::GeraCAT102(db, cat102(kFim)).contagem.Qtd30); },
            {"SQLite_CAT102"});
        bench::printPairedRatios(
            "Convenio", kRodadas,
            [&] { benchmark::DoNotOptimize(fiscal::GeraConvenio(db, convenio(kFim)).contagem.Qtd54); },
            {"SQLite_Convenio"});
    }
    relatorioDeMemoria(argv[0]);
    benchmark::Shutdown();
    return 0;
}
