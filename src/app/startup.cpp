#include "app/startup.h"

#include "app/base_antecipada.h"
#include "app/config_defaults.h"
#include "app/estado.h"
#include "app/sobras.h"
#include "app/titulo.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file/file_ops.h"
#include "platform/os/entries.h"
#include "platform/os/folders.h"
#include "platform/os/held_folder.h"
#include "platform/os/text_file.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int kFileNotFound = 53;

// Thrown to leave the sequence once the program has been told to end.
struct Encerrado {};

// The progress box as the schema check writes it.
class Painel : public db::CheckPanel {
public:
    explicit Painel(JanelaInicial& j) : j_(j) {}
    QString progressText() const override { return j_.textoCarregando(); }
    void setProgressText(const QString& t) override { j_.setTextoCarregando(t); }
    void beep() override { j_.bipe(); }
    void setBusy(bool busy) override { j_.setOcupado(busy); }
    void critical(const QString& message) override { j_.mensagem(message, true); }
    void endProgram() override
    {
        j_.encerra();
        throw Encerrado{};
    }

private:
    JanelaInicial& j_;
};

void acrescenta(JanelaInicial& j, const QString& linha, const char* separador = "\r\n\r\n")
{
    j.setTextoCarregando(linha + QLatin1String(separador) + j.textoCarregando());
}

// A schedule date "dd/mm/yy" (two-digit years are 20yy); error 13 when the
// line holds no such date.
QDate leData(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed().left(8), QStringLiteral("dd/MM/yy"));
    if (!d.isValid())
        data::raise(data::err::TypeMismatch, QStringLiteral("data \"%1\"").arg(text));
    return d.year() < 2000 ? d.addYears(100) : d;
}

QString escreveData(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yy")); }

} // namespace

void JanelaInicial::restauraBackup(const QString& origem)
{
    data::raise(data::err::InvalidOperation, QStringLiteral("a restauração de %1 não se faz nesta janela").arg(origem));
}

std::optional<QString> leAgenda(const char* nome)
{
    const os::HeldFolder dados = os::HeldFolder::held(estado().CaminhoDados);
    const QString arquivo = dados.fileNoCase(QLatin1String(nome));
    if (!dados.isFile(arquivo))
        return std::nullopt;
    const QStringList linhas = os::readLines(dados, arquivo);
    return linhas.isEmpty() ? QString() : linhas.front();
}

void gravaAgenda(const char* nome, const QString& linha)
{
    const os::HeldFolder dados = os::HeldFolder::held(estado().CaminhoDados);
    // Written under the name it is known by (an older spelling goes).
    const QString antigo = dados.fileNoCase(QLatin1String(nome));
    if (antigo != QLatin1String(nome))
        dados.remove(antigo);
    os::writeLines(dados, QLatin1String(nome), {linha});
}

