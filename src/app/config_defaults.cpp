#include "app/config_defaults.h"

#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"

#include <QStringList>

#include <vector>

namespace app {

namespace {

// One setting of the configuration row and the value a new shop starts
// with. `completa`: an existing row whose field is empty gets the value too;
// the other settings are written only into a new row (most of them belong
// to the product line's other programs).
struct Padrao {
    QString campo;
    data::Value valor;
    bool completa;
};

QString esses(int n) { return QString(n, QLatin1Char('S')); }

const std::vector<Padrao>& padroes()
{
    static const std::vector<Padrao> lista = [] {
        std::vector<Padrao> p;
        auto novo = [&](const QString& campo, data::Value valor) { p.push_back({campo, std::move(valor), false}); };
        auto ambos = [&](const QString& campo, data::Value valor) { p.push_back({campo, std::move(valor), true}); };

        // Captions of a ficha's free fields.
        for (int i = 1; i <= 6; ++i)
            novo(QStringLiteral("cTipo%1").arg(i), QStringLiteral("Tipo %1").arg(i));
        novo("cData1", "Data 1");
        novo("cData2", "Data 2");
        novo("cValor1", "Valor 1");
        novo("cValor2", "Valor 2");
        novo("cObs1", "Observação 1");
        novo("cObs2", "Observação 2");
        novo("cEndereço2", "Endereço 2");
        novo("cBairro2", "Bairro 2");
        novo("cCidade2", "Cidade 2");
        novo("cEstado2", "UF 2");
        novo("cCep2", "CEP 2");

        // Papers: Letter for reports, the report paper for invoices.
        novo("cPapel", 1);
        ambos("cPapelNF", 1);

        // Label layouts.
        novo("LinhasEntreEtiquetas", 2);
        novo("ColunasEntreEtiquetas", 5);
        novo("ColunasdeEtiquetas", 1);
        novo("ColunaInicial", 0);
        novo("EtiquetasporCarreira", 12);
        novo("FormularioContinuo", true);
        novo("mdli", 0);
        novo("LEntreEtiquetas2", 2);
        novo("CEntreEtiquetas2", 5);
        novo("CdeEtiquetas2", 1);
        novo("CInicial2", 0);
        novo("EporCarreira2", 12);
        novo("FContinuo2", true);
        novo("epli", 0);

        novo("PortaSMTP", "25");

        // Purchase orders.
        novo("AçãoCompra", "C");
        novo("ItemCompra", true);
        novo("RepeteCompra", true);
        novo("CompraInicial", 0);
        novo("CompraEjetar", 0);
        novo("CompraColunas", "40");
        novo("ComprCompra4", esses(28));
        novo("ComprCompra8", esses(21));
        novo("CompraComp", "O");

        // Quotations and their receipt.
        ambos("AçãoOrc", "C");
        ambos("ItemOrc", true);
        ambos("QtdeOrc", true);
        ambos("RepeteOrc", true);
        ambos("QualPreçoOrc", "1");
        ambos("ConfirmaPreOrc", true);
        ambos("EstoqueNegativo", false);
        ambos("ItemNDisponivel", false);
        ambos("OrcaComp", "O");
        ambos("OrcaColunas", "40");
        ambos("ComprOrca4", esses(26));
        ambos("ComprOrca8", esses(19));
        ambos("OrcaInicial", 0);
        ambos("OrcaEjetar", 0);
        ambos("leai", "000000");

        // Sales and their receipt.
        ambos("CVO_Cod_Nome", "C");
        ambos("ConfQtde", true);
        ambos("ItemCodDesc", true);
        ambos("cProdutoRepetido", false);
        ambos("QualPreço", "1");
        ambos("ConfirmaPreço", true);
        ambos("CodVendaPadrão", " ");
        ambos("EstoqueNegativoV", false);
        ambos("ItemNDisponivelV", false);
        ambos("VNFComp", "O");
        ambos("VNFColunas", "40");
        ambos("ComprVNF4", esses(28));
        ambos("ComprVNF8", esses(21));
        ambos("VNFInicial", 0);
        ambos("VNFEjetar", 0);

        // Invoices.
        ambos("NFImprimeAposVenda", "O");
        ambos("NFLetra", true);
        ambos("MicroAjuste", 0);
        ambos("Casas", 2);
        ambos("CalculoIPI", 1);
        ambos("NovaRazão", " ");
        ambos("NRazão", "N");
        ambos("mNF1", "Modelo Pravenco");
        for (int i = 2; i <= 11; ++i)
            ambos(QStringLiteral("mNF%1").arg(i), QStringLiteral("Modelo %1").arg(i - 1));
        ambos("mNFPadrao", 0);
        return p;
    }();
    return lista;
}

const QString kVersaoVendas = QStringLiteral("VersaoVendas");

// True when the first row holds every setting an existing row is completed
// with and the current version: read by one statement of those columns,
// without a write lock, so that a start with nothing to write neither
// reads the whole row and the table's definition nor waits for a
// workstation in the middle of a save. Any doubt (no row, a column missing,
// a read refused) answers false, for the full step to meet it.
bool jaCompleta(data::Database& db, const QString& versao)
{
    QStringList colunas;
    for (const Padrao& p : padroes())
        if (p.completa)
            colunas << u'"' + p.campo + u'"';
    colunas << kVersaoVendas;
    try {
        data::RowReader linha =
            db.read(QStringLiteral("SELECT %1 FROM CatConfig ORDER BY rowid LIMIT 1").arg(colunas.join(u", ")));
        if (!linha.next())
            return false;
        for (int i = 0; i + 1 < linha.columnCount(); ++i)
            if (linha.valueRef(i).isNull())
                return false;
        return linha.valueRef(linha.columnCount() - 1) == data::Value(versao);
    } catch (const data::Error&) {
        return false;
    }
}

} // namespace

void Completa_CatConfig(const QString& caminhoDados, bool bancoNovo)
{
    data::Database db = data::Database::open(db::databasePath(caminhoDados));
    if (!bancoNovo && jaCompleta(db, QString::fromUtf16(VersaoConfig)))
        return;
    data::runAtomically(db, [&] {
        data::Recordset rs = db.openTable(QStringLiteral("CatConfig"));
        const QString versao = QString::fromUtf16(VersaoConfig);

        if (bancoNovo || !rs.hasCurrent()) {
            rs.addNew();
            for (const Padrao& p : padroes())
                rs.setValue(p.campo, p.valor);
            rs.setValue(kVersaoVendas, versao);
            rs.update();
        } else {
            // Only the first row counts; the fields to write are chosen before
            // the edit, which then writes them all at once.
            std::vector<const Padrao*> vazios;
            for (const Padrao& p : padroes())
                if (p.completa && rs.value(p.campo).isNull())
                    vazios.push_back(&p);
            const bool carimbar = rs.value(kVersaoVendas) != data::Value(versao);

            if (!vazios.empty() || carimbar) {
                rs.edit();
                for (const Padrao* p : vazios)
                    rs.setValue(p->campo, p->valor);
                rs.setValue(kVersaoVendas, versao);
                rs.update();
            }
        }
    });
}

} // namespace app
