// The configuration window's load (the row into the controls) and its save
// (the controls into the row and the configuration cache).

#include "admin/FrmConfSist.h"

#include "ui_FrmConfSist.h"

#include "admin/conf_sist_regras.h"
#include "app/config_cache.h"
#include "app/estado.h"
#include "app/gravacao.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "app/titulo.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace admin {

namespace {

const QString kTituloAviso = app::titulo();

using Tipo = Escolha::Tipo;

// Pairs each list with its field and the values its entries stand for. Form_Load and
// valoresDaJanela both walk this table, so a setting added here is loaded and saved without
// further code. Only the entry index passes between combo and table, so the order of the values
// has to follow the order of the entries in the form. CodVenda is not here because its entries
// come from CatCodVenda.
std::vector<std::pair<QComboBox*, Escolha>> listas(Ui::FrmConfSist& u)
{
    const QStringList simNao{QStringLiteral("S"), QStringLiteral("N")};
    const QStringList naoSim{QStringLiteral("N"), QStringLiteral("S")};
    const QStringList comp{QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("O")};
    const QStringList colunas{QStringLiteral("40"), QStringLiteral("40j"), QStringLiteral("80")};
    return {
        {u.Ação, {QStringLiteral("CVO_Cod_Nome"), Tipo::Texto, {QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("P")}, 1}},
        {u.Item, {QStringLiteral("ItemCodDesc"), Tipo::SimNao, simNao, 0}},
        {u.Qtde, {QStringLiteral("ConfQtde"), Tipo::SimNao, simNao, 0}},
        {u.Repete, {QStringLiteral("cProdutoRepetido"), Tipo::SimNao, naoSim, 0}},
        {u.EstoqueV, {QStringLiteral("EstoqueNegativoV"), Tipo::SimNao, simNao, 1}},
        {u.ItemEstV, {QStringLiteral("ItemNDisponivelV"), Tipo::SimNao, simNao, 1}},
        {u.VNFComprovante, {QStringLiteral("VNFComp"), Tipo::Texto, comp, 2}},
        {u.VNFColunas, {QStringLiteral("VNFColunas"), Tipo::Texto, colunas, 2}},
        {u.Ação3, {QStringLiteral("AçãoOrc"), Tipo::Texto, {QStringLiteral("C"), QStringLiteral("N")}, 1}},
        {u.Item3, {QStringLiteral("ItemOrc"), Tipo::SimNao, simNao, 0}},
        {u.Qtde3, {QStringLiteral("QtdeOrc"), Tipo::SimNao, simNao, 0}},
        {u.Repete3, {QStringLiteral("RepeteOrc"), Tipo::SimNao, naoSim, 0}},
        {u.Estoque, {QStringLiteral("EstoqueNegativo"), Tipo::SimNao, simNao, 1}},
        {u.OrcaComprovante, {QStringLiteral("OrcaComp"), Tipo::Texto, comp, 2}},
        {u.OrcaColunas, {QStringLiteral("OrcaColunas"), Tipo::Texto, colunas, 2}},
        {u.Imprime, {QStringLiteral("NFImprimeAposVenda"), Tipo::Texto, {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("O")}, 0}},
        {u.Letra, {QStringLiteral("NFLetra"), Tipo::SimNao, simNao, 0}},
        {u.Casas, {QStringLiteral("Casas"), Tipo::Numero, {QStringLiteral("2"), QStringLiteral("3")}, 1}},
    };
}

// A box whose text goes into a numeric field: its field, the name the
// refusal gives it and the range it must fit.
struct CaixaNumerica {
    QLineEdit* caixa;
    QString campo;
    QString nome;
    double minimo;
    double maximo;
};

std::vector<CaixaNumerica> caixasNumericas(Ui::FrmConfSist& u)
{
    // The receipt columns and line counts may go up to 32767, the largest 16-bit signed integer;
    // the other boxes are bounded by what a double holds.
    constexpr double inteiro = std::numeric_limits<qint16>::max();
    constexpr double grande = std::numeric_limits<double>::max();
    return {
        {u.VNFInicial, QStringLiteral("VNFInicial"), QStringLiteral("Coluna Inicial (Venda)"), 0, inteiro},
        {u.VNFEjetar, QStringLiteral("VNFEjetar"), QStringLiteral("Linhas a ejetar após impressão (Venda)"), 0, inteiro},
        {u.OrcaInicial, QStringLiteral("OrcaInicial"), QStringLiteral("Coluna Inicial (Orçamento)"), 0, inteiro},
        {u.OrcaEjetar, QStringLiteral("OrcaEjetar"), QStringLiteral("Linhas a ejetar após impressão (Orçamento)"), 0, inteiro},
        {u.inicial, QStringLiteral("NFNumeroInicial"), QStringLiteral("Número Inicial da N.F."), 0, grande},
        {u.MicroAjuste, QStringLiteral("MicroAjuste"), QStringLiteral("Micro Ajuste para o Salto de Folha"), -grande, grande},
        {u.TxtCOFINS, QStringLiteral("NFCOFINS"), QStringLiteral("Alíquota COFINS"), -grande, grande},
        {u.TxtPIS, QStringLiteral("NFPIS"), QStringLiteral("Alíquota PIS"), -grande, grande},
        {u.TxtCSLL, QStringLiteral("NFCSLL"), QStringLiteral("Alíquota CSLL"), -grande, grande},
        {u.TxtIRRF, QStringLiteral("NFIRRF"), QStringLiteral("IRRF"), -grande, grande},
    };
}

// The kind of the new value decides how the two are compared, so a 2 loaded as a double equals the
// integer 2 set by the save. Null equals only null: going from a null field to an empty string
// counts as a change.
bool mesmoValor(const data::Value& antes, const data::Value& novo)
{
    if (antes.isNull() || novo.isNull())
        return antes.isNull() && novo.isNull();
    switch (novo.kind()) {
    case data::Value::Kind::Text:
        return antes.toString() == novo.toString();
    case data::Value::Kind::Bool:
        return antes.toBool() == novo.toBool();
    default:
        return antes.toDouble() == novo.toDouble();
    }
}

data::Database abreBanco()
{
    return data::Database::open(db::databasePath(app::estado().CaminhoDados));
}

// The cache as a start-up would load it from the row, except what this
// window does not refresh.
void atualizaCache(data::Database& db)
{
    // Copied before Carrega_Config overwrites the cache, so that the fields below can be put back.
    // NovaRazão thus stays as Form_Load set it when the window opened, even if a new text has just
    // been stored.
    const app::ConfigCache antes = app::estado().config;
    data::Recordset rs = db.openTable(QStringLiteral("CatConfig"));
    app::Carrega_Config(rs);
    app::ConfigCache& c = app::estado().config;
    c.NovaRazão = antes.NovaRazão;
    c.ComprVNF4 = antes.ComprVNF4;
    c.ComprVNF8 = antes.ComprVNF8;
    c.ComprOrca4 = antes.ComprOrca4;
    c.ComprOrca8 = antes.ComprOrca8;
    c.cPapel = antes.cPapel;
    c.cPapelNF = antes.cPapelNF;
    c.VersaoVendas = antes.VersaoVendas;
}

// The word that the invoice number typed in the window was not stored,
// because another workstation took the counter past it meanwhile.
QString avisoNumeroMantido(double digitado, double mantido)
{
    return QStringLiteral("O Número Inicial da N.F. digitado (%1) não foi gravado: enquanto esta janela estava aberta, "
                          "outro computador passou a numeração das notas fiscais para %2, e a numeração não pode voltar "
                          "atrás. As demais configurações foram gravadas.")
        .arg(data::numberToText(digitado), data::numberToText(mantido));
}

} // namespace

