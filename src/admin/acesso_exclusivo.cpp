/*
 * Runs a maintenance job with the database held exclusively, between releasing the sale window's
 * bindings and giving them back. Acesso_Exclusivo catches what the checks or the work throw, so
 * the hand-back follows a refusal or a failure as well as a success. The purge window shares the
 * hand-back and the busy warning.
 */
#include "admin/acesso_exclusivo.h"
#include "platform/ui/ampulheta.h"

#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "app/titulo.h"

#include <QWidget>

namespace admin {

namespace {

const QString kTitulo = app::titulo();


} // namespace

QList<int> errosOcupadoPadrao()
{
    return {data::err::HeldExclusively, data::err::FileInUse, kErroPermissao};
}

QString avisoOcupado(const QString& cauda)
{
    return QStringLiteral("Existem computadores utilizando o Quelvo & Riradirozod ! É necessário que todos os "
                          "computadores encerrem o Quelvo & Riradirozod para que ")
           + cauda + QStringLiteral("\r\rOperação cancelada.");
}

// With `religa` the bindings are made again through `devolve`; without it `recarrega` only
// reloads. An unset callback is skipped, and the seller fields are still set.
void devolveAoUsuario(const JanelaVendas& vendas, bool religa)
{
    ui::guarda([&] {
        const auto& passo = religa ? vendas.devolve : vendas.recarrega;
        if (passo)
            passo();
    });
    app::Estado& e = app::estado();
    e.CodFuncVenda = e.CodUsuario;
    e.NomeFuncVenda = e.NomeUsuario;
}

bool Acesso_Exclusivo(const ChamadorExclusivo& chamador, const JanelaVendas& vendas)
{
    const auto informa = [&] {
        if (chamador.fim)
            ui::guarda([&] { chamador.fim(); });
        else if (!chamador.sucesso.isEmpty())
            ui::msgBox(chamador.sucesso, ui::MsgButtons::Ok | ui::MsgIcon::Information, kTitulo);
    };
    const auto falhou = [&] {
        const QString texto = ui::textoDoErro();
        ui::msgBox(chamador.falha.isEmpty() ? texto : chamador.falha + QStringLiteral("\r\r") + texto,
                   ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTitulo);
    };
    bool terminou = false;
    try {
        if (vendas.libera)
            vendas.libera();
        if (!chamador.verifica || chamador.verifica()) {
            // Hourglass and database live only in this block, so both are destroyed before the
            // sale window binds again, even when the work throws.
            ui::Ampulheta espera(chamador.janela);
            data::Database exclusivo = data::Database::open(db::databasePath(app::estado().CaminhoDados),
                                                            data::OpenMode::Exclusive);
            chamador.trabalho(exclusivo);
            // Closed explicitly before `terminou` is set, so an error thrown while closing counts
            // as a failure.
            exclusivo.close();
            terminou = true;
        }
    } catch (const data::Error& e) {
        if (chamador.ocupado.contains(e.number()))
            ui::msgBox(avisoOcupado(chamador.cauda), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTitulo);
        else
            falhou();
    } catch (...) {
        falhou();
    }
    // `fim`, or the flag, reports before the hand-back; otherwise success is told once the sale
    // window is bound again.
    if (terminou && (chamador.sucessoAntesDaDevolucao || chamador.fim))
        informa();
    devolveAoUsuario(vendas, true);
    if (terminou && !chamador.sucessoAntesDaDevolucao && !chamador.fim)
        informa();
    return terminou;
}

} // namespace admin
