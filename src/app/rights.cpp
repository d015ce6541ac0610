/*
 * Decides whether a user may run a numbered routine. The decision is made once, in consulta, which
 * answers with one of three outcomes; the public checks reduce that to yes or no, and
 * TemPermissaoDe alone adds the refusal box. The forms without a user code pass on the logged-in
 * user's.
 */
#include "app/rights.h"

#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/dialogs.h"
#include "app/titulo.h"

#include <exception>

namespace app {

namespace {

const QString kTitulo = app::titulo();

// Erro is kept apart from Recusado so that a fault consulta has already shown is not followed by a
// refusal message.
enum class Resposta { Permitido, Recusado, Erro };

// Reads the user's rights string and answers for one position. Errors are
// shown here and answered as Erro.
Resposta consulta(long codUsuario, int posicao)
{
    // Tested before the range check, so user 1 is permitted even for a position outside 1 to 79.
    if (codUsuario == 1)
        return Resposta::Permitido;
    if (codUsuario <= 0 || posicao < 1 || posicao > NumeroDeDireitos)
        return Resposta::Recusado;
    // The handlers only fill in the text: the box opens after db and tecnico have been destroyed.
    QString falha;
    try {
        data::Database db = data::Database::open(db::databasePath(estado().CaminhoDados));
        data::Recordset tecnico = db.openTable(QStringLiteral("CatTecnico"));
        tecnico.setIndex(QStringLiteral("iCódigo"));
        tecnico.seek(u"=", {data::Value(codUsuario)});
        if (tecnico.noMatch())
            return Resposta::Recusado;
        const data::Value direitos = tecnico.value(QStringLiteral("uPermissaoVendas"));
        const QString mapa = direitos.isNull() ? QString() : direitos.toString();
        // The size test must come first, as it keeps at() within the string. With "SNS", position
        // 3 reads index 2 and is granted, while position 4 is refused.
        return mapa.size() >= posicao && mapa.at(posicao - 1) == u'S' ? Resposta::Permitido
                                                                        : Resposta::Recusado;
    } catch (const data::Error& e) {
        falha = e.message();
    } catch (const std::exception& e) {
        falha = QString::fromLocal8Bit(e.what());
    } catch (...) {
        falha = QStringLiteral("Erro desconhecido ao ler as permissões do usuário.");
    }
    ui::msgBox(falha, ui::MsgButtons::Ok | ui::MsgIcon::Critical, kTitulo);
    return Resposta::Erro;
}

} // namespace

QString mensagemSemPermissao(int posicao)
{
    return posicao == 1 ? QStringLiteral("Você não tem permissão para acessar o sistema !")
                        : QStringLiteral("Você não tem permissão para acessar esta Rotina !");
}

bool TemPermissaoDe(long codUsuario, int posicao)
{
    switch (consulta(codUsuario, posicao)) {
    case Resposta::Permitido:
        return true;
    case Resposta::Recusado:
        ui::msgBox(mensagemSemPermissao(posicao), ui::MsgButtons::Ok | ui::MsgIcon::Critical, kTitulo);
        return false;
    case Resposta::Erro:
        return false;
    }
    return false;
}

bool TemPermissaoDeSemAviso(long codUsuario, int posicao)
{
    return consulta(codUsuario, posicao) == Resposta::Permitido;
}

// The user code is read at each call, so a new login counts from the next check.
bool TemPermissao(int posicao) { return TemPermissaoDe(estado().CodUsuario, posicao); }

bool TemPermissaoSemAviso(int posicao) { return TemPermissaoDeSemAviso(estado().CodUsuario, posicao); }

bool ErroDeBloqueio(int numero) { return data::isLockError(numero); }

} // namespace app
