/*
 * Logs a user in at this workstation. Each showing runs ativa(), which reads the store and the
 * login names; "&Ok" then checks the name and password against CatTecnico or, when that table has
 * no rows, writes the first employee, and the store if it is missing. The window's own queries
 * share one connection, opened by banco() on first need. carregado_ records whether loading
 * worked, and temLoja_ whether the store name is on record or has to be typed. The session in
 * estado() is written last, after the checks and the commit, so an earlier exit leaves the
 * previous user in place.
 */
#include "app/FrmInicio.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/ampulheta.h"

#include "ui_FrmInicio.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/funcionarios.h"
#include "app/password.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <exception>

namespace app {

namespace {

// Normally initialised before main() starts, so app::titulo() must not depend on globals that
// other source files set up.
const QString kTitulo = app::titulo();

// Outer size of the window, in twips.
constexpr int kLarguraTwips = 4800;
// A twip is 1/1440 inch, so 4800 x 2250 twips make 320 x 150 pixels at 96 dpi.
constexpr int kAlturaTwips = 2250;

// Longest login name (CatTecnico.uApelido).
constexpr int kTamanhoApelido = 15;



// For example, repete(u'S', 3) gives "SSS".
QString repete(QChar c, int n) { return QString(n, c); }

// Store 1, as the first login writes it.
void gravaPrimeiraLoja(data::Recordset& loja, const QString& nome)
{
    // Text the login does not ask for is stored as one space, so these columns are neither null
    // nor empty.
    const QString branco = QStringLiteral(" ");
    loja.addNew();
    loja.setValue(QStringLiteral("Código"), 1);
    loja.setValue(QStringLiteral("Nome"), nome);
    loja.setValue(QStringLiteral("Cgc"), QStringLiteral("__.___.___/____-__"));
    loja.setValue(QStringLiteral("Insc"), branco);
    loja.setValue(QStringLiteral("Endereço"), branco);
    loja.setValue(QStringLiteral("Bairro"), branco);
    loja.setValue(QStringLiteral("Cidade"), branco);
    loja.setValue(QStringLiteral("Cep"), QStringLiteral("_____-___"));
    loja.setValue(QStringLiteral("Estado"), QStringLiteral("SP"));
    loja.setValue(QStringLiteral("Telefone1"), QStringLiteral("(______)____-____"));
    loja.setValue(QStringLiteral("Ramal1"), branco);
    loja.setValue(QStringLiteral("Fax"), QStringLiteral("(______)____-____"));
    loja.setValue(QStringLiteral("Ramal2"), branco);
    loja.setValue(QStringLiteral("Contato"), branco);
    loja.setValue(QStringLiteral("ISS"), 0.0);
    // Saves the row begun by addNew(); it becomes permanent only when Command1_Click commits its
    // transaction.
    loja.update();
}

// Employee 1, "Supervisor", with every right, as the first login writes it.
void gravaSupervisor(data::Recordset& tecnico, const QString& apelido, const QString& senha)
{
    const QString branco = QStringLiteral(" ");
    const QString telefone = QStringLiteral("(______)____-____");
    tecnico.addNew();
    tecnico.setValue(QStringLiteral("Código"), 1);
    tecnico.setValue(QStringLiteral("Nome"), QStringLiteral("Supervisor"));
    tecnico.setValue(QStringLiteral("uApelido"), apelido);
    // Works on the row being built, so it has to stand between addNew() and update().
    gravaSenha(tecnico, senha);
    // One 'S' for each right, so the string's length follows NumeroDeDireitos.
    tecnico.setValue(QStringLiteral("uPermissaoVendas"), repete(u'S', NumeroDeDireitos));
    tecnico.setValue(QStringLiteral("Est_Civil"), QStringLiteral("Solteiro(a)"));
    tecnico.setValue(QStringLiteral("Cargo"), branco);
    tecnico.setValue(QStringLiteral("Cpf"), branco);
    tecnico.setValue(QStringLiteral("Rg"), branco);
    tecnico.setValue(QStringLiteral("Endereço"), branco);
    tecnico.setValue(QStringLiteral("Bairro"), branco);
    tecnico.setValue(QStringLiteral("Cidade"), branco);
    tecnico.setValue(QStringLiteral("Cep"), QStringLiteral("_____-___"));
    tecnico.setValue(QStringLiteral("Estado"), QStringLiteral("SP"));
    tecnico.setValue(QStringLiteral("Telefone1"), telefone);
    tecnico.setValue(QStringLiteral("Ramal1"), branco);
    tecnico.setValue(QStringLiteral("Telefone2"), telefone);
    tecnico.setValue(QStringLiteral("Ramal2"), branco);
    tecnico.setValue(QStringLiteral("Pager"), telefone);
    tecnico.setValue(QStringLiteral("CodPag"), branco);
    tecnico.setValue(QStringLiteral("Email"), branco);
    tecnico.setValue(QStringLiteral("Sexo"), QStringLiteral("M"));
    tecnico.setValue(QStringLiteral("Comissão"), 0.0);
    tecnico.setValue(QStringLiteral("Histórico"), branco);
    tecnico.setValue(QStringLiteral("Marca"), branco);
    tecnico.setValue(QStringLiteral("TipoComissão"), QStringLiteral("T"));
    // The same number that gravaPrimeiraLoja gives to the store it creates.
    tecnico.setValue(QStringLiteral("uLoja"), 1);
    // A string separate from uPermissaoVendas; its length is fixed here and does not follow
    // NumeroDeDireitos.
    tecnico.setValue(QStringLiteral("uPermissao"), repete(u'S', 134));
    tecnico.update();
}

} // namespace

// Builds the window without touching the database; the reading waits for showEvent, so errors are
// reported when the window comes up.
FrmInicio::FrmInicio(PainelStatus painelStatus, Modo modo, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmInicio>()), painelStatus_(std::move(painelStatus)), modo_(modo)
{
    ui_->setupUi(this);
    // Done before the first showing, because Qt hides a visible window whose flags change.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    // Enter moves from the store to the user, to the password and to "&Ok";
    // Enter on "&Ok" then presses it.
    new ui::FieldWalk(this);
    // Up in the user box steps back through its list of names (installed
    // after the walk, so it sees the key first).
    ui_->CmbUsuario->installEventFilter(this);
    connect(ui_->Command1, &QPushButton::clicked, this, &FrmInicio::Command1_Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &FrmInicio::Command2_Click);
    // The window has no cancel button: Esc does nothing (the close box
    // still closes it).
    ui::escVolta(this, {});
}

FrmInicio::~FrmInicio() = default;

// Takes effect at the next successful login; texts already handed over are not sent again.
void FrmInicio::setPainelStatus(PainelStatus painelStatus) { painelStatus_ = std::move(painelStatus); }

data::Database& FrmInicio::banco()
{
    // Opens on first use and again if the connection was closed. The data folder is read from
    // estado() only at that moment. The reference handed out stays valid until db_ is replaced, so
    // callers fetch it afresh instead of keeping it.
    if (!db_ || !db_->isOpen())
        db_ = std::make_unique<data::Database>(data::Database::open(db::databasePath(estado().CaminhoDados)));
    return *db_;
}

void FrmInicio::avisa(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Information, kTitulo);
}

