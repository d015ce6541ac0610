#include "app/startup.h"

#include "app/base_antecipada.h"
#include "app/config_defaults.h"
#include "app/estado.h"
#include "app/sobras.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/folders.h"
#include "platform/os/held_folder.h"
#include "platform/os/text_file.h"

#include <QFileInfo>
#include <functional>
#include <optional>
#include <vector>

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

void SequenciaInicial(JanelaInicial& j, const QDate& hoje)
{
    const QString pasta = estado().CaminhoDados;
    bool bancoNovo = false;
    std::optional<data::Database> aberto;
    // The file opened and looked over for damage while the window was made.
    std::optional<data::Database> antecipada;
    bool semDanos = false;

    const std::vector<std::function<void()>> passos = {
        [&] {
            j.mostraPainelInicial();
            j.setOcupado(true);
            j.setTextoCarregando(QStringLiteral("- Verificando Base de Dados ..."));
        },
        [&] { antecipada = tomaBaseAntecipada(pasta); },
        [&] {
            const QString banco = db::databasePath(pasta);
            if (QFileInfo::exists(os::findNoCase(pasta, QStringLiteral("DRAVIK.MDB"))))
                return;
            if (QFileInfo::exists(os::findNoCase(pasta, QStringLiteral("DRAVIKBACK.MDB")))) {
                // A compaction copy without its database: never start afresh over it.
                j.mensagem(QStringLiteral("O Banco de Dados DRAVIK.MDB não foi encontrado, mas existe na pasta de "
                                          "dados a cópia DRAVIKBACK.MDB de uma compactação interrompida. "
                                          "Restaure o Banco de Dados antes de usar o sistema."),
                           true);
                j.encerra();
                throw Encerrado{};
            }
            acrescenta(j, QStringLiteral("- Criando Base de Dados DRAVIK.MDB ..."));
            bancoNovo = true;
            data::Database::create(banco);
            j.bipe();
            acrescenta(j, QStringLiteral("DRAVIK.MDB criado com sucesso !"), "\r\n");
        },
        [&] {
            if (bancoNovo)
                return;
            // Leftovers that appeared since the file was read ahead are
            // settled with the file alone: this start lets go of it first.
            if (antecipada && haSobras(pasta))
                antecipada.reset();
            limpaSobras(pasta);
        },
        [&] {
            // The schema check and the steps up to the login and after it
            // open the file one after another: one handle kept open lets each
            // share its connection rather than open the file (and read its
            // schema) anew. A compaction or a repair goes on through it with
            // the new file. A file that cannot be opened now is left to the
            // step that meets it, without waiting here: the check waits for
            // a file in use elsewhere and says what keeps it. It is taken
            // after the leftovers are settled, which may need the file alone.
            if (antecipada) {
                aberto = std::move(antecipada);
                antecipada.reset();
                semDanos = true;
                return;
            }
            try {
                aberto.emplace(abreSemEsperar(db::databasePath(pasta)));
            } catch (const data::Error&) {
            }
        },
        [&] {
            Painel painel(j);
            db::Verifica_Base(pasta, painel, semDanos);
        },
        [&] {
            if (bancoNovo)
                db::Compacta(pasta);
        },
        [&] { Completa_CatConfig(pasta, bancoNovo); },
        [&] { db::runStartupUpgrades(pasta); },
        [&] {
            if (!j.TelaLogin()) {
                j.encerra();
                throw Encerrado{};
            }
        },
        [&] {
            j.pausa(1000);
            j.bipe();
            acrescenta(j, QStringLiteral("Base de Dados OK !"));
            acrescenta(j, QStringLiteral("Quelvo & Riradirozod pronto para uso !"));
        },
        [&] { j.IniciaDatas(); },
        [&] { j.Carrega_Config(); },
        [&] {
            QDate quando = hoje;
            try {
                if (const std::optional<QString> linha = leAgenda(kDicaven))
                    quando = leData(*linha);
            } catch (const data::Error&) {
                quando = hoje;   // an unreadable schedule counts as due and is written anew
            }
            if (quando > hoje)
                return;
            gravaAgenda(kDicaven, escreveData(hoje.addDays(15)));
            j.mostraDica();
        },
        [&] {
            if (const std::optional<QString> agenda = leAgenda(kPravven)) {
                const QString linha = agenda->trimmed();
                QDate quando;
                try {
                    quando = leData(linha.left(8));
                } catch (const data::Error&) {
                    quando = hoje;
                }
                const QString marca = linha.mid(8);
                if (quando > hoje || marca != QLatin1String("S"))
                    return;
            }
            gravaAgenda(kPravven, escreveData(hoje.addDays(7)) + QStringLiteral("S"));
            j.AbreLinhaProdutos();
        },
        [&] {
            j.setOcupado(false);
            j.desligaTimer();
        },
        [&] {
            if (!j.temPermissaoSistema()) {
                j.encerra();
                throw Encerrado{};
            }
        },
        [&] {
            j.preparaVenda();
            estado().NomeFuncVenda = estado().NomeUsuario;
            estado().CodFuncVenda = estado().CodUsuario;
        },
    };

    try {
        for (const auto& passo : passos) {
            try {
                passo();
            } catch (const data::Error& e) {
                if (e.number() != kFileNotFound)
                    throw;
                j.mostraOutrosTitulos();
            }
        }
    } catch (const Encerrado&) {
        j.setOcupado(false);
    } catch (const data::Error& e) {
        j.setOcupado(false);
        j.mensagem(e.message(), false);
        j.encerra();
    }
}

} // namespace app