// What the window wants stored, built by valoresDaJanela and consumed by Grava_Config. campos
// lists settings whether changed or not; the comparison with lido_ comes later. The two texts stay
// apart because leai is packed together with the row's current content, which is read only inside
// the update.
struct FrmConfSist::Gravacao {
    std::vector<std::pair<QString, data::Value>> campos;
    QString antesVenda, antesOrca;   // the lines-before boxes, packed into leai at the update
};

void FrmConfSist::Form_Load()
{
    Ui::FrmConfSist& u = *ui_;
    data::Database db = abreBanco();
    data::Recordset rs = db.openTable(QStringLiteral("CatConfig"));
    if (rs.eof())
        data::raise(data::err::NoCurrentRecord, QStringLiteral("CatConfig"));
    // The controls below and the comparison in Grava_Config both use this one reading, so the
    // whole row has to be in lido_ before any control is filled.
    for (int i = 0; i < rs.fieldCount(); ++i)
        lido_.insert(rs.fieldName(i), rs.value(i));
    const auto valor = [this](const QString& campo) { return lido_.value(campo); };

    // Tab 3.
    const QString servicos = valor(QStringLiteral("ImprNFServ")).toString();
    // The first character drives ChkImpServ and the second ChkIRRF, so SN checks just the first
    // box. A text too short for a character leaves its box unchecked.
    u.ChkImpServ->setChecked(servicos.mid(0, 1) == QLatin1String("S"));
    u.ChkIRRF->setChecked(servicos.mid(1, 1) == QLatin1String("S"));
    u.TxtCOFINS->setText(formataAliquota(valor(QStringLiteral("NFCOFINS")).toDouble()));
    u.TxtPIS->setText(formataAliquota(valor(QStringLiteral("NFPIS")).toDouble()));
    u.TxtCSLL->setText(formataAliquota(valor(QStringLiteral("NFCSLL")).toDouble()));
    u.TxtIRRF->setText(formataAliquota(valor(QStringLiteral("NFIRRF")).toDouble()));

    // Tab 2.
    const data::Value numero = valor(QStringLiteral("NFNumeroInicial"));
    u.inicial->setText(numero.isNull() ? QStringLiteral("0") : data::numberToText(numero.toDouble()));
    u.NovaRazão->setText(valor(QStringLiteral("NovaRazão")).toString());
    app::estado().config.NovaRazão = u.NovaRazão->text();
    const data::Value nRazao = valor(QStringLiteral("NRazão"));
    // Null counts as checked; only a stored N clears the box.
    u.NRazão->setChecked(nRazao.isNull() || nRazao.toString() != QLatin1String("N"));
    u.MicroAjuste->setText(data::numberToText(valor(QStringLiteral("MicroAjuste")).toDouble()));
    // Only 1 picks IPIDestacado; null and other numbers fall to IPICalculado, which the save
    // stores as 2.
    const data::Value ipi = valor(QStringLiteral("CalculoIPI"));
    (!ipi.isNull() && ipi.toDouble() == 1 ? u.IPIDestacado : u.IPICalculado)->setChecked(true);
    for (int i = 1; i <= 11; ++i)
        findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i))->setText(valor(QStringLiteral("mNF%1").arg(i)).toString());
    if (QRadioButton* padrao = Option1(int(valor(QStringLiteral("mNFPadrao")).toInt())))
        padrao->setChecked(true);

    // Tabs 0 and 1.
    for (const auto& [lista, escolha] : listas(u))
        lista->setCurrentIndex(entradaDoValor(escolha, valor(escolha.campo)));
    // Null or 1 picks the first price, 2 the second, and anything else the third, text that is not
    // a number included. The save writes back 1, 2 or 3 as text.
    const auto preco = [&](const QString& campo, QRadioButton* p1, QRadioButton* p2, QRadioButton* p3) {
        const data::Value v = valor(campo);
        const auto n = data::parseNumber(v.toString());
        (v.isNull() || (n && *n == 1) ? p1 : n && *n == 2 ? p2 : p3)->setChecked(true);
    };
    preco(QStringLiteral("QualPreço"), u.Preço1, u.Preço2, u.Preço3);
    preco(QStringLiteral("QualPreçoOrc"), u.PreçoOrc1, u.PreçoOrc2, u.PreçoOrc3);
    const auto sim = [&](const QString& campo) {
        const data::Value v = valor(campo);
        return v.isNull() || v.toBool();
    };
    u.ConfirmaPreço->setChecked(sim(QStringLiteral("ConfirmaPreço")));
    u.ConfirmaOrc->setChecked(sim(QStringLiteral("ConfirmaPreOrc")));
    // Pads to two digits: 5 shows as 05 and 12 as 12, while 120 keeps its three digits.
    const auto doisDigitos = [&](const QString& campo) {
        return QStringLiteral("%1").arg(valor(campo).toInt(), 2, 10, QLatin1Char('0'));
    };
    const QString leai = valor(QStringLiteral("leai")).toString();
    u.VNFInicial->setText(doisDigitos(QStringLiteral("VNFInicial")));
    u.VNFEjetar->setText(doisDigitos(QStringLiteral("VNFEjetar")));
    u.VNFEjetarAntes->setText(parLeai(leai, 1));
    u.OrcaInicial->setText(doisDigitos(QStringLiteral("OrcaInicial")));
    u.OrcaEjetar->setText(doisDigitos(QStringLiteral("OrcaEjetar")));
    u.OrcaEjetarAntes->setText(parLeai(leai, 3));
    Carrega_CodVenda(u.CodVenda);
    // setChecked on a button that is already checked emits no toggled signal, so the focus
    // policies are worked out once here for the options as loaded.
    acompanhaOpcoes();
}