void FrmInicio::mostraErro(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Critical, kTitulo);
}

void FrmInicio::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading on those would refill the list and lose the user name already entered.
    if (!event->spontaneous()) {
        centraNaTela(this);
        ativa();
    }
}

bool FrmInicio::eventFilter(QObject* watched, QEvent* event)
{
    // Only a plain Up is taken. With Shift, Ctrl or the keypad modifier the test fails and the key
    // goes on as usual.
    if (watched == ui_->CmbUsuario && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        QComboBox* lista = ui_->CmbUsuario;
        if (lista->currentIndex() > 0)
            lista->setCurrentIndex(lista->currentIndex() - 1);
        // The key is consumed even at the first name, so neither the box nor the field walk acts
        // on it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmInicio::ativa()
{
    // Stays false if the reading below fails, which makes Command1_Click try the loading again.
    carregado_ = false;
    try {
        // The first store in stored order, read alone: the window shows it
        // before the user types.
        data::RowReader loja = banco().read(QStringLiteral("SELECT Nome FROM CatLoja ORDER BY rowid LIMIT 1"));
        // No store on record: the name box is opened for typing and the list of names stays empty,
        // since CarregaUsuario is not reached.
        if (!loja.next()) {
            temLoja_ = false;
            ui_->TxtLoja->setReadOnly(false);
            ui_->CmbUsuario->clear();
            ui_->TxtLoja->setFocus();
            carregado_ = true;
            return true;
        }
        ui_->TxtLoja->setText(loja.valueRef(0).toString());
        // A store on record cannot be renamed here; "&Ok" takes its name from this box for the
        // session.
        ui_->TxtLoja->setReadOnly(true);
        temLoja_ = true;
        ui_->CmbUsuario->setFocus();
    } catch (const data::Error& e) {
        mostraErro(e.message());
        return false;
    }
    CarregaUsuario();
    carregado_ = true;
    return true;
}

void FrmInicio::CarregaUsuario()
{
    QComboBox* lista = ui_->CmbUsuario;
    lista->clear();
    // Collected apart from the box, which has already been cleared: if the reading fails the list
    // stays empty instead of keeping old names.
    QStringList nomes;
    try {
        nomes = apelidosEmOrdem(banco());
    } catch (const data::Error& e) {
        mostraErro(e.message());
        return;
    }
    lista->addItems(nomes);
    if (lista->count() > 0)
        lista->setCurrentIndex(0);
}

void FrmInicio::Command1_Click()
{
    // A loading that failed when the window came up is tried again here. Without it, temLoja_
    // would say nothing reliable about the database.
    if (!carregado_ && !ativa())
        return;

    QLineEdit* txtLoja = ui_->TxtLoja;
    QComboBox* cmbUsuario = ui_->CmbUsuario;
    QLineEdit* senha = ui_->Senha;

    // The name is checked only when it has to be typed; one made of blanks counts as empty.
    if (!temLoja_ && txtLoja->text().trimmed().isEmpty()) {
        avisa(QStringLiteral("Nome de Loja inválido !"));
        txtLoja->setFocus();
        return;
    }
    // Kept as typed for the status bar; the search and the new employee's login name use the
    // trimmed form.
    const QString digitado = cmbUsuario->currentText();
    if (digitado.trimmed().isEmpty()) {
        avisa(QStringLiteral("Usuário inválido !"));
        cmbUsuario->setFocus();
        return;
    }

    // Released by hand before each message this method shows, so the hourglass does not stay on
    // while the user reads it.
    ui::Ampulheta ampulheta;
    long codigo = 0;
    QString apelido;
    try {
        data::Database& db = banco();
        data::Recordset tecnico = db.openTable(QStringLiteral("CatTecnico"));
        // At end of table right after opening means that CatTecnico has no rows. This selects
        // between checking a password and creating the first employee.
        const bool primeiroUso = tecnico.eof();
        if (!primeiroUso) {
            // An ordinary login only reads: no lock is taken while the
            // password is checked.
            tecnico.setIndex(QStringLiteral("iApelido"));
            // Looks for an exact match on the login name and leaves the recordset on that row,
            // which the password check and the reads below rely on.
            tecnico.seek(u"=", {data::Value(digitado.trimmed())});
            if (tecnico.noMatch()) {
                ampulheta.libera();
                avisa(QStringLiteral("Usuário não cadastrado !"));
                if (cmbUsuario->count() > 0)
                    cmbUsuario->setCurrentIndex(0);
                cmbUsuario->setFocus();
                return;
            }
            if (!senhaConfere(tecnico, senha->text())) {
                ampulheta.libera();
                avisa(QStringLiteral("Senha inválida !"));
                senha->clear();
                senha->setFocus();
                return;
            }
            codigo = long(tecnico.value(QStringLiteral("Código")).toInt());
            // The session gets the login name as stored, not as typed.
            const data::Value nome = tecnico.value(QStringLiteral("uApelido"));
            apelido = nome.isNull() ? QString() : nome.toString();
        }

        if (!primeiroUso && modo_ == Modo::TrocaUsuario) {
            // A user refused the system does not take over the session.
            ampulheta.libera();
            // Runs before anything is written to estado(), so a refusal leaves the current session
            // untouched. In the start-up mode this step is skipped and the caller checks the
            // right.
            if (!TemPermissaoDe(codigo, 1)) {
                senha->clear();
                cmbUsuario->setFocus();
                return;
            }
        }

        // Also entered when employees exist but no store does; the password has then been checked
        // above and only the store is written.
        if (primeiroUso || !temLoja_) {
            // The store and the first employee are written together, or
            // not at all.
            data::Transaction transacao(db);
            if (!temLoja_) {
                data::Recordset loja = db.openTable(QStringLiteral("CatLoja"));
                // Looks at the table again inside the transaction, because temLoja_ dates from the
                // last loading.
                loja.moveFirst();
                if (loja.eof())   // another workstation may have added it meanwhile
                    gravaPrimeiraLoja(loja, txtLoja->text());
            }
            if (primeiroUso) {
                data::Recordset novo = db.openTable(QStringLiteral("CatTecnico"));
                if (!novo.eof()) {
                    // Another workstation made the first employee meanwhile:
                    // log in as one of the users on record instead.
                    transacao.rollback();
                    ampulheta.libera();
                    // Reloads the store and the names, so the list shows what the other
                    // workstation wrote; nothing has been logged in yet.
                    ativa();
                    return;
                }
                // First use: this user becomes employee 1, without a password check.
                apelido = digitado.trimmed().left(kTamanhoApelido);
                // The login name is trimmed first and then cut to 15 characters, so leading blanks
                // do not use up the room. The session receives this same cut name.
                gravaSupervisor(novo, apelido, senha->text());
                codigo = 1;
            }
            // Reached only if each write above succeeded, since an exception jumps past it to the
            // handlers.
            transacao.commit();
        }
    } catch (const data::Error& e) {
        ampulheta.libera();
        mostraErro(e.message());
        return;
    } catch (const std::exception& e) {
        ampulheta.libera();
        mostraErro(QString::fromLocal8Bit(e.what()));
        return;
    }

    // From here on nothing can refuse the login. For a first use codigo is 1, the Código that
    // gravaSupervisor wrote.
    Estado& est = estado();
    est.CodUsuario = codigo;
    est.NomeUsuario = apelido;
    est.NomeLoja = txtLoja->text().trimmed();
    temLoja_ = true;
    logado_ = true;
    // The callback is optional, and calling an empty std::function would throw.
    if (painelStatus_)
        painelStatus_(QStringLiteral("Usuário : ") + digitado, QStringLiteral("Loja : ") + est.NomeLoja);
    ampulheta.libera();
    accept();
}

void FrmInicio::Command2_Click()
{
    // Set before reject(), so that the caller already finds it true when the window closes; the
    // close box leaves it alone.
    sair_ = true;
    reject();
}

} // namespace app
