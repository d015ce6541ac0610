#include "db/schema_check.h"

#include "db/upgrades.h"

#include "db/catalogue.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/data/file/file_ops.h"
#include "platform/data/file/surviving_rows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

namespace db {

QString databasePath(const QString& caminhoDados)
{
    return QDir(caminhoDados).filePath(QStringLiteral("DRAVIK.MDB"));
}

QString compactionCopyPath(const QString& caminhoDados)
{
    return QDir(caminhoDados).filePath(QStringLiteral("DRAVIKBACK.MDB"));
}

namespace {

// The progress of the check of the model, shown nowhere.
class PainelCalado : public CheckPanel {
public:
    QString progressText() const override { return texto_; }
    void setProgressText(const QString& t) override { texto_ = t; }
    void beep() override {}
    void setBusy(bool) override {}
    void critical(const QString&) override {}
    void endProgram() override {}

private:
    QString texto_;
};

// A file holding every table as this program makes and upgrades it (made
// once in a temporary folder by the schema check and the start-up
// upgrades, as a first start makes the shop's); empty when it cannot be
// made.
const QString& caminhoDoModelo()
{
    static QTemporaryDir pasta;
    static const QString caminho = [] {
        if (!pasta.isValid())
            return QString();
        const QString dados = pasta.path() + QDir::separator();
        try {
            data::Database::create(databasePath(dados));
            PainelCalado painel;
            if (Verifica_Base(dados, painel) != CheckOutcome::Done)
                return QString();
            runStartupUpgrades(dados);
        } catch (const data::Error&) {
            return QString();
        }
        return databasePath(dados);
    }();
    return caminho;
}

} // namespace

data::RepairReport Repara_Compacta(const QString& caminhoDados)
{
    return data::repairDatabase(databasePath(caminhoDados), compactionCopyPath(caminhoDados), caminhoDoModelo());
}

bool ehBaseComPrimeiraPaginaDanificada(const QString& caminhoDados)
{
    return data::ourDamagedFile(databasePath(caminhoDados), caminhoDoModelo());
}

void Compacta(const QString& caminhoDados)
{
    data::compactDatabase(databasePath(caminhoDados), compactionCopyPath(caminhoDados));
}

namespace {

const data::TableDef& catalogued(const QString& table)
{
    const data::TableDef* def = findTable(table);
    if (!def)
        data::raise(data::err::TableNotFound, table);
    return *def;
}

// The tables and the indexes a file holds, by lower-case table name: the
// table's own name (when it is there) and its indexes' names as stored
// ("<table>$<index>").
using ObjetosDoArquivo = QHash<QString, QSet<QString>>;

ObjetosDoArquivo leObjetosDoArquivo(data::Database& db, const QString& tabela = {})
{
    ObjetosDoArquivo objetos;
    data::RowReader r = tabela.isEmpty()
                            ? db.read(QStringLiteral("SELECT type, tbl_name, name FROM sqlite_master "
                                                     "WHERE type IN ('table', 'index')"))
                            : db.read(QStringLiteral("SELECT type, tbl_name, name FROM sqlite_master "
                                                     "WHERE tbl_name = ? COLLATE NOCASE AND type IN ('table', 'index')"),
                                      {tabela});
    while (r.next())
        objetos[r.value(1).toString().toLower()].insert(r.value(2).toString().toLower());
    return objetos;
}

// What the schema check read of the file before its first step, while it
// runs: each step makes only its own table's objects, after looking at them.
const ObjetosDoArquivo* objetosLidosPelaVerificacao = nullptr;

// True when the file holds the table and every catalogued index of it,
// under the names the data layer stores indexes by. Then there is nothing
// to make. False sends the table through the comparison of its
// definitions, which alone decides what is made.
bool tudoPresente(data::Database& db, const data::TableDef& def)
{
    const QString tabela = def.name.toLower();
    const ObjetosDoArquivo lidos = objetosLidosPelaVerificacao ? ObjetosDoArquivo() : leObjetosDoArquivo(db, def.name);
    const ObjetosDoArquivo& objetos = objetosLidosPelaVerificacao ? *objetosLidosPelaVerificacao : lidos;
    const auto nomes = objetos.constFind(tabela);
    if (nomes == objetos.constEnd() || !nomes->contains(tabela))
        return false;
    const QString prefixo = tabela + QLatin1Char('$');
    return std::all_of(def.indexes.begin(), def.indexes.end(),
                       [&](const data::IndexDef& ix) { return nomes->contains(prefixo + ix.name.toLower()); });
}

// Whether the schema check running now found the file's columns current.
bool colunasConhecidasNaVerificacao = false;

// What the columns of a current file are, as a number: the columns the
// add-field steps and the upgrades add, the tables the upgrades create (and their fields), the
// width of CatOpera.CFOP and the password hash. A program whose upgrades add or change a column gives
// another number, so a file marked by an older one is checked again.
quint32 impressaoDasColunas()
{
    static const quint32 impressao = [] {
        QString texto = QStringLiteral("CatOpera.CFOP/10;CatTecnico.uSenhaHash/128;");
        for (const data::TableDef& t : upgradeTables()) {
            texto += t.name + QLatin1Char(':');
            for (const data::FieldDef& f : t.fields)
                texto += f.name + QLatin1Char(',');
            texto += QLatin1Char(';');
        }
        for (const auto* lista : {&addFieldColumns(), &upgradeColumns()})
            for (const AddedColumn& c : *lista)
                texto += QStringLiteral("%1.%2/%3/%4;").arg(c.table, c.field.name).arg(int(c.field.type)).arg(c.field.size);
        const QByteArray h = QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
        return qFromBigEndian<quint32>(h.constData());
    }();
    return impressao;
}

// The mark of a file whose definitions stand at `versaoDoEsquema` (SQLite's
// schema cookie, which every change of a definition moves on), kept in the
// file's user version: never 0, which is what a file nobody marked holds.
int marcaDasColunas(qint64 versaoDoEsquema)
{
    const quint32 v = impressaoDasColunas() ^ (quint32(versaoDoEsquema) * 0x9E3779B1U);
    return int((v & 0x7fffffffU) | 1U);
}

} // namespace

bool colunasEmDia(data::Database& db)
{
    data::RowReader r = db.read(QStringLiteral("SELECT u.user_version, s.schema_version "
                                               "FROM pragma_user_version u, pragma_schema_version s"));
    if (!r.next())
        return false;
    const qint64 marca = r.value(0).toInt();
    return marca != 0 && marca == marcaDasColunas(r.value(1).toInt());
}

void marcaColunasEmDia(data::Database& db)
{
    const qint64 versao = db.scalar(QStringLiteral("SELECT schema_version FROM pragma_schema_version")).toInt();
    db.execute(QStringLiteral("PRAGMA user_version = %1").arg(marcaDasColunas(versao)));
}

void criaTabela(data::Database& db, const QString& table)
{
    const data::TableDef& def = catalogued(table);
    if (tudoPresente(db, def))
        return;
    if (!db.tableExists(def.name)) {
        db.createTable(def);
        return;
    }
    // An existing table keeps its fields; only missing indexes are made.
    const auto present = db.indexes(def.name);
    for (const auto& ix : def.indexes) {
        const bool exists = std::any_of(present.begin(), present.end(), [&](const data::IndexDef& p) {
            return p.name.compare(ix.name, Qt::CaseInsensitive) == 0;
        });
        const bool fieldsThere = std::all_of(ix.fields.begin(), ix.fields.end(), [&](const data::IndexField& f) {
            return db.fieldExists(def.name, f.name);
        });
        const bool primaryTaken = ix.primary && std::any_of(present.begin(), present.end(),
                                                            [](const data::IndexDef& p) { return p.primary; });
        if (!exists && fieldsThere && !primaryTaken) {
            try {
                db.createIndex(def.name, ix);
            } catch (const data::Error& e) {
                // Rows that share the key of a unique index: the clerk is
                // told which, at every start until they are mended.
                if (e.number() != data::err::DuplicateKey)
                    throw;
                throw data::Error(data::err::DuplicateKey, indiceNaoRefeito(db, def.name + QLatin1Char('$') + ix.name));
            }
        }
    }
}

QString indiceNaoRefeito(data::Database& db, const QString& nomeGuardado)
{
    const auto aspas = [](QString nome) { return QLatin1Char('"') + nome.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    const QString tabela = nomeGuardado.section(QLatin1Char('$'), 0, 0);
    const QString indice = nomeGuardado.section(QLatin1Char('$'), 1);
    QString texto = QStringLiteral("O índice %1 da tabela %2 não pôde ser refeito").arg(indice, tabela);
    const data::TableDef* def = findTable(tabela);
    const auto ix = def ? std::find_if(def->indexes.begin(), def->indexes.end(),
                                       [&](const data::IndexDef& i) { return i.name.compare(indice, Qt::CaseInsensitive) == 0; })
                        : std::vector<data::IndexDef>::const_iterator();
    QStringList chaves;
    if (def && ix != def->indexes.end()) {
        QStringList campos;
        for (const data::IndexField& f : ix->fields)
            campos << aspas(f.name);
        const QString lista = campos.join(QStringLiteral(", "));
        try {
            data::Recordset rs = db.query(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1 HAVING count(*) > 1 "
                                                         "ORDER BY %1 LIMIT 11").arg(lista, aspas(tabela)));
            for (; !rs.eof(); rs.moveNext()) {
                if (chaves.size() == 10) {
                    chaves << QStringLiteral("...");
                    break;
                }
                QStringList partes;
                for (size_t k = 0; k < ix->fields.size(); ++k) {
                    const data::Value v = rs.value(int(k));
                    partes << QStringLiteral("%1 = %2").arg(ix->fields[k].name,
                                                            v.isNull() ? QStringLiteral("Nulo") : v.toString());
                }
                chaves << QStringLiteral("%1 (%2 linhas)").arg(partes.join(QStringLiteral(", ")))
                              .arg(rs.value(int(ix->fields.size())).toString());
            }
        } catch (const data::Error&) {
            chaves.clear();
        }
    }
    if (!chaves.isEmpty())
        texto += QStringLiteral(", porque estas chaves se repetem:\r\n") + chaves.join(QStringLiteral("\r\n"));
    return texto + QStringLiteral("\r\n\r\nAs linhas foram mantidas e a tabela ficou sem esse índice. Corrija ou "
                                  "exclua as linhas repetidas para que ele seja refeito na próxima entrada no sistema.");
}

void adicionaCampo(data::Database& db, const QString& table, const QString& field)
{
    for (const auto& added : addFieldColumns()) {
        if (added.table.compare(table, Qt::CaseInsensitive) == 0
            && added.field.name.compare(field, Qt::CaseInsensitive) == 0) {
            if (!db.fieldExists(added.table, added.field.name))
                db.addField(added.table, added.field);
            return;
        }
    }
    data::raise(data::err::ItemNotFound, table + QLatin1Char('.') + field);
}

const std::vector<CheckStep>& checkSteps()
{
    static const std::vector<CheckStep> steps = [] {
        std::vector<CheckStep> out;
        auto creator = [&](const char* table) {
            const QString t = QString::fromUtf8(table);
            out.push_back({QStringLiteral("- Checando Tabela %1 ...").arg(t), t,
                           [t](data::Database& db) { criaTabela(db, t); }});
        };
        auto adder = [&](const QString& opening, const char* table, const char* field) {
            const QString t = QString::fromUtf8(table), f = QString::fromUtf8(field);
            out.push_back({opening, t, [t, f](data::Database& db) {
                               if (!colunasConhecidasNaVerificacao)
                                   adicionaCampo(db, t, f);
                           }});
        };
        creator("CatConfig");
        adder(QStringLiteral("- Adicionando Campos em Tabela CatConfig ..."), "CatConfig", "VersaoVendas");
        creator("CatFicha");
        creator("CatItem");
        creator("CatTipoProd");
        creator("CatTecnico");
        adder(QStringLiteral("- Adicionando Campo em CatTecnico ..."), "CatTecnico", "uPermissaoVendas");
        creator("CatEstoque");
        creator("CatLoja");
        creator("CatCompra");
        adder(QStringLiteral("- Adicionando Campos em Tabela CatCompra ..."), "CatCompra", "AuxConvOst");
        for (const char* t : {"CatCompraProd", "CatContasPR", "CatVenda", "CatVendaProd", "CatOrca", "CatOrcaProd",
                              "CatICMSDiferenciado", "CatFiltroProd", "CatMovEst", "CatProdNF"})
            creator(t);
        adder(QStringLiteral("- Adicionando Campos em Tabela CatProdNF ..."), "CatProdNF", "VrFull");
        for (const char* t : {"CatCaixa", "CatCC", "CatMovim", "CatTipo", "CatCodVenda", "CatICMS", "CatOpera",
                              "CatFisco", "CatDadosNF", "CatRel60Analitico", "CatRel60Mestre"})
            creator(t);
        return out;
    }();
    return steps;
}

namespace {

// The lines a lossy repair kept whose sale or quotation it could not read,
// by table: they stay, and the clerk is told so and how to remove them.
QString itensSemDocumento(const QString& caminhoDados)
{
    QStringList partes;
    try {
        data::Database db = data::Database::open(databasePath(caminhoDados));
        for (const auto& [cabecalhos, linhas] : {std::pair{QStringLiteral("CatVenda"), QStringLiteral("CatVendaProd")},
                                                 std::pair{QStringLiteral("CatOrca"), QStringLiteral("CatOrcaProd")}}) {
            const qint64 n = db.scalar(QStringLiteral("SELECT count(*) FROM %2 WHERE NOT EXISTS (SELECT 1 FROM %1 c "
                                                      "WHERE c.Documento = %2.Documento)").arg(cabecalhos, linhas))
                                 .toInt();
            if (n > 0)
                partes << QStringLiteral("%1: %2").arg(linhas, n == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(n));
        }
    } catch (const data::Error&) {
        return {};
    }
    if (partes.isEmpty())
        return {};
    return QStringLiteral("\r\n\r\nEstes itens ficaram sem a sua venda ou orçamento; foram mantidos, e a Manutenção "
                          "das Tabelas os remove:\r\n")
           + partes.join(QStringLiteral("\r\n"));
}

// The repair of a file the start found damaged; what it could not keep is
// told, with the advice to restore the last backup.
CheckOutcome reparaNaPartida(const QString& caminhoDados, CheckPanel& panel)
{
    // A file a newer program upgraded is never rewritten in this one's
    // layout, even where its first page is lost: its pages tell.
    for (qint64 versao : data::survivingIntegers(databasePath(caminhoDados), QByteArrayLiteral("CatLeiaute"), 0))
        if (versao > kVersaoDoLeiaute) {
            panel.critical(textoLeiauteMaisNovo());
            panel.endProgram();
            return CheckOutcome::Ended;
        }
    panel.critical(QStringLiteral("O Banco de Dados está corrompido ! Pressione Ok para Reparar."));
    panel.setBusy(true);
    data::RepairReport reparo;
    try {
        reparo = Repara_Compacta(caminhoDados);
    } catch (...) {
        panel.setBusy(false);
        throw;   // the start-up shows it and ends
    }
    panel.setBusy(false);
    // The table of the file's layout is written anew by this start: its
    // loss is no loss of the shop's, nor reason to restore a backup.
    std::erase_if(reparo.losses, [](const data::RepairReport::Loss& l) {
        return l.table.compare(QStringLiteral("CatLeiaute"), Qt::CaseInsensitive) == 0;
    });
    if (reparo.lostRows())
        panel.critical(QStringLiteral("O Banco de Dados foi reparado, mas estas linhas não puderam ser lidas:\r\n\r\n")
                       + data::lostRowsText(reparo) + itensSemDocumento(caminhoDados) + QStringLiteral("\r\n\r\n")
                       + data::keptDamagedText(reparo)
                       + QStringLiteral("\r\n\r\nRestaure a última cópia de segurança para recuperar o que se perdeu."));
    if (!reparo.notRebuilt.isEmpty()) {
        data::Database db = data::Database::open(databasePath(caminhoDados));
        for (const QString& indice : reparo.notRebuilt)
            panel.critical(indiceNaoRefeito(db, indice) + QStringLiteral("\r\n\r\n") + data::keptDamagedText(reparo));
    }
    return CheckOutcome::Repaired;
}

} // namespace

CheckOutcome Verifica_Base(const QString& caminhoDados, CheckPanel& panel, bool semDanos)
{
    auto onTop = [&](const QString& text, const char* separator) {
        panel.setProgressText(text + QLatin1String(separator) + panel.progressText());
    };
    try {
        // A file a newer program upgraded is refused here and at every
        // later opening.
        instalaConferenciaDoLeiaute();
        data::Database db = data::Database::open(databasePath(caminhoDados));
        confereVersaoDoLeiaute(db);
        if (!semDanos)
            db.probeForDamage();
        // One look at the file's objects serves every table's step.
        const ObjetosDoArquivo objetos = leObjetosDoArquivo(db);
        const bool colunas = colunasEmDia(db);
        struct Lidos {
            Lidos(const ObjetosDoArquivo& o, bool c)
            {
                objetosLidosPelaVerificacao = &o;
                colunasConhecidasNaVerificacao = c;
            }
            ~Lidos()
            {
                objetosLidosPelaVerificacao = nullptr;
                colunasConhecidasNaVerificacao = false;
            }
        } lidos(objetos, colunas);
        for (const CheckStep& step : checkSteps()) {
            onTop(step.opening, "\r\n\r\n");
            QString closing = QStringLiteral("Tabela %1 OK !").arg(step.table);
            try {
                step.work(db);
            } catch (const data::Error& e) {
                if (e.number() == data::err::DatabaseDamaged)
                    throw;
                closing = QStringLiteral("Tabela %1 não verificada: %2").arg(step.table, e.message());
                if (e.number() == data::err::DuplicateKey)
                    panel.critical(e.description());
            }
            panel.beep();
            onTop(closing, "\r\n");
        }
        return CheckOutcome::Done;
    } catch (const data::Error& e) {
        if (ehLeiauteMaisNovo(e)) {
            panel.critical(e.description());
            panel.endProgram();
            return CheckOutcome::Ended;
        }
        switch (e.number()) {
        case data::err::DatabaseDamaged:
            return reparaNaPartida(caminhoDados, panel);
        case data::err::UnrecognizedFormat:
            // The shop's file with its first page damaged is repaired; any
            // other file at its name is not the shop's, for the start to
            // say so.
            if (ehBaseComPrimeiraPaginaDanificada(caminhoDados))
                return reparaNaPartida(caminhoDados, panel);
            throw;
        case data::err::CannotLock:
            // A share that does not lock between workstations: nothing here
            // may write to the file while another workstation has it.
            panel.critical(e.message());
            panel.endProgram();
            return CheckOutcome::Ended;
        case data::err::FileInUse:
        case data::err::HeldExclusively:
            panel.critical(QStringLiteral("Alguem está com o Banco de Dados aberto de forma exclusiva ! "
                                          "Acesso ao sistema cancelado."));
            panel.endProgram();
            return CheckOutcome::Ended;
        default:
            // Any other refusal (another workstation kept the file locked
            // past the patience, a disk error): the check stops, saying why.
            panel.critical(QStringLiteral("Não foi possível abrir o Banco de Dados: %1").arg(e.message()));
            return CheckOutcome::Stopped;
        }
    }
}

} // namespace db
