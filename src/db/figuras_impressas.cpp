/*
 * Works out, for rows of CatProdNF whose VrLiquido is still Null, what their sheet printed, from
 * the number's rows in CatFisco and the product as CatItem holds it now. GuardaFigurasAnteriores
 * loads the pending items, cuts them into runs of one number and has each run calculated and
 * written. The register holds only sums, so FigurasImpressas tries the ways a sheet may have
 * reckoned, takes the one nearest the recorded sum and shares that sum in whole cents. The texts
 * are kept by a separate pair of functions, and each of the two jobs has a check that tells
 * whether rows remain.
 */
#include "db/figuras_impressas.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/value.h"

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Rounds to the nearest cent, halves away from zero; the sharing is done on these integers so that
// sums stay exact.
qint64 emCentavos(double v) { return std::llround(v * 100); }

double centavos(double v) { return double(emCentavos(v)) / 100; }

// Of several ways to work the items' figures out (`candidatos`, one weight
// per item each), the one whose sum comes closest to `total`, the first on
// a tie.
const std::vector<double>& maisProximo(const std::vector<std::vector<double>>& candidatos, double total)
{
    // Needs at least one candidate, and the reference returned points into `candidatos`, which
    // must outlive it.
    const std::vector<double>* melhor = &candidatos.front();
    double distancia = -1;
    for (const std::vector<double>& c : candidatos) {
        double soma = 0;
        for (double v : c)
            soma += v;
        // A negative distance marks the first candidate. A later one must be nearer by more than
        // half a cent, so noise in the floating-point sums cannot displace an earlier way.
        if (distancia < 0 || std::abs(soma - total) < distancia - 0.005) {
            distancia = std::abs(soma - total);
            melhor = &c;
        }
    }
    return *melhor;
}

// `total` shared by the way of `modos` that comes closest to it; by the
// items' values (`valores`) when that way gives every item nothing, as when
// a product's rate was changed after its sheet was printed.
std::vector<double> reparteComo(double total, const std::vector<std::vector<double>>& modos,
                                const std::vector<double>& valores)
{
    const std::vector<double>& pesos = maisProximo(modos, total);
    const bool algum = std::any_of(pesos.begin(), pesos.end(), [](double p) { return p > 0; });
    return Reparte(total, algum ? pesos : valores);
}

// A products item without kept figures, as the fiscal register and its
// product hold it.
struct ItemPorGuardar {
    // The rowid of the CatProdNF row, by which the figures are written back.
    qint64 linha = 0;
    QString nota;
    bool temProduto = false;
    // Held as read, beside the numbers in `item` that the calculation uses, so that a Null in the
    // product is written as Null and not as 0.
    data::Value aliquotaIPI, percBase, situacao;
    ItemConvenio item;
};

// The order by NNf is what lets GuardaFigurasAnteriores find a number's items side by side. The
// LEFT JOIN keeps items whose product no longer exists.
const QString kItensPorGuardar = QStringLiteral(
    "SELECT p.rowid, p.NNf, p.Valor, p.VrFull, p.Alíquota, i.Coditem, i.IPI, i.BaseICMS, i.Procedencia, "
    "i.SituTribu FROM CatProdNF p LEFT JOIN CatItem i ON i.Coditem = p.CodProd "
    "WHERE p.VrLiquido IS NULL ORDER BY p.NNf, p.rowid");

// The binary collation applies to the ProdSer test, so only a capital P matches.
const QString kLinhasDaNota = QStringLiteral(
    "SELECT NúmeroNF, BaseICMS, Alíquota, VrIPI FROM CatFisco "
    "WHERE NúmeroNF = ? AND ProdSer = 'P' COLLATE BINARY ORDER BY rowid");

// Giving VrLiquido a value is what takes a row off the pending list. The parameters in guardaNota
// follow this order of columns.
const QString kGuardaFiguras = QStringLiteral(
    "UPDATE CatProdNF SET VrLiquido = ?, VrImpresso = ?, BaseImpressa = ?, IPIImpresso = ?, "
    "AliqIPIImpressa = ?, PercBaseImpressa = ?, CSTImpresso = ?, SituacaoImpressa = ? WHERE rowid = ?");

