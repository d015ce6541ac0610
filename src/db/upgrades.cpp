#include "db/upgrades.h"

#include "db/figuras_impressas.h"

#include "db/catalogue.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"

namespace db {

namespace {

data::Database openData(const QString& caminhoDados)
{
    return data::Database::open(databasePath(caminhoDados));
}

bool lacksAColumn(data::Database& db, const QString& table)
{
    for (const auto& c : upgradeColumns())
        if (c.table == table && !db.fieldExists(table, c.field.name))
            return true;
    return false;
}

// Adds every column of `table` among the start-up upgrade columns that the
// table lacks; answers whether it added any.
bool addMissingColumns(data::Database& db, const QString& table)
{
    bool added = false;
    for (const auto& c : upgradeColumns())
        if (c.table == table && !db.fieldExists(table, c.field.name)) {
            db.addField(table, c.field);
            added = true;
        }
    return added;
}

// Whether every column the add-field steps and the upgrades make is there,
// CatOpera.CFOP widened.
bool everyColumnThere(data::Database& db)
{
    for (const auto* columns : {&addFieldColumns(), &upgradeColumns()})
        for (const auto& c : *columns)
            if (!db.fieldExists(c.table, c.field.name))
                return false;
    const QString T = QStringLiteral("CatOpera");
    for (const data::TableDef& t : upgradeTables()) {
        if (!db.tableExists(t.name))
            return false;
        for (const data::FieldDef& f : t.fields)
            if (!db.fieldExists(t.name, f.name))
                return false;
    }
    return db.fieldExists(QStringLiteral("CatTecnico"), QStringLiteral("uSenhaHash")) && db.fieldExists(T, QStringLiteral("CFOP"))
           && !db.fieldExists(T, QStringLiteral("CFOP2")) && db.fieldDef(T, QStringLiteral("CFOP")).size == 10;
}

void atualizaCatItem(const QString& caminhoDados, bool columnsKnown)
{
    try {
        data::Database db = openData(caminhoDados);
        // Most starts find nothing to do: look before taking the write lock.
        if ((columnsKnown || !lacksAColumn(db, QStringLiteral("CatItem")))
            && db.scalar(QStringLiteral("SELECT 1 FROM CatItem WHERE Procedencia IS NULL OR NCM IS NULL LIMIT 1")).isNull())
            return;
        data::runAtomically(db, [&] {
            addMissingColumns(db, QStringLiteral("CatItem"));
            db.execute(QStringLiteral("UPDATE CatItem SET Procedencia = 0 WHERE Procedencia IS NULL"));
            db.execute(QStringLiteral("UPDATE CatItem SET NCM = ' ' WHERE NCM IS NULL"));
        });
    } catch (const data::Error&) {
        // Left for the next start, which tries again.
    }
}

void atualizaCatConfig(const QString& caminhoDados, bool columnsKnown)
{
    try {
        data::Database db = openData(caminhoDados);
        const std::pair<const char*, data::Value> defaults[] = {
            {"NFCOFINS", 3.0}, {"NFPIS", 0.65}, {"NFCSLL", 1.0}, {"NFIRRF", 1.5}, {"ImprNFServ", "NN"}};
        // Most starts find nothing to do: look before taking the write lock.
        if (columnsKnown || !lacksAColumn(db, QStringLiteral("CatConfig"))) {
            // Those settings of the first row, read alone.
            QStringList fields;
            for (const auto& [field, value] : defaults)
                fields << QString::fromUtf8(field);
            data::RowReader first =
                db.read(QStringLiteral("SELECT %1 FROM CatConfig ORDER BY rowid LIMIT 1").arg(fields.join(u", ")));
            bool empty = false;
            if (first.next())
                for (int i = 0; i < first.columnCount(); ++i)
                    empty = empty || first.valueRef(i).isNull();
            if (!empty)
                return;
        }
        data::runAtomically(db, [&] {
            addMissingColumns(db, QStringLiteral("CatConfig"));
            auto rs = db.openTable(QStringLiteral("CatConfig"));
            if (!rs.eof()) {
                bool editing = false;
                for (const auto& [field, value] : defaults) {
                    const QString name = QString::fromUtf8(field);
                    if (!rs.value(name).isNull())
                        continue;
                    if (!editing)
                        rs.edit();
                    editing = true;
                    rs.setValue(name, value);
                }
                if (editing)
                    rs.update();
            }
        });
    } catch (const data::Error&) {
        // Left for the next start, which tries again.
    }
}

} // namespace

void Atualiza_CatItem(const QString& caminhoDados) { atualizaCatItem(caminhoDados, false); }
void Atualiza_CatConfig(const QString& caminhoDados) { atualizaCatConfig(caminhoDados, false); }

void Atualiza_CFOP(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    const QString T = QStringLiteral("CatOpera");
    const bool hasCfop = db.fieldExists(T, QStringLiteral("CFOP"));
    const bool hasCfop2 = db.fieldExists(T, QStringLiteral("CFOP2"));
    if (hasCfop && !hasCfop2 && db.fieldDef(T, QStringLiteral("CFOP")).size != 7)
        return;   // already widened (or of a size this upgrade does not know)
    if (!hasCfop && !hasCfop2)
        return;

    data::runAtomically(db, [&] {
        // Looked at again inside: another workstation may have done it meanwhile.
        const bool cfop = db.fieldExists(T, QStringLiteral("CFOP"));
        const bool cfop2 = db.fieldExists(T, QStringLiteral("CFOP2"));
        if ((cfop && !cfop2 && db.fieldDef(T, QStringLiteral("CFOP")).size != 7) || (!cfop && !cfop2))
            return;
        if (!cfop2)
            db.addField(T, data::textField(QStringLiteral("CFOP2"), 10));
        if (cfop) {
            db.execute(QStringLiteral("UPDATE CatOpera SET CFOP2 = CFOP WHERE CFOP2 IS NULL"));
            db.dropField(T, QStringLiteral("CFOP"));
        }
        db.renameField(T, QStringLiteral("CFOP2"), QStringLiteral("CFOP"));
    });
}

void Limpa_ICMS_Zero(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    if (!db.scalar(QStringLiteral("SELECT 1 FROM CatICMS WHERE Aliquota = 0 LIMIT 1")).isNull())
        db.execute(QStringLiteral("DELETE FROM CatICMS WHERE Aliquota = 0"));
}

void Atualiza_SenhaHash(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    if (!db.fieldExists(QStringLiteral("CatTecnico"), QStringLiteral("uSenhaHash")))
        db.addField(QStringLiteral("CatTecnico"), data::textField(QStringLiteral("uSenhaHash"), 128));
}

void Atualiza_CatProdNF(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    if (lacksAColumn(db, QStringLiteral("CatProdNF")))
        data::runAtomically(db, [&] {
            const bool marcaAsDeixadas = !db.fieldExists(QStringLiteral("CatProdNF"), QStringLiteral("ForaDosArquivos"));
            addMissingColumns(db, QStringLiteral("CatProdNF"));
            if (!marcaAsDeixadas)
                return;
            // The items whose product was gone before their texts could be
            // kept: the files of their day left them out, and so does every
            // file written since. Any other item without its texts later
            // refuses its period's files.
            GuardaTextosAnteriores(db);
            db.execute(QStringLiteral("UPDATE CatProdNF SET ForaDosArquivos = 1 WHERE ProcedenciaImpressa IS NULL "
                                      "AND NOT EXISTS (SELECT 1 FROM CatItem i WHERE i.Coditem = CatProdNF.CodProd)"));
        });
}

namespace {

// Every register number without a kept row, kept as the tax files declared
// it through its sale's invoice data: that row's date, transport, notes and
// customer state; the nature and the fichas as they stand; the freight,
// insurance and expenses with the sale's first products number; in the
// order those files wrote them (by date, invoice data row, first register
// row), so that the kept rows are read in it.
const QString kGuardaNotasAnteriores = QStringLiteral(
    "INSERT INTO CatNFImpressa (NúmeroNF, NVenda, Emissão, SaídaEntrada, Natureza, NomeNatureza, CFOP, "
    "CalculaICMS, CalculaIPI, IEST, VrFrete, VrSeguro, VrDespesas, Frete, Placa, UFVeiculo, Quantidade, "
    "Espécie, Marca, Número, IC1, IC2, IC3, Obs1, Obs2, Obs3, CodCli, EstadoCliente, CliNome, CliPessoa, "
    "CliCpf_Cgc, CliInsc_Rg, CliEndereço, CliBairro, CliCidade, CliEstado, CliCep, CliTelefone, "
    "Transportadora, TraNome, TraPessoa, TraCpf_Cgc, TraInsc_Rg, TraEndereço, TraCidade, TraEstado, "
    "AcrescimoNoValor) "
    "SELECT n.NúmeroNF, d.NVenda, d.Emissão, d.SaídaEntrada, d.Natureza, o.Natureza, o.CFOP, "
    "o.CalculaICMS, o.CalculaIPI, d.IEST, "
    "CASE WHEN n.primeiraP = n.primeiraDaVenda THEN d.VrFrete ELSE 0 END, "
    "CASE WHEN n.primeiraP = n.primeiraDaVenda THEN d.VrSeguro ELSE 0 END, "
    "CASE WHEN n.primeiraP = n.primeiraDaVenda THEN d.VrDespesas ELSE 0 END, "
    "d.Frete, d.Placa, d.UFVeiculo, d.Quantidade, d.Espécie, d.Marca, d.Número, "
    "d.IC1, d.IC2, d.IC3, d.Obs1, d.Obs2, d.Obs3, d.CodCli, d.EstadoCliente, c.Nome, c.Pessoa, "
    "c.Cpf_Cgc, c.Insc_Rg, c.Endereço, c.Bairro, c.Cidade, c.Estado, c.Cep, c.Telefone1, "
    "t.Código, t.Nome, t.Pessoa, t.Cpf_Cgc, t.Insc_Rg, t.Endereço, t.Cidade, t.Estado, -1 "
    "FROM (SELECT m.*, (SELECT MIN(g.rowid) FROM CatFisco g WHERE g.NumVenda = m.NumVenda AND g.ProdSer = 'P') "
    "AS primeiraDaVenda FROM "
    "(SELECT f.NúmeroNF, MIN(f.NumVenda) AS NumVenda, MIN(f.rowid) AS primeira, "
    "MIN(CASE WHEN f.ProdSer = 'P' THEN f.rowid END) AS primeiraP "
    "FROM CatFisco f WHERE NOT EXISTS (SELECT 1 FROM CatNFImpressa k WHERE k.NúmeroNF = f.NúmeroNF) "
    "GROUP BY f.NúmeroNF) m) n "
    "INNER JOIN CatDadosNF d ON d.rowid = "
    "(SELECT x.rowid FROM CatDadosNF x WHERE x.NVenda = n.NumVenda ORDER BY x.rowid LIMIT 1) "
    "LEFT JOIN CatOpera o ON o.rowid = "
    "(SELECT x.rowid FROM CatOpera x WHERE x.Código = d.Natureza ORDER BY x.rowid LIMIT 1) "
    "LEFT JOIN CatFicha c ON c.rowid = "
    "(SELECT x.rowid FROM CatFicha x WHERE x.Código = d.CodCli ORDER BY x.rowid LIMIT 1) "
    "LEFT JOIN CatFicha t ON t.rowid = "
    "(SELECT x.rowid FROM CatFicha x WHERE x.Código = d.Transportadora ORDER BY x.rowid LIMIT 1) "
    "ORDER BY d.Emissão, d.rowid, n.primeira");

// Whether a register number has no kept row and its sale has invoice data.
const QString kNotaPorGuardar = QStringLiteral(
    "SELECT 1 FROM CatFisco f WHERE NOT EXISTS (SELECT 1 FROM CatNFImpressa k WHERE k.NúmeroNF = f.NúmeroNF) "
    "AND EXISTS (SELECT 1 FROM CatDadosNF d WHERE d.NVenda = f.NumVenda) LIMIT 1");

} // namespace

void Atualiza_NFImpressa(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    for (const data::TableDef& t : upgradeTables())
        if (!db.tableExists(t.name))
            data::runAtomically(db, [&] {
                // Looked at again inside: another workstation may have made it meanwhile.
                if (!db.tableExists(t.name))
                    db.createTable(t);
            });
    // A table made by an earlier program gains the fields it lacks.
    for (const data::TableDef& t : upgradeTables())
        for (const data::FieldDef& f : t.fields)
            if (!db.fieldExists(t.name, f.name))
                data::runAtomically(db, [&] {
                    if (!db.fieldExists(t.name, f.name))
                        db.addField(t.name, f);
                });
    GuardaNotasAnteriores(db);
}

void Atualiza_TextosNF(const QString& caminhoDados)
{
    data::Database db = openData(caminhoDados);
    if (!db.fieldExists(QStringLiteral("CatProdNF"), QStringLiteral("ProcedenciaImpressa")) || HaTextosPorGuardar(db))
        data::runAtomically(db, [&] {
            addMissingColumns(db, QStringLiteral("CatProdNF"));
            GuardaTextosAnteriores(db);
        });
}

namespace {

bool haNotasPorGuardar(data::Database& db)
{
    return !db.scalar(kNotaPorGuardar).isNull() || HaFigurasPorGuardar(db) || HaTextosPorGuardar(db);
}

} // namespace

void GuardaNotasAnteriores(data::Database& db)
{
    if (haNotasPorGuardar(db))
        data::runAtomically(db, [&] { GuardaNotasNaUnidade(db); });
}

void GuardaNotasAntesDeGravar(data::Database& db)
{
    if (db.tableExists(QStringLiteral("CatNFImpressa")) && haNotasPorGuardar(db))
        GuardaNotasNaUnidade(db);
}

void GuardaNotasNaUnidade(data::Database& db)
{
    db.execute(kGuardaNotasAnteriores);
    GuardaFigurasAnteriores(db);
    GuardaTextosAnteriores(db);
}

bool VendaTemNotaPorGuardar(data::Database& db, qint64 venda)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM CatFisco f WHERE f.NumVenda = ? "
                                     "AND NOT EXISTS (SELECT 1 FROM CatNFImpressa k WHERE k.NúmeroNF = f.NúmeroNF) "
                                     "AND EXISTS (SELECT 1 FROM CatDadosNF d WHERE d.NVenda = f.NumVenda) LIMIT 1"),
                      {venda})
                .isNull();
}

