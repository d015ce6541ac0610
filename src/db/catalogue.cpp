/*
 * Describes the shop database's layout as constant data: the tables a new file gets, with their
 * fields and indexes, and the tables and columns that upgrades add afterwards. The brace lists in
 * the add functions go through table(), which turns them into data::TableDef values, and
 * buildTables() gathers these into one ordered list. The public functions hand out references to
 * lists that are built on first use and stay unchanged from then on, so they may be called in any
 * order. Nothing here opens or alters a database; the definitions are plain values for the caller
 * to read.
 */
#include "db/catalogue.h"

#include <initializer_list>

// The shop's tables as data. Each table lists its fields in the order its
// creator makes them, then its indexes in the order they are built. Field
// and index names are stored exactly as written here, accents included.

namespace db {

namespace {

using data::FieldType;

// Stands fourth in a Column, after the size, so a column that uses it must state its size as well.
// The three constants are all plain true and the compiler cannot tell them apart: the position in
// the braces decides the meaning, and the name only makes the row readable.
constexpr bool ZeroLength = true;  // the field accepts "" (Text only)
// Stands third in an Index. No table here marks more than one index with it, and each marked index
// has a single field. It need not come first: CatTecnico lists iApelido before its primary
// iCódigo. Tables such as CatEstoque and CatCaixa have indexes but no primary key at all.
constexpr bool Primary = true;     // the table's primary key
// Belongs inside a key's own braces, as in {{"Natureza", Descending}, "Data"}. That index of
// CatCaixa is the one place that uses it: Natureza runs high to low, and within one Natureza the
// dates still run upwards, because the flag covers its own key and not the whole index.
constexpr bool Descending = true;  // an index field ordered high to low

// One row of a table's field list, filled by position, so the order of these members is the order
// of the values in every brace list below. A new member belongs at the end with a default; put in
// the middle, it would shift the meaning of rows already written. {"cPapel", Byte} leaves size 0
// and zeroLength false, while {"IEST", Text, 20, ZeroLength} sets all four.
struct Column {
    const char* name;
    FieldType type;
    // An omitted size becomes 0, which suits numbers, dates and Yes/No fields. A Text column must
    // therefore always state its length, because nothing in table() would notice a forgotten one.
    int size = 0;  // Text: maximum characters; the one sized Memo keeps its size too
    // False unless the row says otherwise, and neighbours can differ: in CatItem, AliquotaECF1
    // accepts "" and AliquotaECF2 does not. Code that stores an empty text has to know which kind
    // of column it is writing to.
    bool zeroLength = false;
};

// One field of an index together with its direction. It has a constructor, unlike Column and
// Index, so that a plain string in a key list can turn into a Key by itself.
struct Key {
    // Must stay non-explicit: {"Nome", "Código"} becomes two ascending keys only because each
    // string converts on its own. A key that carries a direction needs braces of its own, so
    // {{"Natureza", Descending}, "Data"} is also two keys, the first one descending.
    Key(const char* n, bool desc = false) : name(n), descending(desc) {}  // a bare name is ascending
    const char* name;
    bool descending;
};

// One index of a table, alive only while its table() call is being evaluated. The key list is a
// view of a temporary array made by the braces at the call, not a container that owns its keys. An
// Index kept in a variable or a static list for later use could be left pointing at an array that
// no longer exists, which is why table() copies everything into a data::IndexDef.
struct Index {
    const char* name;
    // The order matters, since the leading key decides which searches the index can serve.
    // CatEstoque therefore has both {"CodLoja", "CodProduto"}, which groups the rows by store, and
    // {"CodProduto", "CodLoja"}, which groups them by product.
    std::initializer_list<Key> keys;
    // Comes last with a default so that an ordinary index needs just its name and keys. Where no
    // index sets it, the definition itself does not keep rows apart: two CatEstoque rows may carry
    // the same product and store.
    bool primary = false;
};

// Decodes the literal's bytes as UTF-8, so the compiler must also store the literals as UTF-8.
// "Código" is seven bytes but six characters; read one byte at a time, the ó would become two
// wrong characters, and the field would no longer match the name used elsewhere.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Turns the brace lists of one table into a data::TableDef that owns its strings and lists. For
// CatICMS it yields two fields, Estado (Text, 2) and Aliquota (Double, size 0), and one index,
// xEstado, with a single ascending key. Leaving out the last argument gives a table without
// indexes, as for CatConfig and CatMovEst. Index keys have to repeat a field name of the same
// table exactly, accents included, because both are copied without being compared.
data::TableDef table(const char* name, std::initializer_list<Column> columns,
                     std::initializer_list<Index> indexes = {})
{
    // Begins with no fields and no indexes; the two loops below append to it, so the result keeps
    // the order in which the rows were written.
    data::TableDef t;
    t.name = u8(name);
    // Each row is copied into a field definition in its written order, which is also the order in
    // which the table's creator makes the fields. Moving a row in a list above therefore changes
    // the column order of newly created files.
    for (const Column& c : columns)
        t.fields.push_back({u8(c.name), c.type, c.size, c.zeroLength});
    // Runs no times when the caller gave no index list, and t.indexes then stays empty.
    for (const Index& i : indexes) {
        // The empty braces leave the key list blank for the loop below to fill. The primary flag
        // is taken over as written, so marking a second index of the same table would pass through
        // here unnoticed.
        data::IndexDef def{u8(i.name), {}, i.primary};
        // Keys keep their written order and each carries its own direction. For iSaldoi of
        // CatCaixa this adds Natureza with descending true, then Data with descending false.
        for (const Key& k : i.keys)
            def.fields.push_back({u8(k.name), k.descending});
        // def is not used again in this pass, so moving it hands over its name and key list
        // without copying them. The next pass builds a fresh one, and no keys leak from one index
        // into the next.
        t.indexes.push_back(std::move(def));
    }
    // By now every name and key has been copied into t, so the result does not depend on the
    // argument lists, which cease to exist once the calling expression ends.
    return t;
}

// Appends to the caller's list, as the other add functions do, so that the sections can be chained
// and their order decided in buildTables(). Each of them brings the field type names into its own
// body, which lets rows say Text or Byte without spreading such common words over the namespace. A
// column added to a list like this one reaches files created from it; a file that already exists
// needs the column named in addFieldColumns() or upgradeColumns() too.
void addSettings(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // The settings of the whole system, one row; no index. VersaoVendas comes
    // from an add-field upgrade, the service-invoice tax settings from the
    // start-up upgrades.
    all.push_back(table("CatConfig",
        {
            {"cPapel", Byte},
            {"cPersonaliza", Text, 50},
            {"cResDiario", YesNo}, {"cResContaVenc", YesNo}, {"cResPontoMinimo", YesNo},
            {"uConverFicha", YesNo}, {"uConverTec", YesNo}, {"uConverProd", YesNo},
            {"cDataEntrada", DateTime},
            {"cCodProdutoAuto", YesNo}, {"cProdutoRepetido", YesNo},
            {"cTipo1", Text, 15}, {"cTipo2", Text, 15}, {"cTipo3", Text, 15}, {"cTipo4", Text, 15},
            {"cTipo5", Text, 15}, {"cTipo6", Text, 15}, {"cData1", Text, 15}, {"cData2", Text, 15},
            {"cValor1", Text, 15}, {"cValor2", Text, 15}, {"cObs1", Text, 15}, {"cObs2", Text, 15},
            {"cEndereço2", Text, 15}, {"cBairro2", Text, 15}, {"cCidade2", Text, 15},
            {"cEstado2", Text, 15}, {"cCep2", Text, 15},
            {"CVO_Cod_Nome", Text, 1},
            {"ConfQtde", YesNo}, {"ItemCodDesc", YesNo},
            {"QualPreço", Text, 1},
            {"ConfirmaPreço", YesNo},
            {"CodVendaPadrão", Text, 2},
            {"EstoqueNegativo", YesNo}, {"ItemNDisponivel", YesNo}, {"EstoqueNegativoV", YesNo},
            {"ItemNDisponivelV", YesNo},
            {"LinhasEntreEtiquetas", Single}, {"ColunasEntreEtiquetas", Single},
            {"ColunasdeEtiquetas", Single}, {"ColunaInicial", Single},
            {"EtiquetasporCarreira", Single},
            {"FormularioContinuo", YesNo},
            {"NFImprimeAposVenda", Text, 1},
            {"NFNumeroInicial", Double},
            {"NFLetra", YesNo},
            {"AçãoVendaCF", Text, 1},
            {"ItemVendaCF", YesNo}, {"Qtde2VendaCF", YesNo}, {"Repete2VendaCF", YesNo},
            {"CodVenda2VendaCF", Text, 2},
            {"EstoqueV2VendaCF", YesNo}, {"ItemEstV2VendaCF", YesNo},
            {"QualPreçoVendaCF", Text, 1},
            {"ConfirmaVendaCF", YesNo},
            {"PortaECF", Text, 1},
            {"TributoECF", Text, 4},
            {"AçãoOrc", Text, 1},
            {"ItemOrc", YesNo}, {"QtdeOrc", YesNo}, {"RepeteOrc", YesNo},
            {"QualPreçoOrc", Text, 1},
            {"ConfirmaPreOrc", YesNo},
            {"AçãoCompra", Text, 1},
            {"ItemCompra", YesNo}, {"RepeteCompra", YesNo},
            {"MensagemCF", Memo},
            {"BoletoImprime", Text, 1},
            {"BoletoLocal", Text, 50},
            {"BoletoEspécie", Text, 5},
            {"BoletoI1", Text, 40}, {"BoletoI2", Text, 40}, {"BoletoI3", Text, 40},
            {"BoletoI4", Text, 40},
            {"BoletoLinhasEn", Integer}, {"BoletoL1", Integer}, {"BoletoL2", Integer},
            {"BoletoL3", Integer}, {"BoletoL4", Integer}, {"BoletoL5", Integer}, {"BoletoL6", Integer},
            {"BoletoL7", Integer}, {"BoletoL8", Integer}, {"BoletoC1", Integer}, {"BoletoC2", Integer},
            {"BoletoC3", Integer}, {"BoletoC4", Integer}, {"BoletoC5", Integer}, {"BoletoC6", Integer},
            {"BoletoC7", Integer}, {"BoletoC8", Integer},
            {"VNFComp", Text, 1}, {"VCFComp", Text, 1}, {"OrcaComp", Text, 1}, {"CompraComp", Text, 1},
            {"VNFColunas", Text, 3},
            {"VCFColunas", YesNo},  // Yes/No, unlike its Text neighbours
            {"OrcaColunas", Text, 3}, {"CompraColunas", Text, 3},
            {"ComprVNF4", Text, 28},
            {"ComprVNF8", Text, 21},
            {"ComprVCF4", Text, 28},
            {"ComprVCF8", Text, 21},
            {"ComprOrca4", Text, 26},
            {"ComprOrca8", Text, 19},
            {"ComprCompra4", Text, 28},
            {"ComprCompra8", Text, 21},
            {"VNFInicial", Integer}, {"VNFEjetar", Integer}, {"VCFInicial", Integer},
            {"VCFEjetar", Integer}, {"OrcaInicial", Integer}, {"OrcaEjetar", Integer},
            {"CompraInicial", Integer}, {"CompraEjetar", Integer},
            {"LEntreEtiquetas2", Single}, {"CEntreEtiquetas2", Single}, {"CdeEtiquetas2", Single},
            {"CInicial2", Single}, {"EporCarreira2", Single},
            {"FContinuo2", YesNo},
            {"cPapelNF", Byte},
            {"VersãoOst", Text, 10},
            {"mNF1", Text, 25}, {"mNF2", Text, 25}, {"mNF3", Text, 25}, {"mNF4", Text, 25},
            {"mNF5", Text, 25}, {"mNF6", Text, 25}, {"mNF7", Text, 25}, {"mNF8", Text, 25},
            {"mNF9", Text, 25}, {"mNF10", Text, 25}, {"mNF11", Text, 25},
            {"mNFPadrao", Byte},
            {"leai", Text, 6},
            {"mdli", Integer}, {"epli", Integer},
            {"NovaRazão", Text, 40},
            {"NRazão", Text, 1},
            {"MicroAjuste", Double},
            {"CPF_ECF", YesNo},
            {"Casas", Byte}, {"CalculoIPI", Byte}, {"ModeloECF", Byte}, {"ZX", Byte},
            {"ServidorSMTP", Text, 50},
            {"PortaSMTP", Text, 3},
            {"EmailDe", Text, 50},
        }));
}

// Customers and suppliers, products and their types.
void addFichasAndItems(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // Customers and suppliers (fichas).
    all.push_back(table("CatFicha",
        {
            {"Código", Long},
            {"Nome", Text, 40},
            {"Est_Civil", Text, 21},
            {"Profissão", Text, 30},
            {"Cpf_Cgc", Text, 19},
            {"Insc_Rg", Text, 15},
            {"Endereço", Text, 40},
            {"Bairro", Text, 18}, {"Cidade", Text, 18},
            {"Cep", Text, 9},
            {"Estado", Text, 2},
            {"Telefone1", Text, 17},
            {"Ramal1", Text, 4},
            {"Telefone2", Text, 17},
            {"Ramal2", Text, 4},
            {"Fax", Text, 17},
            {"Ramal3", Text, 4},
            {"Pager", Text, 17},
            {"CodPag", Text, 10},
            {"Email", Text, 70},
            {"Contato", Text, 40},
            {"Sexo", Text, 1}, {"Pessoa", Text, 1}, {"ClienFornec", Text, 1},
            {"Histórico", Memo},
            {"Tipo1", Long}, {"Tipo2", Long}, {"Tipo3", Long}, {"Tipo4", Long}, {"Tipo5", Long},
            {"Tipo6", Long},
            {"Data1", DateTime}, {"Data2", DateTime},
            {"Valor1", Double}, {"Valor2", Double},
            {"Obs1", Text, 50}, {"Obs2", Text, 50},
            {"Endereço2", Text, 40},
            {"Bairro2", Text, 18}, {"Cidade2", Text, 18},
            {"Estado2", Text, 2},
            {"Cep2", Text, 9},
            {"Bloqueio", YesNo},
            {"CodDBF", Text, 5},
        },
        {
            {"iCódigo", {"Código"}, Primary},
            {"iCódigoFornec", {"Código", "ClienFornec"}},
            {"iNome", {"Nome", "Código"}},
            {"iSóNome", {"Nome"}},
            {"iSóNomeFornec", {"Nome", "ClienFornec"}},
        }));

    // Products and services. Procedencia and NCM come from the start-up upgrades.
    all.push_back(table("CatItem",
        {
            {"Coditem", Text, 13}, {"CodOrigem", Text, 13},
            {"Tipo", Text, 1},
            {"Descrição", Text, 50},
            {"CodFornec", Long},
            {"Local", Text, 40},
            {"Acumulada", Double}, {"PreçoLista", Double}, {"PreçoCompra", Double},
            {"PreçoVenda1", Double}, {"PreçoVenda2", Double}, {"PreçoVenda3", Double},
            {"LucroPretendido", Double}, {"LucroBruto", Double},
            {"Tipo1", Text, 3}, {"Tipo2", Text, 3},
            {"Tamanho", Text, 10},
            {"Unidade", Text, 3},
            {"Peso", Double}, {"IPI", Double},
            {"ICMS", YesNo},
            {"BaseICMS", Double},
            {"SituTribu", Text, 5},
            {"ClassFiscal", Text, 12},
            {"Histórico", Memo},
            {"Bloqueio", YesNo},
            {"ReData1", DateTime},
            {"RePreco1", Double}, {"ReQuant1", Double},
            {"RePedido1", Long}, {"ReFornec1", Long}, {"ReLoja1", Long},
            {"ReData2", DateTime},
            {"RePreco2", Double}, {"ReQuant2", Double},
            {"RePedido2", Long}, {"ReFornec2", Long},
            {"ReLoja2", Integer},  // 16-bit, unlike ReLoja1 and ReLoja3
            {"ReData3", DateTime},
            {"RePreco3", Double}, {"ReQuant3", Double},
            {"RePedido3", Long}, {"ReFornec3", Long}, {"ReLoja3", Long},
            {"AliquotaECF1", Text, 2, ZeroLength},
            {"AliquotaECF2", Text, 2},
            {"CodOSTDOS", Text, 13},
        },
        {
            {"iCódigo", {"Coditem"}, Primary},
            {"iDescrição", {"Descrição", "Coditem"}},
            {"iFornec", {"CodFornec"}},
            {"iSóCodProduto", {"Coditem", "Tipo"}},
            {"iSóNome", {"Descrição"}},
            {"iSóNomeProduto", {"Descrição", "Tipo"}},
        }));

    // Product types.
    all.push_back(table("CatTipoProd",
        {
            {"Código", Text, 3},
            {"Controle", Byte},
            {"Tipo", Text, 20},
        },
        {
            {"iCódigo", {"Código"}, Primary},
            {"iControle", {"Controle"}},
            {"iTipo", {"Tipo", "Controle"}},
        }));
}

// Employees, stock and stores.
void addEmployeesAndStores(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // Employees, who are also the users. FichaFundo to Venda2Letra are display
    // settings of the sister programs. uPermissaoVendas comes from an add-field
    // upgrade.
    all.push_back(table("CatTecnico",
        {
            {"Código", Long},
            {"Nome", Text, 45},
            {"Est_Civil", Text, 21},
            {"Cargo", Text, 30},
            {"Cpf", Text, 19},
            {"Rg", Text, 15},
            {"Endereço", Text, 45},
            {"Bairro", Text, 20},
            {"Cidade", Text, 30},
            {"Cep", Text, 9},
            {"Estado", Text, 2},
            {"Telefone1", Text, 17},
            {"Ramal1", Text, 4},
            {"Telefone2", Text, 17},
            {"Ramal2", Text, 4},
            {"Pager", Text, 17},
            {"CodPag", Text, 10},
            {"Email", Text, 70},
            {"Sexo", Text, 1},
            {"DataAdm", DateTime},
            {"Comissão", Single},
            {"TipoComissão", Text, 1},
            {"Histórico", Memo},
            {"Marca", Text, 1},
            {"FichaFundo", Text, 10}, {"FichaLetra", Text, 10}, {"FichaConsFundo", Text, 10},
            {"FichaConsLetra", Text, 10}, {"FichaHistFundo", Text, 10}, {"FichaHistLetra", Text, 10},
            {"FichaGrafFundo", Text, 10}, {"PrincipalFundo", Text, 10}, {"TecFundo", Text, 10},
            {"TecLetra", Text, 10}, {"TecHistFundo", Text, 10}, {"TecHistLetra", Text, 10},
            {"TecGrafFundo", Text, 10}, {"TecConsFundo", Text, 10}, {"TecConsLetra", Text, 10},
            {"ProdFundo", Text, 10}, {"ProdLetra", Text, 10}, {"ProdHistFundo", Text, 10},
            {"ProdHistLetra", Text, 10}, {"ProdConsFundo", Text, 10}, {"ProdConsLetra", Text, 10},
            {"ProdGrafFundo", Text, 10}, {"CompraFundo", Text, 10}, {"CompraLetra", Text, 10},
            {"CompraHistFundo", Text, 10}, {"CompraHistLetra", Text, 10}, {"ContasFundo", Text, 10},
            {"ContasLetra", Text, 10}, {"CaixaFundo", Text, 10}, {"EstoqueFundo", Text, 10},
            {"EstoqueLetra", Text, 10}, {"PrecoFundo", Text, 10}, {"PrecoLetra", Text, 10},
            {"LojaFundo", Text, 10}, {"LojaLetra", Text, 10}, {"LojaConsFundo", Text, 10},
            {"LojaConsLetra", Text, 10}, {"PedComFundo", Text, 10}, {"PedComLetra", Text, 10},
            {"VendaFundo", Text, 10}, {"VendaLetra", Text, 10}, {"OrcaFundo", Text, 10},
            {"OrcaLetra", Text, 10}, {"OrcaHisFundo", Text, 10}, {"OrcaHisLetra", Text, 10},
            {"VendaHisFundo", Text, 10}, {"VendaHisLetra", Text, 10}, {"CodVendaFundo", Text, 10},
            {"CodVendaLetra", Text, 10}, {"ConsOrcFundo", Text, 10}, {"ConsOrcLetra", Text, 10},
            {"ConsVendaFundo", Text, 10}, {"ConsVendaLetra", Text, 10},
            {"ConsContaDivFundo", Text, 10}, {"ConsContaDivLetra", Text, 10},
            {"ConsNaturezaFundo", Text, 10}, {"ConsNaturezaLetra", Text, 10},
            {"Venda2Fundo", Text, 10}, {"Venda2Letra", Text, 10},
            {"cLogoTipo", Text, 100},
            {"uApelido", Text, 15},
            {"uSenha", Text, 7},
            {"uPermissao", Text, 134},
            {"uAdministrador", YesNo},
            {"uLoja", Long},
        },
        {
            {"iApelido", {"uApelido"}},  // login names may repeat
            {"iCódigo", {"Código"}, Primary},
            {"iMarca", {"Marca"}},
            {"inome", {"Nome", "Código"}},
            {"iSóNome", {"Nome"}},
        }));

    // Stock of a product in a store; the pair is not a key.
    all.push_back(table("CatEstoque",
        {
            {"CodProduto", Text, 13},
            {"CodLoja", Long},
            {"Minimo", Double}, {"Atual", Double}, {"Auditoria", Double},
        },
        {
            {"iLojaProduto", {"CodLoja", "CodProduto"}},
            {"iProdutoLoja", {"CodProduto", "CodLoja"}},
            {"iSóProduto", {"CodProduto"}},
        }));

    // Stores; store 1 is the establishment.
    all.push_back(table("CatLoja",
        {
            {"Código", Long},
            {"Nome", Text, 30},
            {"Cgc", Text, 19},
            {"Insc", Text, 15},
            {"Endereço", Text, 60},
            {"Bairro", Text, 20},
            {"Cidade", Text, 30},
            {"Cep", Text, 9},
            {"Estado", Text, 2},
            {"Telefone1", Text, 17},
            {"Ramal1", Text, 4},
            {"Fax", Text, 17},
            {"Ramal2", Text, 4},
            {"Contato", Text, 45},
            {"ISS", Double},
        },
        {
            {"iCódigo", {"Código"}, Primary},
            {"iNome", {"Nome", "Código"}},
            {"iSóNome", {"Nome"}},
        }));
}

// Purchases, receivables, sales and quotations.
void addDocuments(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // Purchase order headers. AuxConvOst comes from an add-field upgrade.
    all.push_back(table("CatCompra",
        {
            {"Documento", Long}, {"CodFornec", Long}, {"CodLoja", Long}, {"CodFuncionario", Long},
            {"DtPedido", DateTime}, {"DtPrevisão", DateTime},
            {"PercAcres", Single}, {"PercDesc", Single},
            {"Total", Double},
            {"Histórico", Memo},
        },
        {
            {"Documento", {"Documento"}, Primary},
            {"Fornecedor", {"CodFornec", "Documento"}},
            {"SoFornecedor", {"CodFornec"}},
            {"iData", {"DtPedido"}},
        }));

    // Purchase order lines.
    all.push_back(table("CatCompraProd",
        {
            {"Documento", Long},
            {"CodProd", Text, 13},
            {"Quantidade", Single},
            {"PreçoUnitário", Double},
            {"Linha", Single},
            {"Status", Text, 2},
            {"QuantBaixada", Single},
            {"DataBaixada", DateTime},
        },
        {
            {"Documento", {"Documento"}},
            {"Produtos", {"CodProd", "Documento"}},
        }));

    // Receivables and payables, one row per instalment.
    all.push_back(table("CatContasPR",
        {
            {"Código", Double},
            {"CodPessoa", Long},
            {"Cheque", Text, 10},
            {"Vencimento", DateTime},
            {"Valor", Double},
            {"Emissão", DateTime},
            {"FormaPgto", Text, 50},
            {"Documento", Text, 15},
            {"Descrição", Text, 50},
            {"PagRec", Text, 1}, {"Pago", Text, 1},
            {"Dtpgto", DateTime},
            {"CodOriginal", Double},
            {"Status", Text, 1},
            {"NumParcelas", Integer}, {"Linha", Integer},
            {"Caixa", Text, 1},
            {"CodCaixa", Double}, {"Cocont", Double},
            {"Loja", Long},
            {"ImpBoleto", YesNo},
        },
        {
            {"iCódigo", {"Código"}, Primary},
            {"idxpag", {"Pago", "Vencimento"}},
            {"iVencimento", {"Vencimento"}},
            {"Pago", {"Vencimento", "CodPessoa", "Pago"}},  // named like a field
            {"Parcelas", {"Status", "CodOriginal"}},
            {"Sacador", {"CodPessoa"}},
        }));

    // Sale headers.
    all.push_back(table("CatVenda",
        {
            {"Documento", Long}, {"CodCli", Long}, {"CodLoja", Long}, {"CodFuncionario", Long},
            {"DtPedido", DateTime},
            {"PercAcres", Single}, {"PercDesc", Single},
            {"Total", Double},
            {"Histórico", Memo},
            {"QualPreço", Text, 1},
            {"PedOrcaOrigem", Long},
            {"CodiVenda", Text, 2}, {"TipoDoc", Text, 2},
            {"VD", Text, 1},
        },
        {
            {"Documento", {"Documento"}, Primary},
            {"Fornecedor", {"CodCli", "Documento"}},
            {"SoFornecedor", {"CodCli"}},
            {"iData", {"DtPedido"}},
        }));

    // Sale lines.
    all.push_back(table("CatVendaProd",
        {
            {"Documento", Long},
            {"CodProd", Text, 13},
            {"Quantidade", Single},
            {"PreçoUnitário", Double},
            {"Linha", Single}, {"QuantBaixada", Single},
            {"DataBaixada", DateTime},
            {"Status", Text, 2},
        },
        {
            {"Documento", {"Documento"}},
            {"Produtos", {"CodProd", "Documento"}},
        }));

    // Quotation headers: a sale header without the sale-only columns.
    all.push_back(table("CatOrca",
        {
            {"Documento", Long}, {"CodCli", Long}, {"CodLoja", Long}, {"CodFuncionario", Long},
            {"DtPedido", DateTime},
            {"PercAcres", Single}, {"PercDesc", Single},
            {"Total", Double},
            {"Histórico", Memo},
            {"QualPreço", Text, 1},
        },
        {
            {"Documento", {"Documento"}, Primary},
            {"Fornecedor", {"CodCli", "Documento"}},
            {"SoFornecedor", {"CodCli"}},
            {"iData", {"DtPedido"}},
        }));

    // Quotation lines: the columns of a sale line, in another order.
    all.push_back(table("CatOrcaProd",
        {
            {"Documento", Long},
            {"CodProd", Text, 13},
            {"Quantidade", Single},
            {"PreçoUnitário", Double},
            {"Linha", Single},
            {"Status", Text, 2},
            {"QuantBaixada", Single},
            {"DataBaixada", DateTime},
        },
        {
            {"Documento", {"Documento"}},
            {"Produtos", {"CodProd", "Documento"}},
        }));
}

// ICMS rates of products, price filters, stock movements, invoice items.
void addRatesAndMovements(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // ICMS rate of a product in a state.
    all.push_back(table("CatICMSDiferenciado",
        {
            {"CodProd", Text, 13},
            {"Estado", Text, 2},
            {"ICMSDiferenciado", Double},
        },
        {
            {"xCodProd", {"CodProd", "Estado"}},
            {"xCodProd2", {"CodProd"}},
        }));

    // Saved product filters of price correction; Filtro is the Memo created
    // with a size.
    all.push_back(table("CatFiltroProd",
        {
            {"Nome", Text, 15},
            {"Filtro", Memo, 40},  // the size is recorded, not enforced
            {"Ordem", Memo}, {"Campos", Memo}, {"Status", Memo},
        },
        {
            {"iNome", {"Nome"}},
        }));

    // Stock movements; no index.
    all.push_back(table("CatMovEst",
        {
            {"CProduto", Text, 13},
            {"DataMov", DateTime},
            {"LojaOri", Long}, {"LojaDes", Long},
            {"QtAnt", Double}, {"QtPost", Double},
            {"TipoMov", Text, 1},
        }));

    // Items of printed invoices; VrFull is also named by an add-field upgrade
    // for files made before it existed.
    all.push_back(table("CatProdNF",
        {
            {"NNf", Text, 6},
            {"CodProd", Text, 13},
            {"Alíquota", Double}, {"Quantidade", Double}, {"Valor", Double},
            {"NumItem", Integer},
            {"VrFull", Double},
        },
        {
            {"iNNF", {"NNf"}},
        }));
}

// Cash book, cost centres, sale codes, state rates and natures.
void addCashAndCodes(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // Cash book.
    all.push_back(table("CatCaixa",
        {
            {"Codigo", Double},
            {"Natureza", Text, 1},
            {"CodOrigem", Double},
            {"Parcela", Integer},
            {"Data", DateTime},
            {"ValorMovim", Double},
            {"Descrição", Text, 50},
        },
        {
            {"iCodigo", {"Codigo"}},  // not primary: codes may repeat
            {"iData", {"Data", "Codigo"}},
            {"iSaldoi", {{"Natureza", Descending}, "Data"}},
            {"iSoData", {"Data"}},
        }));

    // Cost centres.
    all.push_back(table("CatCC",
        {
            {"CódigoCC", Long},
            {"DescriçãoCC", Text, 30},
        },
        {
            {"iCódigoCC", {"CódigoCC"}, Primary},
            {"iNome", {"DescriçãoCC"}},
        }));

    // Kept for the sister programs only.
    all.push_back(table("CatMovim",
        {
            {"Status", Text, 1},
            {"CodigoP", Text, 13},
            {"De", Double}, {"Para", Double},
            {"DataM", DateTime},
        },
        {
            {"iCodigoP", {"CodigoP"}},
        }));

    // Kept for the sister programs only; CatTipoProd's shape with a Long code.
    all.push_back(table("CatTipo",
        {
            {"Código", Long},
            {"Controle", Byte},
            {"Tipo", Text, 20},
        },
        {
            {"iCódigo", {"Código"}, Primary},
            {"iControle", {"Controle"}},
            {"iTipo", {"Tipo", "Controle"}},
        }));

    // Sale codes (payment terms); CVParcela1 to CVParcela12 hold the instalment
    // plan.
    all.push_back(table("CatCodVenda",
        {
            {"CodVenda", Text, 2},
            {"CVDescrição", Text, 30},
            {"CVV_D", Text, 1}, {"CVGeraCR", Text, 1}, {"CVGeraComissao", Text, 1},
            {"CVQtdeParcelas", Byte},
            {"CVParcela1", Text, 16}, {"CVParcela2", Text, 16}, {"CVParcela3", Text, 16},
            {"CVParcela4", Text, 16}, {"CVParcela5", Text, 16}, {"CVParcela6", Text, 16},
            {"CVParcela7", Text, 16}, {"CVParcela8", Text, 16}, {"CVParcela9", Text, 16},
            {"CVParcela10", Text, 16}, {"CVParcela11", Text, 16}, {"CVParcela12", Text, 16},
            {"CVConfirma", Text, 1}, {"CVCaixa", Text, 1},
            {"CVTroco", YesNo},
        },
        {
            {"CodigoVenda", {"CodVenda"}, Primary},
            {"iCVDescrição", {"CVDescrição"}},
        }));

    // ICMS rate per state.
    all.push_back(table("CatICMS",
        {
            {"Estado", Text, 2},
            {"Aliquota", Double},
        },
        {
            {"xEstado", {"Estado"}},
        }));

    // Natures of operation; CFOP starts at 7 characters and a start-up upgrade
    // widens it.
    all.push_back(table("CatOpera",
        {
            {"Código", Text, 5},
            {"Natureza", Text, 30},
            {"CFOP", Text, 7},  // widened to 10 at start-up
            {"CalculaISS", YesNo}, {"CalculaICMS", YesNo}, {"CalculaIPI", YesNo},
        },
        {
            {"xCódigo", {"Código"}},
        }));
}

// The fiscal register, invoice data and fiscal-printer summaries.
void addFiscal(std::vector<data::TableDef>& all)
{
    using enum data::FieldType;
    // Fiscal register of printed invoice numbers, one row per ICMS rate.
    all.push_back(table("CatFisco",
        {
            {"NúmeroNF", Text, 6},
            {"BaseICMS", Double}, {"Alíquota", Double},
            {"NumVenda", Long},
            {"Cancela", Text, 1},
            {"VrIPI", Double}, {"FrSeDe", Double}, {"IsenICMS", Double}, {"TotalNFA", Double},
            {"ProdSer", Text, 1},
        },
        {
            {"iNúmeroNF", {"NúmeroNF"}},
            {"iVenda", {"NumVenda"}},
        }));

    // Supplementary data of a sale's invoice; the typed boxes accept "".
    all.push_back(table("CatDadosNF",
        {
            {"NVenda", Long},
            {"Natureza", Text, 5}, {"Natureza2", Text, 5},
            {"IEST", Text, 20, ZeroLength},
            {"Emissão", DateTime},
            {"SaídaEntrada", Text, 1}, {"RevCons", Text, 1},
            {"VrFrete", Double}, {"VrSeguro", Double}, {"VrDespesas", Double},
            {"Transportadora", Long},
            {"Placa", Text, 8, ZeroLength},
            {"UFVeiculo", Text, 6, ZeroLength},
            {"Frete", Text, 1, ZeroLength},
            {"SPedido", Text, 20, ZeroLength},
            {"Quantidade", Text, 15, ZeroLength}, {"Espécie", Text, 15, ZeroLength},
            {"Marca", Text, 15, ZeroLength}, {"Número", Text, 15, ZeroLength},
            {"Bruto", Text, 25, ZeroLength}, {"Líquido", Text, 25, ZeroLength},
            {"Local1", Text, 45, ZeroLength}, {"Local2", Text, 45, ZeroLength},
            {"IC1", Text, 30, ZeroLength}, {"IC2", Text, 30, ZeroLength},
            {"IC3", Text, 30, ZeroLength},
            {"Obs1", Text, 60, ZeroLength}, {"Obs2", Text, 60, ZeroLength},
            {"Obs3", Text, 60, ZeroLength},
            {"EstadoCliente", Text, 2},
            {"CodCli", Long},
            {"Reducao", Text, 1},
            {"NPedido", Text, 20, ZeroLength},
        },
        {
            {"xEmissão", {"Emissão"}},
            {"xNVenda", {"NVenda"}},
        }));

    // Fiscal-printer daily summaries per totalizer; no index.
    all.push_back(table("CatRel60Analitico",
        {
            {"Emissao", DateTime},
            {"Serie", Text, 20},
            {"Cancelamentos", Double}, {"Descontos", Double}, {"F", Double}, {"I", Double},
            {"N", Double},
            {"T01", Text, 14}, {"T02", Text, 14}, {"T03", Text, 14}, {"T04", Text, 14},
            {"T05", Text, 14}, {"T06", Text, 14}, {"T07", Text, 14}, {"T08", Text, 14},
            {"T09", Text, 14}, {"T10", Text, 14}, {"T11", Text, 14}, {"T12", Text, 14},
            {"T13", Text, 14}, {"T14", Text, 14}, {"T15", Text, 14}, {"T16", Text, 14},
            {"ISS", Double},
        }));

    // Fiscal-printer daily summaries; no index.
    all.push_back(table("CatRel60Mestre",
        {
            {"Emissao", DateTime},
            {"Serie", Text, 20},
            {"Equipamento", Text, 5},
            {"ModeloDoc", Text, 3},
            {"COOInicio", Text, 6}, {"COOFim", Text, 6},
            {"ContadorRed", Text, 4}, {"ReinicioOp", Text, 4},
            {"VendaBruta", Double}, {"TotalizadorGeral", Double},
        }));
}

// Every table of a new file, in the order they are created.
std::vector<data::TableDef> buildTables()
{
    // One list passes through all the sections, each adding behind what is already there. No
    // definition refers to another table, so moving a section would change the order of creation
    // and nothing else.
    std::vector<data::TableDef> all;
    // Puts CatConfig at position 0, making the settings the first table of the list.
    addSettings(all);
    addFichasAndItems(all);
    // Adds three tables to the four already present, so CatTecnico, CatEstoque and CatLoja take
    // positions 4 to 6.
    addEmployeesAndStores(all);
    // Seven tables join here, taking the list from 7 to 14. The header and line tables of
    // purchases, sales and quotations share the field name Documento, unique in the headers
    // through the primary key and repeated in the line tables, whose index on it is an ordinary
    // one.
    addDocuments(all);
    addRatesAndMovements(all);
    addCashAndCodes(all);
    // The last four tables bring the total to 29, ending with CatRel60Mestre. CatNFImpressa and
    // CatLeiaute are deliberately not added here; upgradeTables() holds them.
    addFiscal(all);
    return all;
}

// What each printed invoice was when its numbers were recorded, one row per
// invoice number; a start-up upgrade creates it.
data::TableDef buildNotasImpressas()
{
    using enum data::FieldType;
    // NúmeroNF is the primary key, so a number can have one row only, whereas CatFisco may repeat
    // a number once per rate. The row holds copies of the customer's, carrier's and nature's data
    // instead of just their codes, so later edits of those records leave it as it was. The copies
    // have the width of their sources: CliNome and TraNome 40 like Nome in CatFicha, NomeNatureza
    // 30 like Natureza in CatOpera, and CFOP 10, the widened size rather than the initial 7.
    // Widening a source means widening its copy here too.
    return table("CatNFImpressa",
        {
            {"NúmeroNF", Text, 6},
            {"NVenda", Long},
            {"Emissão", DateTime},
            {"SaídaEntrada", Text, 1},
            {"Natureza", Text, 5, ZeroLength},
            {"NomeNatureza", Text, 30, ZeroLength},
            {"CFOP", Text, 10, ZeroLength},
            {"CalculaICMS", YesNo}, {"CalculaIPI", YesNo},
            {"IEST", Text, 20, ZeroLength},
            {"VrFrete", Double}, {"VrSeguro", Double}, {"VrDespesas", Double},
            {"Frete", Text, 1, ZeroLength},
            {"Placa", Text, 8, ZeroLength},
            {"UFVeiculo", Text, 6, ZeroLength},
            {"Quantidade", Text, 15, ZeroLength}, {"Espécie", Text, 15, ZeroLength},
            {"Marca", Text, 15, ZeroLength}, {"Número", Text, 15, ZeroLength},
            {"IC1", Text, 30, ZeroLength}, {"IC2", Text, 30, ZeroLength}, {"IC3", Text, 30, ZeroLength},
            {"Obs1", Text, 60, ZeroLength}, {"Obs2", Text, 60, ZeroLength}, {"Obs3", Text, 60, ZeroLength},
            {"CodCli", Long},
            {"EstadoCliente", Text, 2, ZeroLength},
            {"CliNome", Text, 40, ZeroLength},
            {"CliPessoa", Text, 1, ZeroLength},
            {"CliCpf_Cgc", Text, 19, ZeroLength},
            {"CliInsc_Rg", Text, 15, ZeroLength},
            {"CliEndereço", Text, 40, ZeroLength},
            {"CliBairro", Text, 18, ZeroLength},
            {"CliCidade", Text, 18, ZeroLength},
            {"CliEstado", Text, 2, ZeroLength},
            {"CliCep", Text, 9, ZeroLength},
            {"CliTelefone", Text, 17, ZeroLength},
            {"Transportadora", Long},
            {"TraNome", Text, 40, ZeroLength},
            {"TraPessoa", Text, 1, ZeroLength},
            {"TraCpf_Cgc", Text, 19, ZeroLength},
            {"TraInsc_Rg", Text, 15, ZeroLength},
            {"TraEndereço", Text, 40, ZeroLength},
            {"TraCidade", Text, 18, ZeroLength},
            {"TraEstado", Text, 2, ZeroLength},
            {"AcrescimoNoValor", YesNo},
        },
        {
            {"iNúmeroNF", {"NúmeroNF"}, Primary},
            {"xEmissão", {"Emissão"}},
        });
}

} // namespace

// The tables of a new file, as one shared list. The reference stays valid for the rest of the
// program's run, and so do pointers to its elements, which findTable() relies on. Returning the
// list by value would leave those pointers dangling.
const std::vector<data::TableDef>& tables()
{
    // Built by the first call and reused by later ones. The language runs this initialisation once
    // even if several threads arrive together, and since the list is const no locking is needed to
    // read it afterwards.
    static const std::vector<data::TableDef> all = buildTables();
    return all;
}

// Finds a definition by walking the list from the front and comparing names without regard to
// case, so "catconfig" finds CatConfig. The search covers tables() alone: asking for CatNFImpressa
// or CatLeiaute gives null although both have a definition in upgradeTables(). The pointer refers
// to the shared list and must not be deleted.
const data::TableDef* findTable(const QString& name)
{
    // The loop variable has to be a reference, because its address is returned. With a copy, the
    // pointer would refer to a local that is gone as soon as the function returns.
    for (const data::TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    // An unknown name is an ordinary outcome, reported by null and not by an exception, so callers
    // must test the result before using it.
    return nullptr;
}

// The version of the file's layout, one row; a start-up upgrade creates it.
data::TableDef buildLeiaute()
{
    using enum data::FieldType;
    // The inner braces are the single column and the outer ones the column list. With no index and
    // no primary key, the definition does not itself limit the table to one row; that rule is left
    // to the code that writes it.
    return table("CatLeiaute", {{"Versao", Long}}, {});
}

// Tables that upgrades create, kept apart from tables(). A file made from tables() alone has
// neither of them, so the upgrade step matters for new files as well as for old ones.
const std::vector<data::TableDef>& upgradeTables()
{
    // Holds complete definitions, indexes included, in the same form as the entries of tables(),
    // so code that can create a table from one list can do so from the other. CatNFImpressa comes
    // first and CatLeiaute second.
    static const std::vector<data::TableDef> all = {buildNotasImpressas(), buildLeiaute()};
    return all;
}

// Single columns to be added to existing tables, each paired with the name of its table. These
// names must be spelt like an entry of tables(), which is where all four tables used here are
// defined.
const std::vector<AddedColumn>& addFieldColumns()
{
    // VersaoVendas, uPermissaoVendas and AuxConvOst appear in no definition above, so this list is
    // their only source. VrFull is different: CatProdNF already defines it, so a file created from
    // tables() has that column before the list is looked at. Its type has to stay Double in both
    // places, or new and upgraded files would differ.
    static const std::vector<AddedColumn> columns = {
        {QStringLiteral("CatConfig"), data::textField(QStringLiteral("VersaoVendas"), 10)},
        {QStringLiteral("CatTecnico"), data::textField(QStringLiteral("uPermissaoVendas"), 79)},
        {QStringLiteral("CatCompra"), data::field(QStringLiteral("AuxConvOst"), FieldType::Integer)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("VrFull"), FieldType::Double)},
    };
    return columns;
}

// A second list of added columns, in the same form as addFieldColumns(). Its 22 columns belong to
// three tables, two to CatItem, five to CatConfig and fifteen to CatProdNF, and none of them
// appears in tables(). The widening of CFOP in CatOpera is not found here, since it changes a
// column that already exists and these entries describe new ones.
const std::vector<AddedColumn>& upgradeColumns()
{
    // Several CatProdNF columns keep what was printed and share the type and width of their source
    // in CatItem: DescricaoImpressa 50 like Descrição, UnidadeImpressa 3 like Unidade,
    // CodProdImpresso 13 like Coditem, NCMImpresso 8 like the NCM added in this same list. If a
    // source grows, its copy must grow with it, or a text that fits the product no longer fits the
    // printed item.
    static const std::vector<AddedColumn> columns = {
        {QStringLiteral("CatItem"), data::field(QStringLiteral("Procedencia"), FieldType::Byte)},
        {QStringLiteral("CatItem"), data::textField(QStringLiteral("NCM"), 8)},
        {QStringLiteral("CatConfig"), data::field(QStringLiteral("NFCOFINS"), FieldType::Double)},
        {QStringLiteral("CatConfig"), data::field(QStringLiteral("NFPIS"), FieldType::Double)},
        {QStringLiteral("CatConfig"), data::field(QStringLiteral("NFCSLL"), FieldType::Double)},
        {QStringLiteral("CatConfig"), data::field(QStringLiteral("NFIRRF"), FieldType::Double)},
        {QStringLiteral("CatConfig"), data::textField(QStringLiteral("ImprNFServ"), 2)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("VrImpresso"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("VrLiquido"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("BaseImpressa"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("ICMSImpresso"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("IPIImpresso"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("AliqIPIImpressa"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("SituacaoImpressa"), 5)},
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("CSTImpresso"), 5)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("PercBaseImpressa"), FieldType::Double)},
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("DescricaoImpressa"), 50, true)},
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("NCMImpresso"), 8, true)},
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("UnidadeImpressa"), 3, true)},
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("ProcedenciaImpressa"), FieldType::Byte)},
        // 1 where the item's product was gone when its texts were first
        // kept: the tax files of its day left it out, and so do they since.
        {QStringLiteral("CatProdNF"), data::field(QStringLiteral("ForaDosArquivos"), FieldType::Byte)},
        // The product code the item was printed with, which a later change
        // of the product's code leaves as it was.
        {QStringLiteral("CatProdNF"), data::textField(QStringLiteral("CodProdImpresso"), 13, true)},
    };
    // Callers share this one list, as with the other accessors, and the reference stays good after
    // the call. A further upgrade column goes into the list above; adding it to the table's
    // definition as well would give it two descriptions that have to be kept equal, as for VrFull.
    return columns;
}

} // namespace db