namespace {

// Why this user may not open the shop's file in the data folder `pasta`
// for reading (its permissions), for the clerk; empty when it may.
QString arquivoIlegivel(const QString& pasta)
{
    const os::HeldFolder dados = os::HeldFolder::held(pasta);
    const QString nome = dados.fileNoCase(QStringLiteral("DRAVIK.MDB"));
    const int fd = dados.openSole(nome, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EACCES && errno != EPERM)
        return {};
    return QStringLiteral("O Banco de Dados %1 não pode ser lido: Permissão negada. Verifique as permissões do arquivo e "
                          "da pasta de dados para este usuário.").arg(QDir::toNativeSeparators(dados.filePath(nome)));
}

// While the start waits (inside the opening of the file, which the wait
// keeps painted): Esc gives up, and so does the window manager's closing of
// a window; no other key, click or wheel reaches the windows made so far,
// and no timer fires: a timer that comes due meanwhile fires once the wait
// is over (its timer goes on running), so no work of its own starts from
// inside the opening.
class EscDesiste : public QObject {
public:
    EscDesiste()
    {
        if (QCoreApplication* const app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~EscDesiste() override
    {
        if (QCoreApplication* const app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    EscDesiste(const EscDesiste&) = delete;
    EscDesiste& operator=(const EscDesiste&) = delete;
    bool pedida() const { return pedida_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                pedida_ = true;
            return true;
        case QEvent::Close:
            pedida_ = true;
            e->ignore();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Timer:
            return true;
        default:
            return false;
        }
    }

private:
    bool pedida_ = false;
};

// The start-up sequence's steps, run in order, and what they hand on.
class Sequencia {
public:
    Sequencia(JanelaInicial& j, const QDate& hoje) : j_(j), hoje_(hoje), pasta_(estado().CaminhoDados) {}

    void executa();

private:
    [[noreturn]] void encerra()
    {
        j_.encerra();
        throw Encerrado{};
    }

    void mostraPainel();
    // Shows that an opening waits for `estacao` (a workstation that ended
    // without closing) at most `maximo`, keeps the windows painted; false
    // once the clerk gives up (Esc). fimDaEspera() puts the panel back as
    // it was before the first.
    bool mostraEspera(const QString& estacao, std::chrono::milliseconds maximo);
    void fimDaEspera();
    void tomaAntecipada();
    void criaBaseQuandoFalta();
    void limpaSobrasDaBase();
    void abreBase();
    void verificaBase();
    // Tells each journal set aside as the file was opened (one that named
    // another file to replay with it).
    void avisaDiariosGuardados();
    // The shop's file with a second name elsewhere (a hard link, perhaps
    // another user's): offers to make it whole again under its own name,
    // every row kept; the start ends when the clerk does not agree or it
    // cannot be done.
    void ofereceNomeUnico();
    // Why the file at the database's name is not the shop's, when its entry
    // shows it (a link, a second name); empty otherwise.
    QString motivoDeArquivoEstranho() const;
    // The file at the database's name is not the shop's (`motivo` says
    // why): the shop's file kept beside it is offered, else the last
    // backup. True when the kept file was put back and the start goes on.
    bool ofereceOriginal(const QString& motivo);
    // Moves the file at the database's name into the backup folder under a
    // dated name, neither opened nor written; answers where it went.
    QString poeDeLado();
    void ofereceUltimoBackup(const QString& dano = {}, bool estranho = false);
    void compactaBaseNova();
    void completaConfig() { Completa_CatConfig(pasta_, bancoNovo_); }
    void atualizaBase() { db::runStartupUpgrades(pasta_); }
    void login();
    void anunciaPronto();
    void iniciaDatas() { j_.IniciaDatas(); }
    void carregaConfig() { j_.Carrega_Config(); }
    void dicaQuandoDevida();
    void linhaProdutosQuandoDevida();
    void terminaEspera();
    void conferePermissao();
    void preparaVenda();

    JanelaInicial& j_;
    const QDate hoje_;
    const QString pasta_;
    bool bancoNovo_ = false;
    std::optional<data::Database> aberto_;
    // The file opened and looked over for damage while the window was made.
    std::optional<data::Database> antecipada_;
    bool semDanos_ = false;
    // While an opening waits: Esc, and the panel's text before the wait.
    std::unique_ptr<EscDesiste> esc_;
    QString antesDaEspera_;
};

void Sequencia::executa()
{
    using Passo = void (Sequencia::*)();
    static constexpr Passo passos[] = {
        &Sequencia::mostraPainel,      &Sequencia::tomaAntecipada,   &Sequencia::criaBaseQuandoFalta,
        &Sequencia::limpaSobrasDaBase, &Sequencia::abreBase,         &Sequencia::verificaBase,
        &Sequencia::avisaDiariosGuardados, &Sequencia::compactaBaseNova,  &Sequencia::completaConfig,   &Sequencia::atualizaBase,
        &Sequencia::login,             &Sequencia::anunciaPronto,    &Sequencia::iniciaDatas,
        &Sequencia::carregaConfig,     &Sequencia::dicaQuandoDevida, &Sequencia::linhaProdutosQuandoDevida,
        &Sequencia::terminaEspera,     &Sequencia::conferePermissao, &Sequencia::preparaVenda,
    };
    // An opening of this thread that waits out another workstation's record
    // shows it as the reading ahead does; given up, the start ends.
    const EsperaNestaLinha espera(
        [this](const QString& estacao, std::chrono::milliseconds maximo) { return mostraEspera(estacao, maximo); });
    try {
        for (const Passo passo : passos) {
            try {
                (this->*passo)();
            } catch (const data::Error& e) {
                fimDaEspera();
                if (espera.desistiu())
                    encerra();
                if (e.number() != kFileNotFound)
                    throw;
                j_.mostraOutrosTitulos();
            }
            fimDaEspera();
            if (espera.desistiu())
                encerra();
        }
    } catch (const Encerrado&) {
        j_.setOcupado(false);
    } catch (const data::Error& e) {
        j_.setOcupado(false);
        j_.mensagem(e.message(), false);
        j_.encerra();
    }
}

void Sequencia::mostraPainel()
{
    j_.mostraPainelInicial();
    j_.setOcupado(true);
    j_.setTextoCarregando(QStringLiteral("- Verificando Base de Dados ..."));
}

// The panel says whom the opening waits for and how long at most, stays
// painted, and Esc gives up.
bool Sequencia::mostraEspera(const QString& estacao, std::chrono::milliseconds maximo)
{
    if (!esc_) {
        antesDaEspera_ = j_.textoCarregando();
        esc_ = std::make_unique<EscDesiste>();
    }
    const long long segundos = std::max<long long>(1, (maximo.count() + 999) / 1000);
    j_.setTextoCarregando(QStringLiteral("- Aguardando a estação \"%1\", que terminou sem fechar o sistema, liberar o "
                                         "Banco de Dados: no máximo %2 (Esc desiste) ...")
                              .arg(estacao)
                              .arg(segundos == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(segundos))
                          + QStringLiteral("\r\n") + antesDaEspera_);
    j_.pausa(0);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !esc_->pedida();
}

void Sequencia::fimDaEspera()
{
    if (!esc_)
        return;
    esc_.reset();
    j_.setTextoCarregando(antesDaEspera_);
}

void Sequencia::tomaAntecipada()
{
    // The reading ahead may wait for another workstation that ended without
    // closing the file.
    bool desistiu = false;
    antecipada_ = tomaBaseAntecipada(
        pasta_, [this](const QString& estacao, std::chrono::milliseconds maximo) { return mostraEspera(estacao, maximo); },
        &desistiu);
    fimDaEspera();
    if (desistiu)
        encerra();
}

void Sequencia::criaBaseQuandoFalta()
{
    if (QFileInfo::exists(os::findNoCase(pasta_, QStringLiteral("DRAVIK.MDB"))))
        return;
    if (os::isRealFile(os::findNoCase(pasta_, QStringLiteral("DRAVIKBACK.MDB")))) {
        // A compaction copy without its database: never start afresh over it
        // (a link of that name is no copy: compaction removes it as a link).
        j_.mensagem(QStringLiteral("O Banco de Dados DRAVIK.MDB não foi encontrado, mas existe na pasta de "
                                   "dados a cópia DRAVIKBACK.MDB de uma compactação interrompida. "
                                   "Restaure o Banco de Dados antes de usar o sistema."),
                    true);
        encerra();
    }
    // A file set aside, or a damaged one kept, is the shop's data as far as
    // anyone knows: a new, empty shop is made only when the clerk says so.
    // Only plain files of one name count: a link there leads anywhere.
    const QString pastaBackup = QDir(pasta_).filePath(QStringLiteral("backup"));
    const os::HeldFolder backup = os::HeldFolder::held(pasta_).folder(QStringLiteral("backup"));
    QStringList guardados;
    for (const QString& nome : backup.isOpen() ? backup.files() : QStringList())
        if ((nome.startsWith(QStringLiteral("DRAVIK-estranho-"), Qt::CaseInsensitive)
             || nome.startsWith(QStringLiteral("DRAVIK-danificado-"), Qt::CaseInsensitive))
            && backup.entry(nome).kind == os::HeldFolder::Kind::File && backup.entry(nome).names == 1)
            guardados << nome;
    guardados.sort();
    if (!guardados.isEmpty()) {
        j_.setOcupado(false);
        const QString pergunta =
            QStringLiteral("O Banco de Dados DRAVIK.MDB não foi encontrado, mas a pasta %1 guarda o arquivo %2, posto de "
                           "lado por uma entrada anterior. Deseja criar um Banco de Dados novo, vazio ? Para trabalhar "
                           "com os dados da loja, responda Não e restaure a última cópia de segurança.")
                .arg(QDir::toNativeSeparators(pastaBackup), guardados.last());
        if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Critical | ui::MsgDefault::Second, titulo())
            != ui::Answer::Yes)
            encerra();
        j_.setOcupado(true);
    }
    acrescenta(j_, QStringLiteral("- Criando Base de Dados DRAVIK.MDB ..."));
    bancoNovo_ = true;
    data::Database::create(db::databasePath(pasta_));
    j_.bipe();
    acrescenta(j_, QStringLiteral("DRAVIK.MDB criado com sucesso !"), "\r\n");
}

void Sequencia::limpaSobrasDaBase()
{
    if (bancoNovo_)
        return;
    // Leftovers that appeared since the file was read ahead are settled
    // with the file alone: this start lets go of it first.
    if (antecipada_ && haSobras(pasta_))
        antecipada_.reset();
    limpaSobras(pasta_);
}

void Sequencia::abreBase()
{
    // The schema check and the steps up to the login and after it open the
    // file one after another: one handle kept open lets each share its
    // connection rather than open the file (and read its schema) anew. A
    // compaction or a repair goes on through it with the new file. A file
    // that cannot be opened now is left to the step that meets it, without
    // waiting here: the check waits for a file in use elsewhere and says
    // what keeps it. It is taken after the leftovers are settled, which may
    // need the file alone.
    if (antecipada_) {
        aberto_ = std::move(antecipada_);
        antecipada_.reset();
        semDanos_ = true;
        return;
    }
    try {
        aberto_.emplace(abreSemEsperar(db::databasePath(pasta_)));
    } catch (const data::Error&) {
    }
}

void Sequencia::verificaBase()
{
    Painel painel(j_);
    try {
        ofereceNomeUnico();
        const QString estranho = motivoDeArquivoEstranho();
        if (!estranho.isEmpty() && !ofereceOriginal(estranho))
            return;
        try {
            db::Verifica_Base(pasta_, painel, semDanos_);
        } catch (const data::Error& e) {
            // A file the check does not take for the shop's, damaged or not
            // (a file of the newer layout is told and ended by the check).
            if (e.number() != data::err::UnrecognizedFormat || db::ehLeiauteMaisNovo(e))
                throw;
            // One this user may not read is the shop's as far as anyone
            // knows: told so, never set aside.
            if (const QString ilegivel = arquivoIlegivel(pasta_); !ilegivel.isEmpty()) {
                j_.mensagem(ilegivel, true);
                encerra();
                return;
            }
            if (!ofereceOriginal(QStringLiteral("O arquivo %1 não é o Banco de Dados do sistema: não é um banco de dados "
                                                "deste sistema.").arg(QDir::toNativeSeparators(db::databasePath(pasta_)))))
                return;
            db::Verifica_Base(pasta_, painel, false);
        }
    } catch (const data::Error& e) {
        if (e.number() != data::err::DatabaseDamaged)
            throw;
        ofereceUltimoBackup();
    }
}

void Sequencia::avisaDiariosGuardados()
{
    for (const QString& aviso : data::Database::takeSetAsideJournals())
        j_.mensagem(aviso, false);
}

void Sequencia::ofereceNomeUnico()
{
    const os::HeldFolder dados = os::HeldFolder::held(pasta_);
    const QString nome = dados.fileNoCase(QStringLiteral("DRAVIK.MDB"));
    const os::HeldFolder::Entry entrada = dados.entry(nome);
    if (entrada.kind != os::HeldFolder::Kind::File || entrada.names == 1 || !data::isOurDatabase(dados.filePath(nome)))
        return;
    aberto_.reset();
    j_.setOcupado(false);
    const QString caminho = QDir::toNativeSeparators(dados.filePath(nome));
    const QString pergunta =
        QStringLiteral("O Banco de Dados %1 tem outro nome em outro lugar (um link fixo), o que pode ser obra de outro "
                       "usuário da pasta compartilhada: por segurança, o sistema não o abre assim.\r\n\r\nDeseja "
                       "refazer o Banco de Dados com um só nome? Todas as informações dele são mantidas; o outro nome "
                       "fica com o arquivo como ele está agora.")
            .arg(caminho);
    if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Question, titulo()) != ui::Answer::Yes) {
        j_.mensagem(QStringLiteral("O Banco de Dados %1 não foi aberto: ele tem outro nome em outro lugar.").arg(caminho),
                    true);
        encerra();
    }
    try {
        data::makeSoleName(dados.filePath(nome));
    } catch (const data::Error& e) {
        j_.mensagem(QStringLiteral("O Banco de Dados não foi refeito com um só nome: %1").arg(e.message()), true);
        encerra();
    }
    j_.setOcupado(true);
}