namespace {

// Every upgrade, in order.
void runUpgrades(const QString& caminhoDados)
{
    // A file whose columns are known current needs only the upgrades that
    // look at rows.
    bool columnsKnown = false;
    try {
        data::Database db = openData(caminhoDados);
        columnsKnown = colunasEmDia(db);
    } catch (const data::Error&) {
    }
    atualizaCatItem(caminhoDados, columnsKnown);
    atualizaCatConfig(caminhoDados, columnsKnown);
    if (!columnsKnown)
        Atualiza_CFOP(caminhoDados);
    Limpa_ICMS_Zero(caminhoDados);
    if (columnsKnown) {
        // The columns are there; what a workstation of an earlier program
        // printed since is kept all the same.
        try {
            data::Database db = openData(caminhoDados);
            GuardaNotasAnteriores(db);
        } catch (const data::Error&) {
            // Kept at a later start, or before the period's files are written.
        }
        return;
    }
    Atualiza_SenhaHash(caminhoDados);
    Atualiza_CatProdNF(caminhoDados);
    Atualiza_TextosNF(caminhoDados);
    Atualiza_NFImpressa(caminhoDados);
    try {
        data::Database db = openData(caminhoDados);
        if (everyColumnThere(db))
            marcaColunasEmDia(db);
    } catch (const data::Error&) {
        // Marked at a later start.
    }
}

} // namespace

