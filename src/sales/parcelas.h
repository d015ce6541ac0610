#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace data { class Database; }

namespace sales {

// One instalment of a sale, as the instalment panel shows and edits it.
// Amounts and dates are kept as the panel's texts ("R$ 3,34",
// "dd/mm/yyyy"); the posting reads them back.
struct Parcela {
    QString vencimento;                       // ParcVencimento
    QString valor;                            // ParcValor
    QString emissao;                          // ParcEmissao
    QString formaPgto = QStringLiteral(" ");  // ParcFormaPgto
    QString documento;                        // ParcDocumento
    QString cheque = QStringLiteral(" ");     // ParcCheque
    QString descricao;                        // ParcDescricao
    bool pago = false;                        // ParcPago
    QString plano;                            // ParcPlano: the sale code's 16-character string
    QString centroCusto;                      // ParcCentroCusto
    QString loja;                             // ParcLoja
};

// A date typed as "dd/mm/yyyy" (a date alone); nothing when it is not one.
std::optional<QDate> leData(const QString& texto);

// One instalment string of a sale code (CVParcela1..12, 16 characters):
// days after the sale (3), percent of the total (6), surcharge percent (6),
// "S" when paid at the sale (1). Nothing when the string is not valid.
struct PlanoParcela {
    int dias = 0;
    double percentual = 0;
    double acrescimo = 0;
    bool pago = false;
};
std::optional<PlanoParcela> lePlano(const QString& texto);

// What Monta_Parcelas needs of the sale.
struct BaseParcelas {
    QDate dtPedido;
    double total = 0;          // TotalCompra
    QString documento;         // the text of Documento
    QString nomeLoja;          // the text of Loja
    QStringList planos;        // CVParcela1.. of the sale code, one per instalment
};

// Builds the instalments of a sale. Each amount is its share of the total,
// rounded to cents, plus its own surcharge; when the shares add up to 100
// (within 0,05) the first instalment takes the difference, so that the
// amounts before surcharge add up exactly to the total; a surplus of cents
// larger than the first share empties it and goes on to the next ones, so
// that no instalment is negative. Throws Recusa when a
// plan string is not valid (mensagemPlanoInvalido).
std::vector<Parcela> Monta_Parcelas(const BaseParcelas& base);
QString mensagemPlanoInvalido(int parcela);   // 1-based

// The texts the panel starts its lists with.
QString nenhumCentroCusto();   // "<Nenhum>"
QString nenhumaLoja();         // "<Nenhuma>"

// Checks the instalments before they are posted: due and issue dates must
// be dates, amounts numbers. Answers the first instalment (0-based) found
// wrong and its message, or nothing when all are right.
struct ErroParcela {
    int parcela = 0;
    QString campo;     // the panel control: "LblVencto", "Text2", "DtEmiss"
    QString mensagem;
};
std::optional<ErroParcela> confereParcelas(const std::vector<Parcela>& parcelas);

// The question asked for each paid instalment when the sale code's CVCaixa
// is "O".
QString perguntaVinculaCaixa();

// The Caixa flag of each instalment by the sale code's CVCaixa: "O" asks
// `pergunta` (answering true for Yes) for each paid one, "V" gives "S", any
// other value "N"; an open instalment gets none (empty).
QStringList decideCaixa(const std::vector<Parcela>& parcelas, const QString& cvCaixa,
                        const std::function<bool()>& pergunta);

// Posts the instalments of sale `numero` to CatContasPR: one row each, with
// codes following the highest code in the table. `documentoProposto` is the
// number the sale showed when the instalments were built: an instalment
// whose document still holds it takes the number reserved. Runs inside the
// caller's all-or-nothing unit.
void Grava_Parcelas(data::Database& db, long numero, long codCli, const std::vector<Parcela>& parcelas,
                    const QStringList& caixa, const QString& documentoProposto);

} // namespace sales
