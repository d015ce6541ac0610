#include "receipts/imprime.h"

#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/print/printer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "receipts/fontes.h"

#include <QApplication>
#include <QDir>

namespace receipts {

namespace {

const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");

std::unique_ptr<print::Printer>& atual()
{
    static std::unique_ptr<print::Printer> p;
    return p;
}

std::optional<QTime>& horaFixa()
{
    static std::optional<QTime> h;
    return h;
}

// The hourglass while a receipt prints; the pointer comes back however the
// printing ends.
class Ampulheta {
public:
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

constexpr int DireitoRelatorioAvulso = 67;

} // namespace

print::Printer& impressora()
{
    auto& p = atual();
    if (!p) {
        const QString pasta = QDir(app::estado().CaminhoDados).filePath(QStringLiteral("Impressos"));
        p = std::make_unique<print::Printer>(print::availablePrinters(pasta));
    }
    return *p;
}

void trocaImpressora(std::unique_ptr<print::Printer> outra) { atual() = std::move(outra); }

QTime horaDeImpressao() { return horaFixa().value_or(QTime::currentTime()); }
void fixaHoraDeImpressao(std::optional<QTime> hora) { horaFixa() = hora; }

AjustesComprovante ajustesDeVenda()
{
    const app::ConfigCache& c = app::estado().config;
    return {c.VNFColunas, c.ComprVNF4, c.ComprVNF8, c.VNFInicial, c.VNFEjetar, c.LinhasAntesVNF, c.cPapel.value_or(0)};
}

bool imprime(const ModeloComprovante& modelo, const DadosComprovante& dados, AjustesComprovante& ajustes)
{
    try {
        const Ampulheta ampulheta;
        imprimeComprovante(impressora(), modelo, dados, ajustes, horaDeImpressao());
        return true;
    } catch (const data::Error& e) {
        if (e.number() == print::err::PrinterError)
            ui::msgBox(QStringLiteral("Não existe impressora instalada !"), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation,
                       kTitulo);
        else
            ui::mostraErro(kTitulo);
    } catch (...) {
        ui::mostraErro(kTitulo);
    }
    return false;
}

bool Imprime_Comprovante(const DadosComprovante& dados)
{
    AjustesComprovante ajustes = ajustesDeVenda();
    const int papel = ajustes.papel;
    const bool impresso = imprime(modeloVenda(), dados, ajustes);
    if (ajustes.papel != papel)
        app::estado().config.cPapel = ajustes.papel;
    return impresso;
}

bool Imprime_Comprovante_Avulso(long documento)
{
    std::optional<DadosComprovante> dados;
    const bool lido = ui::guarda(
        [&] {
            data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
            dados = carregaVendaGravada(db, documento);
        },
        kTitulo);
    if (!lido)
        return false;
    if (!dados) {
        ui::msgBox(QStringLiteral("Venda excluída por outro usuário !"), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation,
                   kTitulo);
        return false;
    }
    return Imprime_Comprovante(*dados);
}

void MenComprovante_Click(long documento)
{
    if (!app::TemPermissao(DireitoRelatorioAvulso))
        return;
    if (documento <= 0) {
        ui::msgBox(QStringLiteral("Não foi realizada nenhuma venda !"), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation,
                   kTitulo);
        return;
    }
    if (ui::msgBox(QStringLiteral("Confirma impressão do Relatório de Venda ?"),
                   ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        == ui::Answer::Yes)
        Imprime_Comprovante_Avulso(documento);
}

} // namespace receipts
