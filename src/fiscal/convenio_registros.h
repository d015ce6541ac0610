#pragma once

#include "db/figuras_impressas.h"
#include "fiscal/formatos.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The records of the convênio ICMS 57/95 file (wording of convênio ICMS
// 85/2001): fixed-width lines of exactly 126 characters, built from plain
// values. A value too wide for its field stops the run (Cancelamento) with a
// message that names the invoice, instead of losing its high-order digits.
namespace fiscal {

inline constexpr int TamanhoRegistro = 126;

// What the convênio window holds when the file is generated: the text of
// each field as it stands (masked fields with their literals and prompts),
// the dates it holds and the texts of the chosen list entries.
struct DadosConvenio {
    QString cgc, IE, Razão, Endereço, Numero, Complemento, Bairro, Município, Estado, Fax, CEP, Telefone, Contato;
    QDate DataI, DataF;
    QString Arquivo;
    QString Modelo, Série, Padrão, Finalidade;
};

// The invoice a products row of the fiscal register belongs to: its
// customer, issue date, state and the CFOP of its nature of operation.
struct NotaConvenio {
    QString Cpf_Cgc;
    QString IECliente;     // the customer's registration, or "ISENTO"
    QDate Emissão;
    QString EstadoCliente;
    QString CFOP;
    // Its records 54 declare a line's surcharge within the line's value, as
    // the files of invoices kept at the upgrade did.
    bool acrescimoNoValor = false;
};

// The fiscal register's products row, the printed item and the way an
// item's printed figures are worked out live with the upgrade that keeps
// them (db/figuras_impressas.h).
using db::FigurasImpressas;
using db::ItemConvenio;
using db::LinhaFisco;
using db::Reparte;

// What an item is declared for: its line as printed (`valor`) and what the
// sale's discount took from it or its surcharge added to it (`desconto`, the
// "discount or accessory expense" of record 54, never negative;
// `acrescimo` tells a surcharge). Declared value less a discount, or plus a
// surcharge, is always the item's value.
struct ValorDeclarado {
    double valor = 0, desconto = 0;
    bool acrescimo = false;
};
// With `acrescimoNoValor`, a surcharge is declared within the value, with
// nothing beside it (`valor` is the item's value, `desconto` 0).
ValorDeclarado Declarado(double Valor, double VrFull, bool acrescimoNoValor = false);

// One row of the fiscal printers' day summaries (master and partial totals).
struct ResumoECF {
    QDate Emissao;
    QString Serie, Equipamento, ModeloDoc, COOInicio, COOFim, ContadorRed, ReinicioOp;
    double VendaBruta = 0, TotalizadorGeral = 0;
    double Cancelamentos = 0, Descontos = 0, F = 0, I = 0, N = 0, ISS = 0;
    QStringList T;         // T01 to T16 as stored (empty for a column without value)
};

struct ContagemConvenio {
    qint64 Qtd50 = 0, Qtd51 = 0, Qtd54 = 0, Qtd60 = 0, Qtd75 = 0;
};

QString Registro10(const DadosConvenio& d);
QString Registro11(const DadosConvenio& d);
QString Registro50(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& linha);
QString Registro51(const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& linha);
// The item's value and discount are those Declarado gives, its ICMS base and
// IPI those of the item (FigurasImpressas).
QString Registro54(const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF,
                   const ItemConvenio& item);
// `NúmeroNF` names the invoice that first brought the product.
QString Registro75(const DadosConvenio& d, const QString& NúmeroNF, const ItemConvenio& item);
QString Registro60M(const ResumoECF& r);

// Records 50, 51, 54 and 75 as above, written into `c` (emptied first), so
// that a long run can write them all through one buffer.
void Registro50(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& linha);
void Registro51(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const LinhaFisco& linha);
void Registro54(Campos& c, const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF,
                const ItemConvenio& item);
void Registro75(Campos& c, const DadosConvenio& d, const QString& NúmeroNF, const ItemConvenio& item);
// The fields of record 54 up to the CFOP, the same for every item of one
// invoice number: written once into `cabeca` (emptied first), then copied
// into each item's record by the second form.
void CabecaRegistro54(Campos& cabeca, const DadosConvenio& d, const NotaConvenio& nota, const QString& NúmeroNF);
void Registro54(Campos& c, QStringView cabeca, const QString& NúmeroNF, const ItemConvenio& item);
// The six fixed lines, then one per rate column in use.
QStringList Registros60A(const ResumoECF& r);
QString Registro90(const DadosConvenio& d, const ContagemConvenio& c);

// The tax situation of an item: the one kept with it; for an item recorded
// before it was kept, the origin's digits, then "40" for an item its sheet
// printed without ICMS (rate 0), "20" for a reduced base, else "00": each
// item's own, whatever the other items of its sheet.
QString SituacaoTributaria(const ItemConvenio& item);

// The establishment's number as record 11 writes it, five digits ("12"
// gives "00012"); nothing when the text is not a whole number from 0 to
// 99999.
std::optional<QString> NumeroEstabelecimento(const QString& texto);

// Mark of a rate column that is not in use.
inline constexpr char TotalizadorSemUso[] = "99999999999999";

} // namespace fiscal
