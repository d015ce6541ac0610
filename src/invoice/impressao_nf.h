#pragma once

#include "invoice/modelo_nf.h"
#include "platform/data/value.h"
#include "platform/os/dinheiro.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace data { class Database; }
namespace print { class Printer; }

// One print run of an invoice: the sale's items split into product sheets
// and service sheets, each with its totals and taxes, its invoice number from
// the shared counter and its fields printed where the layout model puts them.
// The run's state is kept here under the names the invoice window and its
// number capture read.
namespace invoice {

// What the run reads of the sale window, as it stands on screen.
struct VendaNF {
    QString Documento;           // the sale number
    QString CodCli;              // the customer's code
    QString PercAcres;           // surcharge percent, as typed ("10,00000")
    QString PercDesc;            // discount percent
    struct Item {
        QString codigo;          // product code (grid column 1)
        QString quantidade;      // grid column 3, as shown
        QString preco;           // grid column 4, as shown
    };
    std::vector<Item> itens;     // the grid's rows after its heading
    data::Value Codivenda;       // sale code of the sale
};

// What it reads of the invoice window's entry screen.
struct EntradaNF {
    int RC = 0;                  // 0 "Consumidor", 1 "Revenda"
    qint64 Transportadora = 0;   // the chosen carrier's ficha code; 0 for "Nenhuma"
    QString TransporteTexto;     // the carrier's name as the window lists it
    QString Natureza;            // the chosen nature's entry line
    QString Natureza2;           // the nature for services of a mixed sale
    int Reduzido = 0;            // 0 "ICMS Normal (Sobre IPI)", 1 "ICMS Reduzido (Sem IPI)"
    int ES = 0;                  // 0 "Saída", 1 "Entrada"
    QString IEST, Emissão;
    QString Frete, Seguro, Despesas;
    int Frete12 = 0;             // 0 "1 - Emitente"
    QString Placa;
    int UF = 0;                  // 0 "Nenhum"
    QString UFTexto;
    QString Quantidade, Espécie, Marca, Número, Bruto, Líquido;
    QString Local1, Local2, SPedido, NPedido;
    QString Obs1, Obs2, Obs3, IC1, IC2, IC3;
};

// A ficha (customer or carrier) as a printing read it: what its sheet shows
// and what the invoice keeps of it. `achada` is false when no ficha was
// found; its fields are then empty.
struct FichaNF {
    bool achada = false;
    qint64 Código = 0;
    QString Nome, Pessoa, Cpf_Cgc, Insc_Rg, Endereço, Bairro, Cidade, Estado, Cep, Telefone1;
};

// The parties of a printing, read once when it starts: the sheet prints them
// and the invoice keeps them as they were read.
struct PartesNF {
    FichaNF cliente;
    FichaNF transportadora;   // not `achada` without a carrier
};

// The ficha (customer or carrier) of code `codigo`.
FichaNF FichaDeCodigo(data::Database& db, qint64 codigo);

struct ProdutoNF {
    QString CodItem, Descrição, Quantidade, Preço, Unidade, NCM;
    double AliquotaICMS = 0;
    QString classfiscal, SituTribu;
    double IPI = 0;              // percent
    double BaseICMS = 0;         // percent of the line value
    int Procedencia = 0;         // the product's origin
};

struct ServicoNF {
    QString CodItem, Descrição, Quantidade, Preço;
};

struct ParcelaNF {
    data::Value Vencimento;
    double Valor = 0;
    QString Documento;
    double Percentual = 0;       // share of the total
};

// A product sheet's ICMS rate, for the fiscal register, with the figures the
// sheet printed, in cents: the rows of a sheet add up to its printed ICMS
// base, its IPI and (with the exempt amount and the freight) its total. A
// sheet without taxed items has one row of rate 0: its items at rate 0 are
// its exempt amount; under a nature that computes no ICMS, they are its
// total, with no base and nothing exempt.
struct AliquotaNF {
    QString folha;               // product sheet number, two digits
    double aliquota = 0;
    double base = 0;             // the ICMS base at this rate
    double isento = 0;           // the sheet's exempt amount, on its first row only
    double total = 0;            // the lines at this rate, with the IPI charged on top of them
    double ipi = 0;              // the IPI printed for the lines of this row
};

// A product printed, for the fiscal register, with the figures its sheet
// printed for it, in cents, which the register keeps and the tax files
// declare.
struct ItemNF {
    QString folha;
    QString CodItem;
    double aliquota = 0;
    QString quantidade;
    double valor = 0;
    double bruto = 0;
    double impresso = 0;         // its line before the surcharge or discount, without the IPI its price holds
    double liquido = 0;          // its value after them, without the IPI its price holds
    double base = 0, icms = 0;   // its own ICMS base and tax, the freight's not in them
    double ipi = 0;              // its IPI
    double aliquotaIPI = 0;
    double percBase = 100;       // its product's ICMS base, in percent of its value
    QString situacao{};          // the tax situation its line printed
    QString cst{};               // its origin and ICMS code ("020")
    // The product as its line printed it and the files declare it.
    QString descricao{}, ncm{}, unidade{};
    int procedencia = 0;
};

// How a run ended.
enum class FimImpressao {
    Recusada,        // not confirmed: nothing changed
    Cancelada,       // a check stopped it before anything printed; it said why
    Falhou,          // a printer or another error stopped it; it said which
    Impressa,        // every sheet printed
};

// Note lines the service area keeps at its foot for the withheld taxes: one
// for PIS/COFINS/CSLL when the first character of the setting is "S", one
// for IRRF when the second is.
int NotasRetencao(const QString& ImprNFServ);

class ImpressaoNF {
public:
    // Runs the print of the sale on the printer, with the layout model
    // mNFPadrao read from the program folder. Asks for confirmation first;
    // every message goes through ui::msgBox.
    FimImpressao ImprimirNF(data::Database& db, print::Printer& impressora, const VendaNF& venda,
                            const EntradaNF& entrada);

