#pragma once

#include "platform/os/dinheiro.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace print { class Printer; }

// The receipt engine: one printout of a document's receipt on the printer,
// in one of three layouts ("40" on a roll, "40j" 40 columns on sheets, "80"
// on sheets), each line an element that a switch string turns on or off.
//
// The engine knows neither windows nor tables. What it prints comes in a
// DadosComprovante (filled from the sale window after a save, or read back
// from a stored sale for a reprint), how it prints in an AjustesComprovante
// (the shop's settings), and which elements make up the receipt, with their
// titles, in a ModeloComprovante (the sale receipt; the quotation receipt
// is another model of the same engine).
namespace receipts {

// The customer record found for the receipt (CatFicha), fields as stored.
struct ClienteComprovante {
    long Código = 0;
    QString Nome, Endereço, Bairro, Cidade, Cep, Estado, Telefone1, Fax, Cpf_Cgc, Insc_Rg;
    // Cep, Cpf_Cgc and Insc_Rg that hold no value at all (Null), unlike an
    // empty text or the blank of an empty field.
    bool semCep = false, semCpf_Cgc = false, semInsc_Rg = false;
};

// One item line, as the item grid shows it.
struct ItemComprovante {
    QString codigo;
    QString descricao;
    QString quantidade;
    QString precoUnitario;   // money text
    QString subTotal;        // money text
};

// One instalment. An empty due date or value prints blank.
struct ParcelaComprovante {
    QDate vencimento;
    std::optional<double> valor;
    QString cheque;
};

// What one receipt shows.
struct DadosComprovante {
    QString documento;                         // the number as shown, "00000042"
    QDate data;                                // the document's date
    QString loja;                              // the store's name as shown
    std::optional<QString> loja80;             // the name on the 80-column title, when it is fitted apart
    long funcionario = 0;                      // printed "00000"; negative for a deleted employee
    std::optional<ClienteComprovante> cliente; // empty when the customer code found no record
    std::vector<ItemComprovante> itens;
    QString acrescimo, desconto, total;        // money texts; empty counts as 0
    bool temParcelas = false;
    std::vector<ParcelaComprovante> parcelas;
};

// The surcharge and the discount of a stored document, into `dados` as
// money texts: what lies between the sum of its items and its stored total
// (one of the two is zero), never what its percentage, kept to five places,
// would give again.
void poeAcrescimoEDesconto(DadosComprovante& dados, os::Dinheiro somaItens, os::Dinheiro total);

// The shop's settings of a receipt kind.
struct AjustesComprovante {
    QString colunas;        // "40", "40j" or "80", compared exactly; anything else prints nothing
    QString chaves40;       // switches of the 40-column layouts, "S" prints element n
    QString chaves80;       // switches of the 80-column layout
    int inicial = 0;        // column at which every line starts
    int ejetar = 0;         // blank lines after a 40-column receipt
    int linhasAntes = 0;    // first row of every sheet ("40j" and "80")
    int papel = 1;          // paper code of the sheets; 0 is taken as 1 (and left as 1 here)
};

// The elements a receipt is made of. A model lists them by switch position.
enum class Elemento {
    Nenhum,               // a switch position that prints nothing of its own
    Regra,                // a rule across the layout
    Titulo40,             // date, program name, time
    Numero40,             // title and document number
    LojaFuncionario40,    // store and employee
    Titulo80,             // title, number, date, time, store and employee on one line
    ClienteNome,          // 40 columns: customer lines, when the customer was found
    ClienteEndereco,
    ClienteBairroCep,
    ClienteCidadeEstado,
    ClienteCpf,
    ClienteInscricao,
    ClienteCodigoNome,    // 80 columns: customer lines, when the customer was found
    ClienteEndereco80,
    ClienteTelefones80,
    ClienteRegra,         // the rule closing the customer block
    LegendaDescricao,     // 40 columns: caption, and switch of every item's description line
    LegendaCodigo,        // 40 columns: caption, and switch of every item's code line
    LegendaItem80,        // 80 columns: caption, and switch of every item line
    Itens,                // the item block; its switch governs the rules between items
    Subtotal,             // the amounts: only with a surcharge or a discount ...
    Acrescimo,
    Desconto,
    RegraValores,
    TotalGeral,           // ... and always the total
    Parcelas,             // caption and one line per instalment, when there are instalments
    RegraParcelas,
    RegraAssinatura,      // three blank lines and a rule
    Assinatura,
};

// A receipt kind: its elements in print order (element n at index n - 1,
// switched by character n of the switch string) and its own texts.
struct ModeloComprovante {
    std::vector<Elemento> elementos40;
    std::vector<Elemento> elementos80;
    QString numero40;      // text before the number on the 40-column title line
    QString titulo80;      // text before the number on the 80-column title line
    QString assinatura40;  // signature caption, 40 characters
    QString assinatura80;  // signature caption, 90 characters
    int larguraLoja80 = 30;   // columns of the store name on the 80-column title line
    // "40j" on A5 sheets breaks at 47 lines, as "80" does: an A5 sheet is
    // 210 mm high, 49.6 rows of 1/6 inch, so 60 rows would put rows 50 to 59
    // below the sheet itself; 47 rows (199 mm) leave room for the margins
    // a printer cannot print in.
    bool a5Em40j = false;
    // A customer's Cep, Cpf_Cgc or Insc_Rg without value blanks its whole
    // 40-column line, label included (the line still counts on its page).
    bool nuloApagaLinha = false;
};

// The quotation receipt: 26 elements in 40 columns, 19 in 80.
const ModeloComprovante& modeloOrcamento();

// The sale receipt: 28 elements in 40 columns, 21 in 80.
const ModeloComprovante& modeloVenda();

// Character n (from 1) of a switch string is exactly "S".
bool chaveLigada(const QString& chaves, int n);

// Prints one receipt and ends the document. The hour is the time of
// printing shown in the title. With a layout other than the three, nothing
// is printed and the (empty) document is ended. A sheet layout with paper 0
// leaves 1 in `ajustes.papel`. Any failure drops the document (nothing of
// it reaches the printer) and is thrown again.
void imprimeComprovante(print::Printer& impressora, const ModeloComprovante& modelo,
                        const DadosComprovante& dados, AjustesComprovante& ajustes, const QTime& hora);

// --- Alignment of fields, as every line of a receipt uses it ---
// The text followed (or preceded) by blanks up to `largura`; a longer text
// is kept whole.
QString aEsquerda(const QString& texto, int largura);
QString aDireita(const QString& texto, int largura);

} // namespace receipts