std::vector<ItemPorGuardar> itensPorGuardar(data::Database& db)
{
    // All rows are read before the first update, so the query is not walking CatProdNF while its
    // rows change.
    std::vector<ItemPorGuardar> itens;
    for (auto r = db.query(kItensPorGuardar); !r.eof(); r.moveNext()) {
        ItemPorGuardar p;
        p.linha = r.valueRef(0).toInt();
        p.nota = r.valueRef(1).toString();
        p.temProduto = !r.valueRef(5).isNull();
        p.item.Valor = r.valueRef(2).toDouble();
        p.item.VrFull = r.valueRef(3).toDouble();
        p.item.Alíquota = r.valueRef(4).toDouble();
        if (p.temProduto) {
            p.aliquotaIPI = r.valueRef(6);
            p.percBase = r.valueRef(7);
            p.situacao = r.valueRef(9);
            p.item.IPI = r.valueRef(6).toDouble();
            p.item.BaseICMSProduto = r.valueRef(7).toDouble();
            p.item.Procedencia = int(r.valueRef(8).toInt());
        }
        itens.push_back(std::move(p));
    }
    return itens;
}

// The figures of one number's items (`primeiro` to `fim`), kept.
void guardaNota(data::Database& db, std::vector<ItemPorGuardar>::iterator primeiro,
                std::vector<ItemPorGuardar>::iterator fim)
{
    // The run must hold at least one item, since its number is read from the first.
    std::vector<LinhaFisco> linhas;
    for (auto r = db.query(kLinhasDaNota, {primeiro->nota}); !r.eof(); r.moveNext())
        linhas.push_back({r.valueRef(0).toString(), r.valueRef(1).toDouble(), r.valueRef(2).toDouble(),
                          r.valueRef(3).toDouble()});
    // The items whose product is gone had no record of their own and no
    // share of the number's figures.
    std::vector<ItemConvenio> figuras;
    for (auto it = primeiro; it != fim; ++it)
        if (it->temProduto)
            figuras.push_back(it->item);
    FigurasImpressas(figuras, linhas);
    // `figuras` skips the items without a product, so `k` advances only on those that have one,
    // keeping both lists in step.
    std::size_t k = 0;
    for (auto it = primeiro; it != fim; ++it) {
        const ItemConvenio& f = it->temProduto ? figuras[k++] : it->item;
        db.execute(kGuardaFiguras,
                   {f.Valor, f.VrFull, f.Base, f.ValorIPI, it->aliquotaIPI, it->percBase,
                    it->temProduto ? data::Value(SituacaoCalculada(f)) : data::Value(), it->situacao, it->linha});
    }
}

} // namespace

// Shares `total` in proportion to the weights so that the parts add up to it to the cent. When the
// weights sum to nothing, or there are none, every part is 0 and the total is not shared.
std::vector<double> Reparte(double total, const std::vector<double>& pesos)
{
    std::vector<double> partes(pesos.size(), 0.0);
    double soma = 0;
    std::size_t maior = 0;
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        soma += pesos[i];
        if (pesos[i] > pesos[maior])
            maior = i;
    }
    if (soma <= 0)
        return partes;
    const qint64 alvo = emCentavos(total);
    qint64 repartido = 0;
    std::vector<qint64> emCent(pesos.size());
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        emCent[i] = std::llround(double(alvo) * pesos[i] / soma);
        repartido += emCent[i];
    }
    // The cents that rounding left over or overspent go to the largest weight, the first of
    // equals. 10.00 over three equal weights gives 333 cents each, 999 in all, so the parts become
    // 3.34, 3.33 and 3.33.
    emCent[maior] += alvo - repartido;
    for (std::size_t i = 0; i < pesos.size(); ++i)
        partes[i] = double(emCent[i]) / 100;
    return partes;
}

