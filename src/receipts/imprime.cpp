/*
 * Takes a sale receipt from a request to the printer. Requests for a stored sale first read it
 * from the database, then join the path of a sale whose data is already at hand: settings are
 * copied from the configuration cache, and one guarded call prints and shows what fails. The
 * substitute printer and the fixed hour live for the whole process and are consulted at each
 * print, so a change applies from the next receipt on.
 */
#include "receipts/imprime.h"

#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/os/held_folder.h"
#include "platform/print/printer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "receipts/fontes.h"
#include "app/titulo.h"

#include <QApplication>
#include <QDir>

namespace receipts {

namespace {

// Taken once, while the program's globals are initialised; the dialogs below keep this text from
// then on.
const QString kTitulo = app::titulo();

// Holds the substitute printer, or null while the machine's own is in use. Being local to a
// function, it is built on first use, independent of the order in which globals start.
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


constexpr int DireitoRelatorioAvulso = 67;

} // namespace

print::Printer& impressora()
{
    // A substitute wins before the machine's printers are listed or the data folder is held.
    if (auto& trocada = atual())
        return *trocada;
    // The machine's printers are listed again for every receipt, so a printer
    // installed or made the default meanwhile is used (a document being
    // printed keeps its own).
    static std::unique_ptr<print::Printer> daMaquina;
    // Replacing the object destroys the former one, so a reference from an earlier call is good
    // for one job and should be fetched anew for the next.
    if (!daMaquina || !daMaquina->printing()) {
        // The data folder held, so that the PDF printer reaches its folder
        // through it.
        os::HeldFolder::held(app::estado().CaminhoDados);
        const QString pasta = QDir(app::estado().CaminhoDados).filePath(QStringLiteral("Impressos"));
        daMaquina = std::make_unique<print::Printer>(print::availablePrinters(pasta));
    }
    return *daMaquina;
}

// Ownership passes here, and the former substitute is destroyed at once; references to it end with
// this call.
void trocaImpressora(std::unique_ptr<print::Printer> outra) { atual() = std::move(outra); }

QTime horaDeImpressao() { return horaFixa().value_or(QTime::currentTime()); }
void fixaHoraDeImpressao(std::optional<QTime> hora) { horaFixa() = hora; }

AjustesComprovante ajustesDeVenda()
{
    const app::ConfigCache& c = app::estado().config;
    // The values follow the member order of AjustesComprovante. Neighbours share a type, so
    // reordering that struct would still compile and swap settings silently. An unset paper code
    // goes in as 0.
    return {c.VNFColunas, c.ComprVNF4, c.ComprVNF8, c.VNFInicial, c.VNFEjetar, c.LinhasAntesVNF, c.cPapel.value_or(0)};
}

bool imprime(const ModeloComprovante& modelo, const DadosComprovante& dados, AjustesComprovante& ajustes)
{
    // Stays false when an exception cuts the guarded block short, so a shown failure is answered
    // as not printed.
    bool impresso = false;
    ui::guarda(
        [&] {
            // Fetched inside the guard, so a failure while listing the printers is shown like a
            // failure while printing.
            print::Printer& p = impressora();
            impresso = ui::imprime(p, [&] { imprimeComprovante(p, modelo, dados, ajustes, horaDeImpressao()); },
                                   {kTitulo});
        },
        kTitulo);
    return impresso;
}

bool Imprime_Comprovante(const DadosComprovante& dados)
{
    AjustesComprovante ajustes = ajustesDeVenda();
    const int papel = ajustes.papel;
    const bool impresso = imprime(modeloVenda(), dados, ajustes);
    // The engine works on a copy, so its correction of the paper code has to be carried back. From
    // an unset cache, layout "80" turns 0 into 1 and stores it, while "40" leaves the cache unset.
    // This happens even if the printing failed.
    if (ajustes.papel != papel)
        app::estado().config.cPapel = ajustes.papel;
    return impresso;
}

namespace {

// Sale `documento` as stored, or nothing when it is gone (reported) or
// could not be read (shown).
std::optional<DadosComprovante> vendaGravada(long documento)
{
    std::optional<DadosComprovante> dados;
    const bool lido = ui::guarda(
        [&] {
            data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
            dados = carregaVendaGravada(db, documento);
        },
        kTitulo);
    // An error has already been shown by the guard; testing `lido` keeps the message about a
    // deleted sale from following it.
    if (lido && !dados)
        ui::msgBox(QStringLiteral("Venda excluída por outro usuário !"), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation,
                   kTitulo);
    return lido ? dados : std::nullopt;
}

} // namespace

bool Imprime_Comprovante_Avulso(long documento)
{
    const std::optional<DadosComprovante> dados = vendaGravada(documento);
    return dados && Imprime_Comprovante(*dados);
}

bool Imprime_Comprovante_Da_Venda_Salva(long documento)
{
    std::optional<DadosComprovante> dados = vendaGravada(documento);
    if (!dados)
        return false;
    // Replaces the employee read from the sale, including a negated code of a deleted one.
    dados->funcionario = app::estado().CodFuncVenda;
    return Imprime_Comprovante(*dados);
}

void MenComprovante_Click(long documento)
{
    if (!app::TemPermissao(DireitoRelatorioAvulso))
        return;
    // Comes before the question, so nobody is asked to confirm a receipt for a sale that does not
    // exist.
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