QString Sequencia::motivoDeArquivoEstranho() const
{
    const os::HeldFolder dados = os::HeldFolder::held(pasta_);
    const os::HeldFolder::Entry entrada = dados.entry(dados.fileNoCase(QStringLiteral("DRAVIK.MDB")));
    QString porque;
    if (entrada.kind == os::HeldFolder::Kind::Link)
        porque = QStringLiteral("é um link para outro lugar");
    else if (entrada.kind == os::HeldFolder::Kind::File && entrada.names != 1)
        porque = QStringLiteral("tem outro nome além deste (um link fixo, que pode levar ao arquivo de outro usuário)");
    if (porque.isEmpty())
        return {};
    return QStringLiteral("O arquivo %1 não é o Banco de Dados do sistema: %2.")
        .arg(QDir::toNativeSeparators(db::databasePath(pasta_)), porque);
}

QString Sequencia::poeDeLado()
{
    const os::HeldFolder dados = os::HeldFolder::held(pasta_);
    const os::HeldFolder backup = os::HeldFolder::forWriting(QDir(pasta_).filePath(QStringLiteral("backup")));
    const QString quando = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString nome = QStringLiteral("DRAVIK-estranho-%1.MDB").arg(quando);
    for (int n = 2; backup.isOpen() && backup.kind(nome) != os::HeldFolder::Kind::Nothing; ++n)
        nome = QStringLiteral("DRAVIK-estranho-%1-%2.MDB").arg(quando).arg(n);
    const QString origem = dados.fileNoCase(QStringLiteral("DRAVIK.MDB"));
    if (!backup.isOpen() || !dados.rename(origem, backup, nome) || !dados.sync() || !backup.sync())
        data::raise(data::err::DiskError, QStringLiteral("não foi possível pôr de lado o arquivo %1: o arquivo %2")
                                              .arg(QDir::toNativeSeparators(dados.filePath(origem)),
                                                   os::systemCause(errno)));
    return QDir::toNativeSeparators(backup.filePath(nome));
}