// Fills the list of sale codes and selects the default. descricoes and ListaCodVenda grow
// together, so entry i of the list has its code at position i of ListaCodVenda; valoresDaJanela
// relies on this when it turns the selected entry into a code. lido_ must be loaded before the
// call, as the default comes from it.
void FrmConfSist::Carrega_CodVenda(QComboBox* QualCodVenda)
{
    data::Database db = abreBanco();
    data::Recordset rs = db.openTable(QStringLiteral("CatCodVenda"));
    QualCodVenda->clear();
    ListaCodVenda.clear();
    QStringList descricoes;
    for (; !rs.eof(); rs.moveNext()) {
        descricoes << rs[QStringLiteral("CVDescrição")].toString();
        ListaCodVenda << rs[QStringLiteral("CodVenda")].toString();
    }
    QualCodVenda->addItems(descricoes);
    // The placeholder entry has no code: ListaCodVenda stays empty, and the save takes that as a
    // single space.
    if (descricoes.isEmpty()) {
        QualCodVenda->addItem(QStringLiteral("Cadastro Vazio"));
        QualCodVenda->setCurrentIndex(0);
        QualCodVenda->setEnabled(false);
        return;
    }
    // The first entry stands when the row names no default or a code that CatCodVenda lacks. A
    // save then compares the first code with the loaded value and stores it if they differ.
    QualCodVenda->setCurrentIndex(0);
    const data::Value padrao = lido_.value(QStringLiteral("CodVendaPadrão"));
    if (padrao.isNull() || padrao.toString() == QLatin1String(" "))
        return;
    rs.setIndex(QStringLiteral("CodigoVenda"));
    rs.seek(u"=", {padrao});
    if (rs.noMatch())
        return;
    const int entrada = int(descricoes.indexOf(rs[QStringLiteral("CVDescrição")].toString()));
    if (entrada >= 0)
        QualCodVenda->setCurrentIndex(entrada);
}

