#pragma once

// An invoice printed on the recording printer, its numbers recorded with its
// invoice data as the number capture records them, and the two tax files of
// its day: the shop (store 1 in SP, rates of five states, customers of
// several states, natures with and without ICMS and IPI) and the readers of
// what the sheets printed and the files declare.

#include "app/estado.h"
#include "arquivos_nf.h"
#include "invoice/impressao_nf.h"
#include "invoice/modelo_nf.h"
#include "invoice/registro_nf.h"
#include "loja_nf.h"
#include "platform/data/convert.h"
#include "platform/os/dinheiro.h"
#include "platform/os/folders.h"
#include "platform/os/profile.h"
#include "platform/print/printer.h"

#include <QDate>
#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

namespace nota_teste {

// A nature's line as the invoice window lists it: "S" (of "Sim") at 80 when
// it computes ICMS, at 92 when it computes IPI, its code from 107.
inline QString linhaNatureza(const QString& codigo, bool icms, bool ipi)
{
    auto simNao = [](bool s) { return s ? QStringLiteral("Sim") : QStringLiteral("Não"); };
    return QStringLiteral("5.102").leftJustified(10) + QStringLiteral(" - ")
           + QStringLiteral("VENDA DE MERCADORIA").leftJustified(30) + QStringLiteral("   -   Cálculos de ISS:")
           + simNao(false) + QStringLiteral("  -  ICMS:") + simNao(icms) + QStringLiteral("  -  IPI:") + simNao(ipi)
           + QStringLiteral("  -  Código:") + codigo;
}

// The nature of code "0n" for each pair of what it computes.
inline QString natureza(bool icms, bool ipi)
{
    return linhaNatureza(QStringLiteral("0%1").arg(1 + (icms ? 0 : 2) + (ipi ? 0 : 1)), icms, ipi);
}

// An amount as a sheet or a file writes it ("1.234,56", "R$ 1.234,56",
// "1234,56"), in cents; nullopt when it is no amount.
inline std::optional<qint64> centavos(QString texto)
{
    texto.remove(QStringLiteral("R$")).remove(u'.').replace(u',', u'.');
    bool ok = false;
    const double n = texto.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return os::Dinheiro::de(n).centavos();
}

// A fixed-width amount of a record of the convênio file, in cents.
inline qint64 centavosDoRegistro(const QString& registro, int inicio, int largura)
{
    return registro.mid(inicio, largura).toLongLong();
}

// The texts an item column printed on a sheet, line by line from the area's
// top (the lines where it printed nothing left out).
inline QStringList colunaDosItens(const print::RecordedPage& folha, const invoice::Registros& layout, int k)
{
    const invoice::AreaItens area = invoice::AreaProdutos(layout[43]);
    if (!area.colunas[k].imprime)
        return {};
    const int l0 = area.linha.toInt();
    const double x = area.colunas[k].coluna * 120.0;
    QMap<int, QString> linhas;
    for (const print::RecordedText& t : folha.texts) {
        const int linha = qRound(t.y / 240.0);
        if (std::abs(t.x - x) < 1 && linha >= l0 && linha <= l0 + area.linhasArea - 2 && !t.text.trimmed().isEmpty())
            linhas.insert(linha, t.text.trimmed());
    }
    return linhas.values();
}

// The amount the surcharge or discount line of the product area printed (the
// area's last line, in the value column); empty when it printed none.
inline QString linhaDeAcrescimo(const print::RecordedPage& folha, const invoice::Registros& layout)
{
    const invoice::AreaItens area = invoice::AreaProdutos(layout[43]);
    const int linha = area.linha.toInt() + area.linhasArea - 1;
    QString impresso;
    for (const print::RecordedText& t : folha.texts)
        if (qRound(t.y / 240.0) == linha && std::abs(t.x - area.colunas[6].coluna * 120.0) < 1)
            impresso = t.text.trimmed();
    return impresso;
}

class NotaRegistrada : public testing::Test, protected ExecucaoNF {
protected:
    void SetUp() override
    {
        auto& db = loja.db;
        preparaLojaNF(programa.path(), db);
        if (HasFatalFailure())
            return;
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18), ('RJ', 12), "
                                  "('MG', 7), ('BA', 12.5), ('AM', 25)"));
        db.execute(QStringLiteral(
            "INSERT INTO CatFicha (Código, Nome, Pessoa, Cpf_Cgc, Endereço, Bairro, Cep, Cidade, Telefone1, Estado, "
            "Insc_Rg) VALUES "
            "(15, 'MARIA SILVA', 'F', '123.456.789-09', 'RUA DAS FLORES 10', 'CENTRO', '01001-000', 'SAO PAULO', "
            "'(011) 5555-0000', 'SP', 'ISENTO'), "
            "(16, 'COMERCIAL NORTE LTDA', 'J', '98.765.432/0001-98', 'AV ATLANTICA 500', 'COPACABANA', "
            "'22010-000', 'RIO DE JANEIRO', '(021) 2222-3333', 'RJ', '110.042.490.114'), "
            "(17, 'MINAS FERRAGENS', 'J', '11.222.333/0001-81', 'RUA C 3', 'CENTRO', '30100-000', "
            "'BELO HORIZONTE', '(031) 4444-0000', 'MG', '0620011223344'), "
            "(18, 'BAHIA TINTAS', 'J', '22.333.444/0001-81', 'AV B 200', 'PITUBA', '40000-000', 'SALVADOR', "
            "'(071) 3232-1010', 'BA', 'ISENTO'), "
            "(19, 'AMAZONAS PECAS', 'J', '33.444.555/0001-81', 'RUA D 4', 'CENTRO', '69000-000', 'MANAUS', "
            "'(092) 3131-2020', 'AM', '041234567')"));
        for (int n = 1; n <= 4; ++n)
            db.execute(QStringLiteral("INSERT INTO CatOpera (Código, Natureza, CFOP, CalculaISS, CalculaICMS, "
                                      "CalculaIPI) VALUES (?, 'VENDA DE MERCADORIA', '5.102', 0, ?, ?)"),
                       {QStringLiteral("0%1").arg(n), n <= 2 ? -1 : 0, n % 2 == 1 ? -1 : 0});
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1) "
                                  "VALUES ('01', 'A VISTA', 'N', ' ')"));
        vendaPadrao("01");
        entrada.Natureza = natureza(true, true);
        entrada.Emissão = dia.toString(QStringLiteral("dd/MM/yyyy"));
        icmsSobreFrete(false);
    }

    // Freight, insurance and expenses bear ICMS, or not.
    void icmsSobreFrete(bool sim)
    {
        os::writeProfileString(QStringLiteral("NF"), QStringLiteral("ICMSSobreFreteSeguroDespesas"),
                               sim ? QStringLiteral("S") : QStringLiteral("N"),
                               QDir(programa.path()).filePath(QStringLiteral("quelvo.INI")));
    }

    void produto(const QString& codigo, const QString& descricao, double ipi, double base,
                 const QString& situacao = QStringLiteral("000"), int origem = 0)
    {
        loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS, "
                                       "ClassFiscal, SituTribu, Procedencia, NCM) "
                                       "VALUES (?, ?, 'P', 'UN', ?, ?, '8471.30', ?, ?, '84713012')"),
                        {codigo, descricao, ipi, base, situacao, origem});
    }

    // The sale `venda` of customer `codCli` as the sale register keeps it.
    void vendaRegistrada(qint64 documento, int codCli)
    {
        venda.Documento = QStringLiteral("%1").arg(documento, 8, 10, QLatin1Char('0'));
        venda.CodCli = QStringLiteral("%1").arg(codCli, 5, 10, QLatin1Char('0'));
        loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, TipoDoc, VD) "
                                       "VALUES (?, ?, 1, 'V', 'V')"),
                        {documento, codCli});
    }

    // Prints the sale, confirmed; then records numbers from `primeiro` on,
    // one per sheet, with the invoice data. Answers the numbers.
    QStringList imprimeERegistra(int primeiro)
    {
        script.answer(ui::Answer::Yes);
        const std::size_t antes = impressao.gravacao->ended().size();
        if (run.ImprimirNF(loja.db, impressao.impressora, venda, entrada) != invoice::FimImpressao::Impressa) {
            ADD_FAILURE() << "the invoice did not print";
            return {};
        }
        folhas.clear();
        for (std::size_t i = antes; i < impressao.gravacao->ended().size(); ++i)
            folhas.push_back(impressao.gravacao->ended()[i]->pages.at(0));
        std::vector<QString> numeros;
        QStringList lista;
        for (std::size_t i = 0; i < run.Folhas.size(); ++i) {
            numeros.push_back(QStringLiteral("%1").arg(primeiro + int(i), 6, 10, QLatin1Char('0')));
            lista << numeros.back();
        }
        double frSeDe = 0;
        for (const QString* t : {&entrada.Frete, &entrada.Seguro, &entrada.Despesas})
            frSeDe += data::parseNumber(*t).value_or(0);
        const invoice::DadosNF dados{venda, entrada, run.Partes, false};
        const invoice::Captura c = invoice::GravaNumerosNF(loja.db, numeros, run.AliquotasNF, run.ItensNF,
                                                          venda.Documento.toLongLong(), frSeDe, &dados);
        EXPECT_EQ(c.fim, invoice::Captura::Gravada);
        return lista;
    }

    QString campo(int folha, int campo) const
    {
        return arquivos_nf::campoImpresso(folhas.at(std::size_t(folha)), run.LinhasModelo, campo);
    }

    QStringList convenio() { return arquivos_nf::convenio(loja.db, dia); }
    QStringList cat102() { return arquivos_nf::cat102(loja.db, dia); }

    // The records of one kind of an invoice number in the CAT102 file, split
    // into their fields: "20" and the "30" and "40" that follow it.
    static std::vector<QStringList> cat102De(const QStringList& linhas, const QString& numero, const char* tipo)
    {
        std::vector<QStringList> achados;
        bool daNota = false;
        for (const QString& l : linhas) {
            const QStringList f = l.split(u'|');
            if (f[0] == QLatin1String("20"))
                daNota = f[5] == numero;
            if (daNota && f[0] == QLatin1String(tipo))
                achados.push_back(f);
        }
        return achados;
    }

    QDate dia{2024, 3, 5};
    std::vector<print::RecordedPage> folhas;   // the sheets of the last printing
};

} // namespace nota_teste
