#pragma once

#include "app/config_cache.h"
#include "platform/data/value.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace app {

// The process-wide variables every window shares: the data folder, the
// logged-in user and store, the employee credited with new sales, the
// screen's size, the configuration cache and the hand-over variables of the
// shared dialogs. One object, so that tests can start from a clean state.
struct Estado {
    QString CaminhoDados;             // the data folder, ending in the path separator
    double AlturaTela = 0;            // screen height in twips
    double LarguraTela = 0;           // screen width in twips
    bool TelaEntradaPendente = false; // the start panel is still up

    long CodUsuario = 0;              // logged-in user (0: nobody yet)
    QString NomeUsuario;
    QString NomeLoja;
    long CodFuncVenda = 0;            // employee credited with new sales
    QString NomeFuncVenda;

    ConfigCache config;               // copies of the configuration row

    // --- Hand-over variables of the shared dialogs, set by the caller
    // before it opens the dialog and read back after it closes ---
    // Pick list: the statement and its bound values (never text typed by
    // the user inside the statement), the kind (1 fichas, 2 products), the
    // caller's boxes that receive the code and the name, the caller and the
    // control that takes the focus afterwards.
    QString SQLProcura;
    data::Values SQLProcuraValores;
    int TipoProcura = 0;
    QPointer<QLineEdit> ControleCodigo;
    QPointer<QLineEdit> ControleNome;
    QPointer<QWidget> FormChamador;
    QPointer<QWidget> ControleFoco;
    bool MostraPreçoCompra = true;
    // Text input windows: the answer, empty when closed by the close box.
    QString TextoDigitado;
    QString TextoInicial;
    QString TextoFinal;
    // Employee picker: the chosen employee's code as text, empty for "&Sair".
    QString CodFuncEscolhido;
};

// The one state of this process.
Estado& estado();
// Back to a fresh state (tests).
void resetEstado();

} // namespace app
