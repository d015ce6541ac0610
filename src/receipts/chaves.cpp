/*
 * Gives the switch editor its rules as plain functions over strings and row numbers, with no
 * widgets and no changing state. Pictures, field names and row pairs depend on the receipt width,
 * the first two also on its kind, and a picture's place in its list is the place of its letter in
 * the switch string. The quotation pictures are cut from the sale pictures, so a change to the
 * early sale rows appears in both.
 */
#include "receipts/chaves.h"

#include "receipts/comprovante.h"

namespace receipts {

namespace {

// These are both the text shown and the value compared: inverteFlag and chavesDasFlags test for an
// exact match with kSim.
const QString kSim = QStringLiteral("Sim");
const QString kNao = QStringLiteral("Não");

// The order must follow elementos40 in modeloVenda. Rows 16 and 17 picture a second item and match
// entries that print nothing themselves, because item lines obey the switches of captions 13 and
// 14.
QStringList figurasVenda40()
{
    const QString regra(40, QLatin1Char('-'));
    return {regra,
            QStringLiteral("99/99/99  Quelvo & Riradirozod 99:99"),
            QStringLiteral("Relatório de Venda            # 99999999"),
            QStringLiteral("[Nome da Loja]             [Funcionario]"),
            regra,
            QStringLiteral("[Nome do Cliente]                       "),
            QStringLiteral("[Endereço]                              "),
            QStringLiteral("[Bairro]                           [CEP]"),
            QStringLiteral("[Cidade]                        [Estado]"),
            QStringLiteral("[CGC/CPF]"),
            QStringLiteral("[Inscrição Estadual]"),
            regra,
            QStringLiteral("Descrição do Produto"),
            QStringLiteral("Codigo          Quantidade    $ Unitário"),
            regra,
            QStringLiteral("Descrição do Produto"),
            QStringLiteral("Codigo          Quantidade    $ Unitário"),
            regra,
            QStringLiteral("            Total ---------> 99999999999"),
            QStringLiteral("            + Acréscimo ---> 99999999999"),
            QStringLiteral("            - Desconto ----> 99999999999"),
            QStringLiteral("                             -----------"),
            QStringLiteral("            Total Geral ---> 99999999999"),
            regra,
            QStringLiteral("Vencimento          Valor         Cheque"),
            regra,
            regra,
            QStringLiteral("             Assinatura                 ")};
}

QStringList figurasOrca40()
{
    const QString regra(40, QLatin1Char('-'));
    // Keeps the sale rows up to "Total Geral" and leaves out the instalments; the three rows added
    // below make 26.
    QStringList f = figurasVenda40().mid(0, 23);
    // Index 2 is row 3, the document number.
    f[2] = QStringLiteral("Orçamento                     # 99999999");
    f << regra << regra << QStringLiteral("               Assinatura               ");
    return f;
}

// The order must follow elementos80 in modeloVenda. The pictures are 60 characters wide while the
// printed line has 90 columns, so they show the arrangement and not exact positions.
QStringList figurasVenda80()
{
    const QString regra(60, QLatin1Char('-'));
    const QString itens = QStringLiteral("Codigo Descrição do Produto Quantidade  $Unitário  Sub-Total");
    return {regra,
            QStringLiteral("Quelvo  Rel.Venda   #99999999 99/99/99 99:99 [Loja][Func]"),
            regra,
            QStringLiteral("[Codigo]  [Nome do Cliente]"),
            QStringLiteral("[Endereco]         [Bairro]     [Cidade]     [Estado]  [CEP]"),
            QStringLiteral("[Telefone]     [Fax]          [CGC/CPF]      [Insc.EStadual]"),
            regra,
            itens,
            regra,
            itens,
            regra,
            QStringLiteral("                                Total ---------> 99999999999"),
            QStringLiteral("                                + Acréscimo ---> 99999999999"),
            QStringLiteral("                                - Desconto ----> 99999999999"),
            QStringLiteral("                                                 -----------"),
            QStringLiteral("                                Total Geral ---> 99999999999"),
            regra,
            QStringLiteral("Vencimento                  Valor                     Cheque"),
            regra,
            regra,
            QStringLiteral("                      Assinatura                            ")};
}

QStringList figurasOrca80()
{
    const QString regra(60, QLatin1Char('-'));
    // Sixteen rows end at "Total Geral", and the three added below make 19.
    QStringList f = figurasVenda80().mid(0, 16);
    f[1] = QStringLiteral("Quelvo  Orçamento #99999999  99/99/99  99:99 [Loja][Func]");
    f << regra << regra << QStringLiteral("                          Assinatura                        ");
    return f;
}

} // namespace

QStringList figurasDoComprovante(int tipoComprovante, bool oitentaColunas)
{
    if (tipoComprovante == ComprovanteVenda)
        return oitentaColunas ? figurasVenda80() : figurasVenda40();
    if (tipoComprovante == ComprovanteOrcamento)
        return oitentaColunas ? figurasOrca80() : figurasOrca40();
    // Carrega takes the empty list as the sign to leave the grid alone.
    return {};
}

QString campoDasChaves(int tipoComprovante, bool oitentaColunas)
{
    if (tipoComprovante == ComprovanteVenda)
        return oitentaColunas ? QStringLiteral("ComprVNF8") : QStringLiteral("ComprVNF4");
    if (tipoComprovante == ComprovanteOrcamento)
        return oitentaColunas ? QStringLiteral("ComprOrca8") : QStringLiteral("ComprOrca4");
    return {};
}

int linhaPar(bool oitentaColunas, int linha)
{
    // The relation works both ways, 8 giving 10 and 10 giving 8, so a click on either row flips
    // both. Zero can mean no partner because row 0 is the header.
    if (oitentaColunas)
        return linha == 8 ? 10 : linha == 10 ? 8 : 0;
    switch (linha) {
    case 13: return 16;
    case 16: return 13;
    case 14: return 17;
    case 17: return 14;
    default: return 0;
    }
}

// Uses the same test as the printing code, so the editor and the receipt agree on what is on. A
// small "s" counts as off in both.
QString flagDaChave(const QString& chaves, int n) { return chaveLigada(chaves, n) ? kSim : kNao; }

QString inverteFlag(const QString& flag) { return flag == kSim ? kNao : kSim; }

QString chavesDasFlags(const QStringList& flags)
{
    QString chaves;
    // One letter per flag in row order: "Sim", "Não", "Sim" gives "SNS", and an empty list gives
    // an empty string.
    for (const QString& flag : flags)
        chaves += flag == kSim ? QLatin1Char('S') : QLatin1Char('N');
    return chaves;
}

} // namespace receipts