bool Sequencia::ofereceOriginal(const QString& motivo)
{
    aberto_.reset();
    const os::HeldFolder dados = os::HeldFolder::held(pasta_);
    const QString anterior = dados.fileNoCase(QStringLiteral("DRAVIK.MDB.anterior"));
    const os::HeldFolder::Entry guardado = dados.entry(anterior);
    if (guardado.kind != os::HeldFolder::Kind::File || guardado.names != 1 || !data::isOurDatabase(dados.filePath(anterior))) {
        ofereceUltimoBackup(motivo, true);
        return false;
    }
    j_.setOcupado(false);
    const QString caminho = QDir::toNativeSeparators(dados.filePath(anterior));
    const QString pergunta = motivo + QStringLiteral("\r\n\r\nDeseja pôr de volta o Banco de Dados guardado em %1 ? O "
                                                     "arquivo que está no lugar dele será posto de lado, sem ser apagado.")
                                          .arg(caminho);
    if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Critical | ui::MsgDefault::Second, titulo())
        != ui::Answer::Yes) {
        ofereceUltimoBackup(motivo, true);
        return false;
    }
    try {
        const QString deLado = poeDeLado();
        if (!dados.rename(anterior, dados, QStringLiteral("DRAVIK.MDB")) || !dados.sync())
            data::raise(data::err::DiskError, QStringLiteral("não foi possível pôr de volta %1: o arquivo %2")
                                                  .arg(caminho, os::systemCause(errno)));
        j_.mensagem(QStringLiteral("O Banco de Dados guardado em %1 foi posto de volta. O arquivo que estava no lugar "
                                   "dele foi posto de lado em %2.").arg(caminho, deLado),
                    false);
    } catch (const data::Error& e) {
        j_.mensagem(QStringLiteral("O Banco de Dados não foi posto de volta: %1").arg(e.message()), true);
        encerra();
    }
    j_.setOcupado(true);
    return true;
}

