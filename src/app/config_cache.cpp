/*
 * Loads the configuration row into estado().config and holds the two paper menus, with the lookup
 * from a stored code to a menu position. LeitorConfig does the reading: its methods that take a
 * destination leave it untouched when the row, the field or a usable value is missing, so the
 * default already there survives. Carrega_Config fills a local ConfigCache and hands it over in
 * the last step, so an exception on the way leaves the previous settings in place.
 */
#include "app/config_cache.h"

#include "app/estado.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"

#include <array>
#include <limits>

namespace app {

namespace {

// Reads the fields of the configuration row. A table without a row, or
// without the field, reads as Null, so that each setting falls back on its
// default instead of failing.
class LeitorConfig {
public:
    // Keeps a reference, so the recordset must outlive the reader. The caller's recordset is moved
    // to its first row, the only one read.
    explicit LeitorConfig(data::Recordset& rs) : rs_(rs)
    {
        rs_.moveFirst();
        temLinha_ = rs_.hasCurrent();
    }

    data::Value campo(const char* nome) const
    {
        const QString n = QString::fromUtf8(nome);
        // Testing the row and the field first means value() is called only when there is something
        // to read.
        if (!temLinha_ || rs_.fieldIndex(n) < 0)
            return {};
        return rs_.value(n);
    }

    void texto(const char* nome, QString& destino) const
    {
        const data::Value v = campo(nome);
        // Only Null keeps the default; any other value replaces it with its text.
        if (!v.isNull())
            destino = v.toString();
    }

    void logico(const char* nome, bool& destino) const
    {
        const data::Value v = campo(nome);
        if (v.isNull())
            return;
        try {
            destino = v.toBool();
        } catch (const data::Error&) {
            // Not a Yes/No value: the default stays.
        }
    }

    void real(const char* nome, double& destino) const
    {
        const data::Value v = campo(nome);
        if (v.isNull())
            return;
        // A failed conversion throws before the assignment, so destino keeps its default.
        try {
            destino = v.toDouble();
        } catch (const data::Error&) {
        }
    }

    // The type comes from the destination, so the range check follows the width of the setting
    // being filled.
    template <class Inteiro>
    void inteiro(const char* nome, Inteiro& destino) const
    {
        if (auto i = comoInteiro<Inteiro>(campo(nome)))
            destino = *i;
    }

    // Answers an optional instead of keeping a default, so that a missing code stays distinct from
    // every real one when the menu position is looked up.
    std::optional<int> codigo(const char* nome) const
    {
        return comoInteiro<int>(campo(nome));
    }

