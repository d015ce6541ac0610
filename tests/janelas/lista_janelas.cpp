#include "janelas.h"

#include "app/FrmAvisoIntegra.h"
#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmF2.h"
#include "app/FrmFP.h"
#include "app/FrmInicio.h"
#include "app/FrmOutrosTitulos.h"
#include "app/FrmSelFunc.h"
#include "app/FrmSobre.h"
#include "app/FrmTexto.h"
#include "app/estado.h"
#include "invoice/FrmPegaNF.h"
#include "invoice/modelo_nf.h"
#include "platform/data/database.h"
#include "db/schema_check.h"
#include "platform/print/printer.h"
#include "quotes/FrmOrca.h"
#include "receipts/FrmComprV.h"
#include "receipts/chaves.h"
#include "registers/FrmCodVenda.h"
#include "registers/FrmCorrPreco.h"
#include "registers/FrmFicha.h"
#include "registers/FrmLojas.h"
#include "registers/FrmOpera.h"
#include "registers/FrmProdServ.h"
#include "registers/FrmTabelaICMS.h"
#include "registers/FrmTec.h"
#include "sales/FrmVendas.h"

#include <QDir>
#include <QFile>

namespace janelas_teste {

namespace {

template <class T, class... Args>
std::function<std::unique_ptr<QWidget>()> simples(Args... args)
{
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<T>(args...)); };
}