int versaoDoLeiaute(data::Database& db)
{
    // Two one-row statements, read at every opening and write turn: the
    // catalogue, which a change of definitions makes read again whole, is
    // not asked.
    if (db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'CatLeiaute' "
                                 "COLLATE NOCASE"))
            .isNull())
        return 0;
    return int(db.scalar(QStringLiteral("SELECT IFNULL(MAX(Versao), 0) FROM CatLeiaute")).toInt());
}

QString textoLeiauteMaisNovo()
{
    return QStringLiteral("Este Banco de Dados foi atualizado por uma versão mais nova do sistema. "
                          "Esta estação de trabalho precisa ser atualizada antes de usá-lo.");
}

void confereVersaoDoLeiaute(data::Database& db)
{
    if (versaoDoLeiaute(db) > kVersaoDoLeiaute)
        throw data::Error(data::err::UnrecognizedFormat, textoLeiauteMaisNovo());
}

bool ehLeiauteMaisNovo(const std::exception& e)
{
    const auto* erro = dynamic_cast<const data::Error*>(&e);
    return erro && erro->number() == data::err::UnrecognizedFormat && erro->description() == textoLeiauteMaisNovo();
}

void instalaConferenciaDoLeiaute()
{
    const auto confere = [](data::Database& db) {
        try {
            confereVersaoDoLeiaute(db);
        } catch (const data::Error& e) {
            // Only the refusal: a read that fails otherwise (another
            // workstation writing, a damaged file) fails where the opener
            // or the writer reads next, as it did, and the next one looks
            // again.
            if (ehLeiauteMaisNovo(e))
                throw;
        }
    };
    data::Database::setOpeningCheck(confere);
    data::Database::setWriteTurnCheck(confere);
}

namespace {

// Writes this program's layout version in the file, unless it holds it or
// a later one.
void marcaVersaoDoLeiaute(const QString& caminhoDados)
{
    try {
        data::Database db = openData(caminhoDados);
        if (!db.tableExists(QStringLiteral("CatLeiaute")) || versaoDoLeiaute(db) >= kVersaoDoLeiaute)
            return;
        data::runAtomically(db, [&] {
            if (versaoDoLeiaute(db) >= kVersaoDoLeiaute)
                return;
            db.execute(QStringLiteral("DELETE FROM CatLeiaute"));
            db.execute(QStringLiteral("INSERT INTO CatLeiaute (Versao) VALUES (?)"), {kVersaoDoLeiaute});
        });
    } catch (const data::Error&) {
        // Marked at a later start.
    }
}

} // namespace

void runStartupUpgrades(const QString& caminhoDados)
{
    try {
        data::Database db = openData(caminhoDados);
        if (versaoDoLeiaute(db) > kVersaoDoLeiaute)
            return;
    } catch (const data::Error& e) {
        if (ehLeiauteMaisNovo(e))
            return;
    }
    runUpgrades(caminhoDados);
    marcaVersaoDoLeiaute(caminhoDados);
}

} // namespace db