void FigurasImpressas(std::vector<ItemConvenio>& itens, const std::vector<LinhaFisco>& linhas)
{
    // The base of each rate: the items at that rate share their rows' base.
    std::vector<double> feitas;
    // Summed over every row, before the rate test below skips any, because IPI is shared among all
    // the items and not by rate.
    double ipi = 0;
    for (const LinhaFisco& l : linhas) {
        ipi += l.VrIPI;
        // A rate that several rows carry is handled once, with their bases added together. Rows at
        // rate 0 share out no base, so their items keep the Base they came with.
        if (l.Alíquota == 0 || std::find(feitas.begin(), feitas.end(), l.Alíquota) != feitas.end())
            continue;
        feitas.push_back(l.Alíquota);
        double base = 0;
        for (const LinhaFisco& m : linhas)
            if (m.Alíquota == l.Alíquota)
                base += m.BaseICMS;
        // The sheet's ways: the reduced value; without the IPI inside it;
        // with the IPI on top of it.
        std::vector<std::size_t> daTaxa;
        // The three lists, `valores` and `daTaxa` grow together: position k is the same item in
        // each.
        std::vector<std::vector<double>> modos(3);
        std::vector<double> valores;
        for (std::size_t i = 0; i < itens.size(); ++i) {
            const ItemConvenio& it = itens[i];
            if (it.Alíquota != l.Alíquota)
                continue;
            const double reduzida = it.Valor * it.BaseICMSProduto / 100;
            daTaxa.push_back(i);
            modos[0].push_back(reduzida);
            // For a Valor of 110 with 10% IPI and a full base, the three ways give 110, 100 and
            // 121; a recorded base of 100 therefore picks this one.
            modos[1].push_back(it.Valor / (1 + it.IPI / 100) * it.BaseICMSProduto / 100);
            modos[2].push_back(reduzida + centavos(it.IPI * reduzida / 100));
            valores.push_back(it.Valor);
        }
        if (daTaxa.empty())
            continue;
        const std::vector<double> partes = reparteComo(base, modos, valores);
        for (std::size_t k = 0; k < daTaxa.size(); ++k)
            itens[daTaxa[k]].Base = partes[k];
    }

    // The IPI: inside the value or on top of it.
    std::vector<std::vector<double>> modos(2);
    std::vector<double> valores;
    for (const ItemConvenio& it : itens) {
        // With the same 110 at 10%, IPI inside the value is 10.00 and on top of it 11.00; the
        // recorded sum decides for the whole number, not item by item.
        modos[0].push_back(centavos(it.Valor - it.Valor / (1 + it.IPI / 100)));
        modos[1].push_back(centavos(it.Valor * it.IPI / 100));
        valores.push_back(it.Valor);
    }
    // Empty when none of the number's items still has its product.
    if (itens.empty())
        return;
    const std::vector<double> partes = reparteComo(ipi, modos, valores);
    for (std::size_t i = 0; i < itens.size(); ++i)
        itens[i].ValorIPI = partes[i];
}

// The origin digit followed by a two-digit code. Rate 0 is tested first and wins over a reduced
// base: origin 1 gives 140 at rate 0, 120 at another rate with a base other than 100, and 100
// otherwise.
QString SituacaoCalculada(const ItemConvenio& item)
{
    const char* icms = item.Alíquota == 0 ? "40" : item.BaseICMSProduto != 100 ? "20" : "00";
    return QString::number(item.Procedencia) + QLatin1String(icms);
}

// Tests the same condition that kItensPorGuardar selects by; the two must change together.
bool HaFigurasPorGuardar(data::Database& db)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM CatProdNF WHERE VrLiquido IS NULL LIMIT 1")).isNull();
}

void GuardaTextosAnteriores(data::Database& db)
{
    // ProcedenciaImpressa doubles as the mark that a row's texts were kept, so a Null origin is
    // stored as 0; otherwise the row would stay pending. Where several products share a code, the
    // one with the lowest rowid is taken.
    db.execute(QStringLiteral(
        "UPDATE CatProdNF SET DescricaoImpressa = i.Descrição, NCMImpresso = i.NCM, UnidadeImpressa = i.Unidade, "
        "ProcedenciaImpressa = IFNULL(i.Procedencia, 0) FROM CatItem i "
        "WHERE CatProdNF.ProcedenciaImpressa IS NULL AND CatProdNF.ForaDosArquivos IS NULL AND i.rowid = "
        "(SELECT x.rowid FROM CatItem x WHERE x.Coditem = CatProdNF.CodProd ORDER BY x.rowid LIMIT 1)"));
    // Done apart from the texts, since the code can be kept even when the product is gone.
    db.execute(QStringLiteral("UPDATE CatProdNF SET CodProdImpresso = CodProd WHERE CodProdImpresso IS NULL"));
}

bool HaTextosPorGuardar(data::Database& db)
{
    // A row without texts counts only if its product exists, because GuardaTextosAnteriores could
    // not fill it otherwise and the check would stay true for good.
    return !db.scalar(QStringLiteral("SELECT 1 FROM CatProdNF p WHERE p.CodProdImpresso IS NULL "
                                     "OR (p.ProcedenciaImpressa IS NULL AND p.ForaDosArquivos IS NULL "
                                     "AND EXISTS (SELECT 1 FROM CatItem i WHERE i.Coditem = p.CodProd)) LIMIT 1"))
                .isNull();
}

// Returns how many items were loaded and written. A number's recorded sums are shared among its
// pending items alone, so all items of a number are expected to be pending together.
qint64 GuardaFigurasAnteriores(data::Database& db)
{
    std::vector<ItemPorGuardar> itens = itensPorGuardar(db);
    for (auto primeiro = itens.begin(); primeiro != itens.end();) {
        // The first item always matches its own number, so each run has at least one item and the
        // loop advances.
        auto fim = std::find_if(primeiro, itens.end(), [&](const ItemPorGuardar& p) { return p.nota != primeiro->nota; });
        guardaNota(db, primeiro, fim);
        primeiro = fim;
    }
    return qint64(itens.size());
}

} // namespace db