// Checks and collects what the controls show, without opening the database. The first box that
// fails gets the message and the focus, and nullopt tells Grava_Config to write nothing. Controls
// may change on the way, as empty model names are filled with their defaults.
std::optional<FrmConfSist::Gravacao> FrmConfSist::valoresDaJanela()
{
    Ui::FrmConfSist& u = *ui_;
    Gravacao g;
    const auto recusa = [this](QWidget* caixa, const QString& nome) {
        ui::msgBox(QStringLiteral("Valor inválido em %1 ! A configuração não foi gravada.").arg(nome),
                   ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTituloAviso);
        vaiPara(caixa);
    };
    g.antesVenda = u.VNFEjetarAntes->text();
    g.antesOrca = u.OrcaEjetarAntes->text();
    // Each box is packed alone, with the other left empty, so that a failure can be blamed on the
    // right one. The packed result is dropped; Grava_Config packs both again with the row's text.
    if (!empacotaLeai(g.antesVenda, QString(), QString())) {
        recusa(u.VNFEjetarAntes, QStringLiteral("Linhas a ejetar antes impressão (Venda)"));
        return std::nullopt;
    }
    if (!empacotaLeai(QString(), g.antesOrca, QString())) {
        recusa(u.OrcaEjetarAntes, QStringLiteral("Linhas a ejetar antes impressão (Orçamento)"));
        return std::nullopt;
    }
    for (const CaixaNumerica& c : caixasNumericas(u)) {
        const auto n = data::parseNumber(c.caixa->text());
        // Both limits are allowed values: 32767 in VNFEjetar passes, 32768 is refused, and so is
        // text that is no number.
        if (!n || *n < c.minimo || *n > c.maximo) {
            recusa(c.caixa, c.nome);
            return std::nullopt;
        }
        g.campos.emplace_back(c.campo, *n);
    }
    for (const auto& [lista, escolha] : listas(u))
        g.campos.emplace_back(escolha.campo, valorDaEntrada(escolha, lista->currentIndex()));
    const auto opcao = [](QRadioButton* p1, QRadioButton* p2) {
        return QString(p1->isChecked() ? QStringLiteral("1") : p2->isChecked() ? QStringLiteral("2") : QStringLiteral("3"));
    };
    g.campos.emplace_back(QStringLiteral("QualPreço"), opcao(u.Preço1, u.Preço2));
    g.campos.emplace_back(QStringLiteral("QualPreçoOrc"), opcao(u.PreçoOrc1, u.PreçoOrc2));
    g.campos.emplace_back(QStringLiteral("ConfirmaPreço"), u.ConfirmaPreço->isChecked());
    g.campos.emplace_back(QStringLiteral("ConfirmaPreOrc"), u.ConfirmaOrc->isChecked());
    const int entrada = u.CodVenda->currentIndex();
    g.campos.emplace_back(QStringLiteral("CodVendaPadrão"),
                          ListaCodVenda.isEmpty() ? QStringLiteral(" ") : ListaCodVenda.value(std::max(entrada, 0)));
    // Blank text is stored as one space; other text goes in as typed, with its outer spaces.
    const QString razao = u.NovaRazão->text();
    g.campos.emplace_back(QStringLiteral("NovaRazão"), razao.trimmed().isEmpty() ? QStringLiteral(" ") : razao);
    g.campos.emplace_back(QStringLiteral("NRazão"), u.NRazão->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    g.campos.emplace_back(QStringLiteral("CalculoIPI"), u.IPIDestacado->isChecked() ? 1 : 2);
    for (int i = 1; i <= 11; ++i) {
        auto* caixa = findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i));
        // A box the focus never left has not been through saiDoCampo, so a name loaded empty gets
        // its default here.
        if (caixa->text().isEmpty())
            caixa->setText(nomeModeloPadrao(i - 1));
        g.campos.emplace_back(QStringLiteral("mNF%1").arg(i), caixa->text());
    }
    // The models run from 0 to 11, one more than the eleven name boxes. With no button checked the
    // field is not added and the row keeps its model.
    for (int i = 0; i <= 11; ++i)
        if (Option1(i)->isChecked())
            g.campos.emplace_back(QStringLiteral("mNFPadrao"), i);
    g.campos.emplace_back(QStringLiteral("ImprNFServ"), QString((u.ChkImpServ->isChecked() ? QStringLiteral("S") : QStringLiteral("N"))
                                                                + (u.ChkIRRF->isChecked() ? QStringLiteral("S") : QStringLiteral("N"))));
    return g;
}