    // The print-run state.
    Registros LinhasModelo;
    std::vector<ProdutoNF> ProdutosNF;
    std::vector<ServicoNF> ServicosNF;
    std::vector<ParcelaNF> ParcelasNF;
    int IndiceParcela = 1;           // receivables read + 1
    std::array<double, 10> AcrescimoParcela{};   // 1 to 9
    bool ParcelasDoContasPR = false;
    bool TemProdutos = false, TemServicos = false, TemFolhaProdutos = false;
    QString TipoFolha;
    int Contador = 0;                // sheet number within its kind
    int PrimeiroItemFolha = 0;       // 0-based row of the sheet's first item
    int FimItensFolha = 0;           // 0-based row after the sheet's last item
    int LinhasProdutosFolha = 0, LinhasServicosFolha = 0;
    double TotalProdutosFolha = 0, TotalBrutoProdutosFolha = 0, ValorSemIPIFolha = 0;
    double BaseICMSFolha = 0, ValorICMSFolha = 0, ValorIPIFolha = 0, IsentoFolha = 0;
    double TotalServicosFolha = 0, TotalBrutoServicosFolha = 0, ValorISSFolha = 0;
    double AliquotaISS = 0, AliquotaICMSPadrao = 0;
    bool ICMSSobreFrete = false;
    bool Campo45NosServicos = false, Campo46NosServicos = false;
    QString TranspCpfCgc, TranspEndereco, TranspCidade, TranspEstado, TranspInscricao;
    PartesNF Partes;                 // the customer and carrier the sheets printed
    double NumeroNF = 0;
    std::vector<QString> Folhas;     // recorded total of each printed sheet
    std::vector<AliquotaNF> AliquotasNF;
    std::vector<ItemNF> ItensNF;

private:
    // The lines of a sheet at one ICMS rate, as they add up: the exact sum
    // of their ICMS bases, rounded once into `base` when the sheet is done.
    struct Aliquota {
        double aliquota = 0;
        os::Decimal baseExata;
        os::Dinheiro base, total, ipi;
    };