    // A whole number that fits the type; nothing for Null, text that is no
    // number or a value out of range.
    template <class Inteiro>
    static std::optional<Inteiro> comoInteiro(const data::Value& v)
    {
        if (v.isNull())
            return std::nullopt;
        try {
            const qint64 i = v.toInt();
            // Checked before the cast, which would otherwise change the number: for a qint16,
            // 40000 exceeds 32767 and gives nothing, where the cast would give -25536.
            if (i < std::numeric_limits<Inteiro>::min() || i > std::numeric_limits<Inteiro>::max())
                return std::nullopt;
            return static_cast<Inteiro>(i);
        } catch (const data::Error&) {
            return std::nullopt;
        }
    }

private:
    data::Recordset& rs_;
    bool temLinha_ = false;
};

// The order matters: posicaoDoCodigo() answers an index into this array, so moving an entry
// changes the position reported for its code.
const std::array<ItemMenuPapel, 6>& menPapel()
{
    static const std::array<ItemMenuPapel, 6> itens{{
        {9, QStringLiteral("Papel Formato A&4 (210 x 297mm)")},
        {1, QStringLiteral("Papel Formato &Carta (8 1/2\" x 11\")")},
        {5, QStringLiteral("Papel Formato &Legal (8 1/2\" x 14\")")},
        {7, QStringLiteral("Papel Formato &Executive (7 1/2\" x 10 1/2\")")},
        {14, QStringLiteral("Papel Formato &Folio (8 1/2\" x 13\")")},
        {40, QStringLiteral("Papel Formato Padrão Alemão (8 1/2\" x 12\")")},
    }};
    return itens;
}

// Codes are particular to each menu: 1 is in both arrays with different meanings, so a code must
// be looked up in the array of its own setting.
const std::array<ItemMenuPapel, 12>& menPapelNF()
{
    static const std::array<ItemMenuPapel, 12> itens{{
        {1, QStringLiteral("&Utilizar o tamanho definido para relatórios")},
        {97, QStringLiteral("NF Modelo &6 (altura 12\")")},
        {98, QStringLiteral("NF Modelo &7 (altura 8 1/2\" 1/8)")},
        {96, QStringLiteral("NF Modelo &8 (altura 8 1/2\" 1/6)")},
        {99, QStringLiteral("NF Modelo &10 (altura 8\")")},
        {95, QStringLiteral("NF altura 11\" espaçamento 1/8")},
        {94, QStringLiteral("NF altura 12\" espaçamento 1/8")},
        {93, QStringLiteral("NF altura 13\" espaçamento 1/6")},
        {92, QStringLiteral("NF altura 13\" espaçamento 1/8")},
        {91, QStringLiteral("NF altura 11\" espaçamento 1/6 largura 320mm")},
        {90, QStringLiteral("NF altura 11\" espaçamento 1/8 largura 320mm")},
        {89, QStringLiteral("NF altura 6\" espaçamento 1/8")},
    }};
    return itens;
}

// Positions count from 0: in menPapel() code 5 gives 2 and code 14 gives 4. No code, or one that
// is not listed, gives nothing, so the caller must be ready for a menu without a matching item.
std::optional<int> posicaoDoCodigo(std::span<const ItemMenuPapel> itens, std::optional<int> codigo)
{
    if (!codigo)
        return std::nullopt;
    for (size_t i = 0; i < itens.size(); ++i)
        if (itens[i].codigo == *codigo)
            return int(i);
    return std::nullopt;
}

// Lines fed before a receipt: two characters of leai, from `inicio`, as a
// number; characters that are no number feed none.
qint16 linhasAntes(const QString& leai, int inicio)
{
    // From "031200", inicio 0 takes "03" and answers 3, while inicio 2 takes "12" and answers 12.
    // mid() shortens the piece when the text ends early.
    const QString parte = leai.mid(inicio, 2);
    return LeitorConfig::comoInteiro<qint16>(data::Value(parte)).value_or(0);
}

} // namespace

void Carrega_Config(data::Recordset& bcoConfig)
{
    const LeitorConfig l(bcoConfig);
    ConfigCache c;

    c.cPapel = l.codigo("cPapel");
    l.texto("VersaoVendas", c.VersaoVendas);
    c.cPapelNF = l.codigo("cPapelNF");

    // The result of the comparison is assigned outright, so a missing field does not keep the
    // default of ConfigCache here.
    c.AçãoOrcPorCodigo = l.campo("AçãoOrc") == data::Value(QStringLiteral("C"));
    l.logico("ItemOrc", c.ItemOrc);
    l.logico("QtdeOrc", c.QtdeOrc);
    l.logico("RepeteOrc", c.RepeteOrc);
    l.texto("QualPreçoOrc", c.QualPreçoOrc);
    l.logico("ConfirmaPreOrc", c.ConfirmaPreOrc);
    l.logico("EstoqueNegativo", c.EstoqueNegativo);
    l.texto("OrcaComp", c.OrcaComp);
    l.texto("OrcaColunas", c.OrcaColunas);
    l.texto("ComprOrca4", c.ComprOrca4);
    l.texto("ComprOrca8", c.ComprOrca8);
    l.inteiro("OrcaInicial", c.OrcaInicial);
    l.inteiro("OrcaEjetar", c.OrcaEjetar);

    // Must be read before both linhasAntes() calls, which share it: characters 2 and 3 serve
    // LinhasAntesOrca, 0 and 1 LinhasAntesVNF. If the field is missing or Null, both counts are 0.
    QString leai = QStringLiteral("000000");
    l.texto("leai", leai);
    c.LinhasAntesOrca = linhasAntes(leai, 2);

    l.texto("CVO_Cod_Nome", c.CVO_Cod_Nome);
    l.logico("ConfQtde", c.ConfQtde);
    l.logico("ItemCodDesc", c.ItemCodDesc);
    l.logico("cProdutoRepetido", c.cProdutoRepetido);
    // The field QualPreço fills a member of another name, QualPreçoPadrão; the Orc settings have
    // their own field, QualPreçoOrc.
    l.texto("QualPreço", c.QualPreçoPadrão);
    l.logico("ConfirmaPreço", c.ConfirmaPreço);
    l.texto("CodVendaPadrão", c.CodVendaPadrão);
    l.logico("EstoqueNegativoV", c.EstoqueNegativoV);
    l.logico("ItemNDisponivelV", c.ItemNDisponivelV);
    l.texto("VNFComp", c.VNFComp);
    l.texto("VNFColunas", c.VNFColunas);
    l.texto("ComprVNF4", c.ComprVNF4);
    l.texto("ComprVNF8", c.ComprVNF8);
    l.inteiro("VNFInicial", c.VNFInicial);
    l.inteiro("VNFEjetar", c.VNFEjetar);
    c.LinhasAntesVNF = linhasAntes(leai, 0);

    c.NFImprimeAposVenda = QStringLiteral("N");   // an empty setting offers no invoice
    l.texto("NFImprimeAposVenda", c.NFImprimeAposVenda);
    l.logico("NFLetra", c.NFLetra);
    l.real("MicroAjuste", c.MicroAjuste);
    l.inteiro("Casas", c.Casas);
    l.inteiro("CalculoIPI", c.CalculoIPI);
    l.real("NFCOFINS", c.NFCOFINS);
    l.real("NFPIS", c.NFPIS);
    l.real("NFCSLL", c.NFCSLL);
    l.real("NFIRRF", c.NFIRRF);
    l.texto("ImprNFServ", c.ImprNFServ);
    l.texto("NovaRazão", c.NovaRazão);
    l.inteiro("mNFPadrao", c.mNFPadrao);

    // The whole object is replaced, so a setting missing from this row returns to its default
    // instead of keeping the value of an earlier load.
    estado().config = std::move(c);
}

// The spans view static arrays that are built on first use, so a caller may keep them while the
// program runs.
std::span<const ItemMenuPapel> itensMenPapel() { return menPapel(); }
std::span<const ItemMenuPapel> itensMenPapelNF() { return menPapelNF(); }

std::optional<int> itemMenPapel(std::optional<int> codigo) { return posicaoDoCodigo(menPapel(), codigo); }
std::optional<int> itemMenPapelNF(std::optional<int> codigo) { return posicaoDoCodigo(menPapelNF(), codigo); }

} // namespace app