bool FrmConfSist::Grava_Config()
{
    // The box being edited goes through its rules first, as leaving it would.
    if (QWidget* foco = focusWidget(); foco && !saiDoCampo(foco))
        return false;
    const auto g = valoresDaJanela();
    if (!g)
        return false;
    // The number typed and the one kept, when the invoice counter typed here
    // is not stored.
    std::optional<std::pair<double, double>> numeroMantido;
    try {
        data::Database db = abreBanco();
        const bool gravou = app::gravaTudoOuNada(db, [&] {
            // Clears the result of an earlier run of this block, should it be run again, so that
            // the message matches what was written in the end.
            numeroMantido.reset();
            data::Recordset rs = db.openTable(QStringLiteral("CatConfig"));
            if (rs.eof())
                data::raise(data::err::NoCurrentRecord, QStringLiteral("CatConfig"));
            std::vector<std::pair<QString, data::Value>> mudados;
            for (const auto& [campo, novo] : g->campos) {
                if (mesmoValor(lido_.value(campo), novo))
                    continue;
                // The invoice counter never goes back over an advance that
                // invoice printing made elsewhere since the window opened.
                if (campo == QLatin1String("NFNumeroInicial")) {
                    // With 100 loaded and 120 in the row now, a typed 105 is dropped and reported,
                    // while 150 is stored. If the row still has 100, a typed 90 is stored, since
                    // no one else moved the counter.
                    const data::Value agora = rs[campo];
                    if (!mesmoValor(lido_.value(campo), agora) && novo.toDouble() < agora.toDouble()) {
                        numeroMantido.emplace(novo.toDouble(), agora.toDouble());
                        continue;
                    }
                }
                mudados.emplace_back(campo, novo);
            }
            // The dereference relies on valoresDaJanela having accepted both texts. The packing is
            // given the leai read from the row in this update, not the loaded one.
            const data::Value leai = *empacotaLeai(g->antesVenda, g->antesOrca, rs[QStringLiteral("leai")].toString());
            const QString leaiLido = lido_.value(QStringLiteral("leai")).toString();
            // Only the two pairs the window shows decide whether leai changed, so a difference
            // elsewhere in the text causes no write. A loaded text under four characters cannot
            // hold both pairs and is rewritten in any case.
            if (parLeai(leaiLido, 1) != parLeai(leai.toString(), 1) || parLeai(leaiLido, 3) != parLeai(leai.toString(), 3)
                || leaiLido.size() < 4)
                mudados.emplace_back(QStringLiteral("leai"), leai);
            if (mudados.empty())
                return;
            rs.edit();
            for (const auto& [campo, novo] : mudados)
                rs.setValue(campo, novo);
            rs.update();
        });
        if (!gravou)
            return false;
        // Runs after the update block has ended, and also when nothing was written, so settings
        // stored by other workstations come into the cache too.
        atualizaCache(db);
    } catch (...) {
        ui::mostraErro(kTituloAviso);
        return false;
    }
    // The rest of the settings went in, so the notice does not hold the window open: the answer is
    // still true.
    if (numeroMantido)
        ui::msgBox(avisoNumeroMantido(numeroMantido->first, numeroMantido->second),
                   ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTituloAviso);
    return true;
}

} // namespace admin