void Sequencia::ofereceUltimoBackup(const QString& motivo, bool estranho)
{
    // Nothing of the file could be read, or it is not the shop's: the start
    // ends here, after the offer of the data folder's last backup.
    aberto_.reset();
    j_.setOcupado(false);
    const QString dano = !motivo.isEmpty() ? motivo
                                           : QStringLiteral("O Banco de Dados está danificado e não pôde ser reparado: "
                                                            "nenhuma tabela dele pôde ser lida.");
    const QString pastaBackup = QDir(pasta_).filePath(QStringLiteral("backup"));
    const QString copia = os::findNoCase(pastaBackup, QStringLiteral("DRAVIK.MDB"));
    if (!os::isRealFile(copia)) {
        j_.mensagem(dano + QStringLiteral(" Restaure a última cópia de segurança antes de usar o sistema."), true);
        encerra();
    }
    const QString quando = QLocale(QLocale::Portuguese, QLocale::Brazil)
                               .toString(QFileInfo(copia).lastModified(), QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
    const QString pergunta = dano + QStringLiteral("\r\n\r\nDeseja restaurar a última cópia de segurança, de %1, da pasta %2 ?")
                                        .arg(quando, QDir::toNativeSeparators(pastaBackup));
    // "Não" unless the clerk chooses otherwise: the restore puts the copy
    // over the damaged file, which is kept first.
    if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Critical | ui::MsgDefault::Second, titulo())
        == ui::Answer::Yes) {
        try {
            // A file not the shop's is set aside, never opened or written;
            // a damaged one is kept as it is.
            const QString guardado = estranho ? poeDeLado() : data::keepDamagedFile(db::databasePath(pasta_));
            j_.restauraBackup(pastaBackup);
            j_.mensagem(QStringLiteral("Os dados foram restaurados da cópia de segurança de %1. %2 Inicie o sistema "
                                       "novamente.")
                            .arg(quando, estranho ? QStringLiteral("O arquivo que estava no lugar do Banco de Dados foi "
                                                                   "posto de lado em %1.").arg(guardado)
                                                  : QStringLiteral("O arquivo danificado foi guardado como está em %1.")
                                                        .arg(guardado)),
                        false);
        } catch (const data::Error& e) {
            j_.mensagem(QStringLiteral("Os dados não foram restaurados: %1").arg(e.message()), true);
        }
    }
    encerra();
}

