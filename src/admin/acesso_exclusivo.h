#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace data { class Database; }

namespace admin {

// What the maintenance commands need of the sale window, which sits above
// this folder: the opener of each window hands these in.
struct JanelaVendas {
    // Releases every table binding of the sale window.
    std::function<void()> libera;
    // Binds them again and shows the sale with the highest number; the
    // window's current-sale number follows it.
    std::function<void()> devolve;
    // Reloads the sale window without rebinding (the purge releases
    // nothing): the sale with the highest number, the current-sale number.
    std::function<void()> recarrega;
    // After a restore: receives the status-bar texts of a new login, and
    // ends the program when nobody logs in.
    std::function<void(const QString& painel5, const QString& painel6)> paineisDoLogin;
    std::function<void()> encerra;
};

// The error numbers that mean another workstation is using the file.
inline constexpr int kErroPermissao = 70;   // the file system refused access
QList<int> errosOcupadoPadrao();            // 3356, 3045, 70

// One caller of the exclusive-use operation.
struct ChamadorExclusivo {
    QWidget* janela = nullptr;        // shows the hourglass while the work runs
    // The caller's checks, after the release; false when one refused (it has
    // shown its message).
    std::function<bool()> verifica;
    // The work, with the file held by this workstation alone for its whole
    // length: another workstation that tries to open it meanwhile is refused.
    std::function<void(data::Database& exclusivo)> trabalho;
    QString cauda;                    // the end of the busy warning
    QString sucesso;                  // the success message
    bool sucessoAntesDaDevolucao = false;
    // Shows the end of a finished work before the file is handed back to
    // the sale window (whose own messages, such as an empty sales file,
    // follow it); when set, `sucesso` is not shown.
    std::function<void()> fim;
    // Put before the error's text when the work fails ("texto - número").
    QString falha;
    QList<int> ocupado = errosOcupadoPadrao();
};

// "Existem computadores utilizando o Quelvo & Riradirozod ! ... para que"
// + tail, an empty line and "Operação cancelada.".
QString avisoOcupado(const QString& cauda);

// The exclusive-use operation: releases the sale window's bindings, runs
// the caller's checks, takes the database file for this workstation alone
// (holding it until the work ends), runs the work, and always hands the
// file back to the sale window, which shows the last sale and credits the
// next sale to the logged-in user. A busy file shows the warning with the
// caller's tail; any other failure shows the error. Answers whether the
// work ran to its end.
bool Acesso_Exclusivo(const ChamadorExclusivo& chamador, const JanelaVendas& vendas);

// The end of the hand-back that the purge shares: the sale window reloaded
// and the next sale credited to the logged-in user.
void devolveAoUsuario(const JanelaVendas& vendas, bool religa);

} // namespace admin