// The invoice window holds its printer: it lives as long as the window.
class PegaNFDeTeste : public invoice::FrmPegaNF {
public:
    PegaNFDeTeste() : invoice::FrmPegaNF(venda(), QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("R$ 20,00"))
    {
        setImpressora(&impressora_);
        Ativa();
    }

private:
    static invoice::VendaNF venda()
    {
        invoice::VendaNF v;
        v.Documento = QStringLiteral("00000123");
        v.CodCli = QStringLiteral("00001");
        v.PercAcres = v.PercDesc = QStringLiteral("00,00000");
        v.Codivenda = data::Value(QStringLiteral("01"));
        v.itens.push_back({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 10,00")});
        return v;
    }
    print::Printer impressora_;
};

} // namespace

const std::vector<Janela>& todasAsJanelas()
{
    static const std::vector<Janela> lista = {
        // Centred on the screen by its Part; its opening does not centre it yet.
        {"FrmVendas", 11070, 8190, false,
         [] {
             auto w = std::make_unique<sales::FrmVendas>();
             w->IniciaDatas();
             w->preparaVenda();
             return std::unique_ptr<QWidget>(std::move(w));
         },
         [](QWidget& w) {
             app::estado().TelaEntradaPendente = true;
             static_cast<sales::FrmVendas&>(w).TelaEntrada();
         }},
        {"FrmOrca", 11070, 8175, true, simples<quotes::FrmOrca>()},
        {"FrmPegaNF", 10935, 8160, true, [] { return std::unique_ptr<QWidget>(std::make_unique<PegaNFDeTeste>()); }},
        {"FrmModNF", 4590, 5850, true, simples<invoice::FrmModNF>()},
        {"FrmComprV", 9285, 6870, true, simples<receipts::FrmComprV>(int(receipts::ComprovanteVenda))},
        {"FrmProdServ", 10290, 6375, true, simples<registers::FrmProdServ>()},
        {"FrmCorrPreco", 11355, 6510, true, simples<registers::FrmCorrPreco>()},
        {"FrmFicha", 10530, 6030, true, simples<registers::FrmFicha>()},
        {"FrmTec", 10350, 6915, true, simples<registers::FrmTec>()},
        {"FrmLojas", 5745, 6495, true, simples<registers::FrmLojas>()},
        {"FrmCodVenda", 11145, 6645, true, simples<registers::FrmCodVenda>()},
        {"FrmTabelaICMS", 4185, 4545, true, simples<registers::FrmTabelaICMS>()},
        {"FrmOpera", 8445, 3690, true, simples<registers::FrmOpera>()},
        {"FrmInicio", 4800, 2250, true, simples<app::FrmInicio>()},
        {"FrmSelFunc", 6030, 2010, true, simples<app::FrmSelFunc>()},
        {"FrmFP", 9405, 4095, true, simples<app::FrmFP>()},
        {"FrmF2", 9480, 4980, true, simples<app::FrmF2>()},
        {"FrmTexto", 6705, 1350, true, simples<app::FrmTexto>()},
        {"FrmTexto2", 6705, 2010, true, simples<app::FrmTexto2>()},
        {"FrmSobre", 7560, 5040, true, simples<app::FrmSobre>()},
        {"FrmDica", 6300, 3900, true, simples<app::FrmDica>()},
        {"FrmOutrosTitulos", 7650, 3900, true, simples<app::FrmOutrosTitulos>()},
        {"FrmConfOutros", 8700, 2700, true, simples<app::FrmConfOutros>()},
        {"FrmAvisoIntegra", 9375, 3810, true, simples<app::FrmAvisoIntegra>()},
    };
    return lista;
}

const std::vector<Sobreposicao>& sobreposicoesPermitidas()
{
    static const std::vector<Sobreposicao> lista = {
        // Register windows: the toolbar lies over the form's top strip.
        {"FrmCodVenda", "Toolbar1", "*"},
        {"FrmTabelaICMS", "Toolbar1", "*"},
        {"FrmOpera", "Toolbar1", "*"},
        // The sale window's employee panel sits in the toolbar's row, past its buttons.
        {"FrmVendas", "Toolbar1", "PanFuncionario"},
    };
    return lista;
}

const std::vector<FaltaConhecida>& faltasAindaPorCorrigir()
{
    static const std::vector<FaltaConhecida> lista = {
        {"FrmVendas", "PainelBasico"}, {"FrmVendas", "StatusBar1"}, {"FrmVendas", "Label1_6"},
        {"FrmOrca", "Engana_Itens_Pedido"}, {"FrmOrca", "Label1_8"},
        {"FrmPegaNF", "Frame1"}, {"FrmPegaNF", "Venda"}, {"FrmPegaNF", "Frame2"}, {"FrmPegaNF", "Label1_0"},
        {"FrmPegaNF", "Cliente"},
        {"FrmComprV", "BarraMenus"}, {"FrmComprV", "Comprovante"},
        {"FrmProdServ", "PanICMS"}, {"FrmProdServ", "PainelBasico"}, {"FrmProdServ", "Label1_9"},
        {"FrmProdServ", "Label1_3"}, {"FrmProdServ", "Label1_8"}, {"FrmProdServ", "Label1_19"},
        {"FrmProdServ", "Label1_7"},
        {"FrmCorrPreco", "Label1_0"}, {"FrmCorrPreco", "Label1_1"}, {"FrmCorrPreco", "lista"},
        {"FrmFicha", "Tipo"}, {"FrmFicha", "PainelBasico"}, {"FrmFicha", "Jurídica"}, {"FrmFicha", "Cliente"},
        {"FrmFicha", "Fornecedor"},
        {"FrmLojas", "Label7"}, {"FrmLojas", "Label2"},
        {"FrmCodVenda", "Label1_6"}, {"FrmCodVenda", "Combo1"}, {"FrmCodVenda", "SSPanel2"},
        {"FrmCodVenda", "Label6"},
        {"FrmTabelaICMS", "ListaEstado"},
        {"FrmOpera", "Label1"}, {"FrmOpera", "Label2"},
        {"FrmInicio", "Command1"}, {"FrmInicio", "Command2"},
        {"FrmSelFunc", "Frame1"},
        {"FrmF2", "BarraMenus"}, {"FrmF2", "LblOQue"}, {"FrmF2", "BotBusca"},
        {"FrmTexto", "Label1"}, {"FrmTexto", "Text1"}, {"FrmTexto", "Command1"},
        {"FrmTexto2", "Label1"}, {"FrmTexto2", "Label2"}, {"FrmTexto2", "Text2"},
        {"FrmSobre", "Image2"}, {"FrmSobre", "BotOk"},
        {"FrmDica", "Label1"}, {"FrmDica", "BotFechar"},
        {"FrmOutrosTitulos", "Image4"}, {"FrmOutrosTitulos", "Image5"}, {"FrmOutrosTitulos", "Image6"},
        {"FrmConfOutros", "BotOk"},
        {"FrmAvisoIntegra", "Image1"}, {"FrmAvisoIntegra", "Frame1"}, {"FrmAvisoIntegra", "Command1"},
        {"FrmAvisoIntegra", "Command2"}, {"FrmAvisoIntegra", "Command3"},
    };
    return lista;
}

void preparaLoja()
{
    auto db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    const QString programa = qEnvironmentVariable("QUELVO_HOME");
    for (int m = 0; m <= invoice::UltimoModelo; ++m)
        QFile::copy(QDir(QStringLiteral(QUELVO_MODELOS_CFG)).filePath(invoice::NomeModeloNF(m)),
                    QDir(programa).filePath(invoice::NomeModeloNF(m)));
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
        db.execute(QStringLiteral("INSERT INTO CatConfig (NFNumeroInicial) VALUES (1000)"));
    db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = 1000, NRazão = 'N'"));
    db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18), ('RJ', 19)"));
    db.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                              "VALUES ('5.102', 'Venda', 1, 0, 1, '01'), ('5.933', 'Serviço', 1, 0, 0, '02')"));
    app::estado().CodUsuario = 1;
}

} // namespace janelas_teste