    // The run once confirmed, on a printer that is installed.
    FimImpressao imprimeFolhas(data::Database& db, print::Printer& impressora, const VendaNF& venda,
                               const EntradaNF& entrada);
    // The steps of the run before its sheets; false when a check stopped it
    // (it said why).
    void leOpcoesDaVenda(data::Database& db, const VendaNF& venda);
    bool carregaModelo();
    bool carregaItens(data::Database& db, const VendaNF& venda, const EntradaNF& entrada);
    bool carregaISS(data::Database& db);
    bool carregaPartes(data::Database& db, const VendaNF& venda, const EntradaNF& entrada);
    bool carregaParcelas(data::Database& db, const VendaNF& venda);
    // What every sheet of a run prints with; `numera` when the layout
    // prints the invoice number.
    struct Tiragem {
        data::Database& db;
        print::Printer& impressora;
        const EntradaNF& entrada;
        bool numera;
    };
    void tiraFolha(const Tiragem& t, const std::function<void()>& totaliza);
    void tiraFolhasDe(const Tiragem& t, const std::vector<int>& inicio, const std::function<void()>& totaliza,
                      const std::function<void()>& aposFolha);
    // The sale's total shared among the invoice's lines (valoresProdutos_,
    // valoresServicos_); `exatos` holds each grid line's exact value,
    // `brutos` its quantity times unit price in cents.
    void reparteTotalDaVenda(data::Database& db, const VendaNF& venda, const std::vector<os::Decimal>& exatos,
                             const std::vector<os::Dinheiro>& brutos, const std::vector<int>& linhaProduto,
                             const std::vector<int>& linhaServico);
    void totalizaProdutos(const EntradaNF& entrada);
    void registraAliquotas();
    void totalizaServicos(const EntradaNF& entrada);
    void ImprimeFolha(print::Printer& p, const EntradaNF& entrada);
    void imprimeCampo(print::Printer& p, const EntradaNF& entrada, int campo, const QString& registro);
    void ImprimeProdutos(print::Printer& p, const EntradaNF& entrada, int linha);
    void ImprimeServicos(print::Printer& p, const EntradaNF& entrada, int linha);
    void linhaAcrescimo(print::Printer& p, int linha, const AreaItens& area, int colunaRotulo, int colunaValor,
                        double bruto, double total);
    void imprimeEm(print::Printer& p, int linha, int coluna, const QString& texto);
    // An item's description in the lines of the area's description column:
    // a description longer than the column goes on in the lines below.
    void continuaDescricao(print::Printer& p, const QStringList& descricao, int linhaItem, int ultima, int coluna);
    QStringList descricaoEmLinhas(const QString& descricao, const AreaItens::Coluna& coluna) const;
    // The first item of each sheet, then the number of items (DivideFolhas).
    template <typename Item>
    std::vector<int> folhasDe(const std::vector<Item>& itens, const AreaItens::Coluna& descricao,
                              int linhasFolha) const;
    QString maiuscula(const QString& texto) const;
    bool folhaDoFrete() const;
    os::Dinheiro fsd(const EntradaNF& entrada) const;
    double valorParcela(const EntradaNF& entrada, int k) const;

    // The ICMS base of each taxed item of the sheet, exact, and the rate
    // row's base shared among them so that, with the freight's, they add
    // up to it.
    struct BaseDoItem {
        std::size_t item;               // in ItensNF
        double aliquota;
        os::Decimal base;
    };
    void reparteBases();

    std::vector<Aliquota> aliquotas_;   // the taxed rates of the sheet, in order of first occurrence
    std::vector<BaseDoItem> basesDosItens_;
    os::Dinheiro freteTributado_;       // the freight's base in the state rate's row
    os::Dinheiro ipiIsento_;            // IPI printed for the sheet's untaxed lines
    os::Dinheiro naoTributado_;         // the sheet's lines when its nature computes no ICMS
    // Each product's and service's value on the invoice: its share of the
    // sale's total, so that the lines of all sheets add up to it.
    std::vector<os::Dinheiro> valoresProdutos_, valoresServicos_;
    std::vector<os::Dinheiro> ipiProdutos_;   // each product's IPI, as its line prints it
    std::vector<os::Dinheiro> linhasProdutos_;   // each product's line, as its value column prints it
    // The sheet's lines as printed, and the products total they come to
    // after the surcharge or discount.
    os::Dinheiro linhasFolha_, liquidoFolha_;
    // The sale's stored total, when the invoice's lines carry it.
    std::optional<os::Dinheiro> totalVenda_;
    const VendaNF* venda_ = nullptr;
    QHash<QString, QString> cliente_;   // the customer's fields by name
    bool imprimeRazao_ = false;
    int calculoIPI_ = 1, casas_ = 2, cPapelNF_ = 1, modelo_ = 0;
    bool nfLetra_ = true;
    double nfPIS_ = 0, nfCOFINS_ = 0, nfCSLL_ = 0, nfIRRF_ = 0;
    QString imprNFServ_;
};

} // namespace invoice
