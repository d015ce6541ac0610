#pragma once

#include "fiscal/convenio_registros.h"
#include "platform/data/database.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmFisco; }
namespace ui { class KeyedToolBar; }
class QLineEdit;

namespace fiscal {

// The convênio file window: the establishment's data (filled from store 1
// at every opening, changed here for the file only), the period, the model,
// series, kind and purpose, and the file name. "Gerar Arquivo" writes the
// file (GeraConvenio) from the fields as they stand; the window stays open.
class FrmFisco : public QDialog {
    Q_OBJECT

public:
    explicit FrmFisco(QWidget* pai = nullptr);
    ~FrmFisco() override;

    // The opening: the lists' defaults, store 1 into the fields, today's
    // period and the default file name, then the checks of the store's
    // data. Answers false, after its message, when the window must close.
    bool Ativa();

    // The generation with its checks and messages.
    void Gerar();

    // The fields as they stand, as the generation reads them.
    DadosConvenio dados() const;

    ui::KeyedToolBar* Toolbar1() const { return toolbar_; }
    // The name the file takes by default on `dia`: "Rece" and its "mmyy".
    static QString NomePadrao(const QDate& dia);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaMenus();
    void toolbar(const QString& chave);
    // Enter/Tab checks: a blank field gets `volta` back and keeps the focus.
    bool confereTexto(QLineEdit* campo, const QString& mensagem, const QString& volta);
    bool confereData(QLineEdit* campo, const QString& vazia, const QString& invalida);
    bool saidaDoCampo(QLineEdit* campo);
    void aviso(const QString& mensagem, const QString& titulo = {});

    std::unique_ptr<Ui::FrmFisco> ui_;
    ui::KeyedToolBar* toolbar_ = nullptr;
    data::Database banco_;
    // The store values read at the opening, put back into emptied fields.
    struct Loja {
        QString cgc, IE, Razão, Endereço, Bairro, Município, CEP, Contato;
    } loja_;
    bool conferindo_ = false;
    bool fechando_ = false;
    bool mostrada_ = false;
};

// Opens the convênio window modally over `pai` when the user holds right
// 68 (the file exports the customers' identities).
void AbreFisco(QWidget* pai);

} // namespace fiscal