void Sequencia::compactaBaseNova()
{
    if (bancoNovo_)
        db::Compacta(pasta_);
}

void Sequencia::login()
{
    if (!j_.TelaLogin())
        encerra();
}

void Sequencia::anunciaPronto()
{
    j_.pausa(1000);
    j_.bipe();
    acrescenta(j_, QStringLiteral("Base de Dados OK !"));
    acrescenta(j_, QStringLiteral("Quelvo & Riradirozod pronto para uso !"));
}

void Sequencia::dicaQuandoDevida()
{
    QDate quando = hoje_;
    try {
        if (const std::optional<QString> linha = leAgenda(kDicaven))
            quando = leData(*linha);
    } catch (const data::Error&) {
        quando = hoje_;   // an unreadable schedule counts as due and is written anew
    }
    if (quando > hoje_)
        return;
    gravaAgenda(kDicaven, escreveData(hoje_.addDays(15)));
    j_.mostraDica();
}

void Sequencia::linhaProdutosQuandoDevida()
{
    if (const std::optional<QString> agenda = leAgenda(kPravven)) {
        const QString linha = agenda->trimmed();
        QDate quando;
        try {
            quando = leData(linha.left(8));
        } catch (const data::Error&) {
            quando = hoje_;
        }
        const QString marca = linha.mid(8);
        if (quando > hoje_ || marca != QLatin1String("S"))
            return;
    }
    gravaAgenda(kPravven, escreveData(hoje_.addDays(7)) + QStringLiteral("S"));
    j_.AbreLinhaProdutos();
}

void Sequencia::terminaEspera()
{
    j_.setOcupado(false);
    j_.desligaTimer();
}

void Sequencia::conferePermissao()
{
    if (!j_.temPermissaoSistema())
        encerra();
}

void Sequencia::preparaVenda()
{
    j_.preparaVenda();
    estado().NomeFuncVenda = estado().NomeUsuario;
    estado().CodFuncVenda = estado().CodUsuario;
}

} // namespace

void SequenciaInicial(JanelaInicial& j, const QDate& hoje)
{
    Sequencia(j, hoje).executa();
}

} // namespace app
