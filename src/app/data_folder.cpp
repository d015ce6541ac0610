#include "app/data_folder.h"

#include "app/FrmAvisoIntegra.h"
#include "app/estado.h"
#include "app/fontes.h"
#include "platform/data/error.h"
#include "platform/os/desktop.h"
#include "platform/os/folders.h"
#include "platform/os/held_folder.h"
#include "platform/os/text_file.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace app {

namespace {

constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;

bool present(const QString& folder, const QString& name)
{
    return QFileInfo(os::findNoCase(folder, name)).isFile();
}

// Makes the data folder the current folder; 76 when it does not exist.
void makeCurrent(const QString& folder)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir() || !QDir::setCurrent(folder))
        data::raise(kPathNotFound, folder);
}

// Runs one step; a path/file access failure (75) passes over the step.
template <class F>
void passOver75(F&& step)
{
    try {
        step();
    } catch (const data::Error& e) {
        if (e.number() != kPathFileAccess)
            throw;
    }
}

// The data folder as an absolute path. A relative one names a folder from
// the current folder at start, as the system takes such a path; it is
// resolved once, before the data folder becomes the current folder, so that
// every later use names that same folder. The trailing separator stays as
// it was.
QString absoluta(const QDir& inicio, const QString& pasta)
{
    const QString limpa = QDir::fromNativeSeparators(pasta);
    if (pasta.trimmed().isEmpty() || QDir::isAbsolutePath(limpa))
        return pasta;
    const QString caminho = QDir::toNativeSeparators(QDir::cleanPath(inicio.absoluteFilePath(limpa)));
    return limpa.endsWith(QLatin1Char('/')) ? os::withTrailingSeparator(caminho) : caminho;
}

// The data folder OSTRASYS.INI names, resolved from `inicio`.
QString pastaDoOstrasys(const QDir& inicio)
{
    return absoluta(inicio, os::readFirstLine(ostrasysPath()).value_or(QString()));
}

// INTEGRA.TXT answers "N": the data stay in the program folder.
bool dadosNaPastaDoPrograma()
{
    return os::readFirstLine(integraPath()).value_or(QString()).trimmed() == QLatin1String("N");
}

QString pastaDoPrograma(const QDir& inicio)
{
    return absoluta(inicio, os::withTrailingSeparator(os::programFolder()));
}

void createOwnDataFolder()
{
    if (!QFileInfo(pastaDadosPropria()).isDir())
        passOver75([] { os::makeFolder(pastaDadosPropria()); });
}

} // namespace

QString ostrasysPath() { return os::findNoCase(os::systemFolder(), QStringLiteral("OSTRASYS.INI")); }
QString integraPath() { return os::findNoCase(os::programFolder(), QStringLiteral("INTEGRA.TXT")); }
QString quelvoIniPath() { return os::findNoCase(os::programFolder(), QStringLiteral("QUELVO.INI")); }

QString pastaPdf()
{
    // Held, so that the PDF printer reaches its folder through it.
    os::HeldFolder::held(estado().CaminhoDados);
    return os::joinPath(estado().CaminhoDados, QStringLiteral("PDF"));
}

QString pastaDadosPropria()
{
    return os::withTrailingSeparator(os::joinPath(os::programFolder(), QStringLiteral("dados")));
}

LoadOutcome Carrega_PastaDados()
{
    Estado& e = estado();
    const QDir inicio = QDir::current();
    try {
        const QSize screen = os::screenSizeTwips();
        e.AlturaTela = screen.height();
        e.LarguraTela = screen.width();

        const QString system = os::systemFolder();
        QDir().mkpath(system);   // always there on the desktops the program came from
        if (!present(system, QStringLiteral("OSTRASYS.INI"))) {
            passOver75([&] { os::appendLine(ostrasysPath(), pastaDadosPropria()); });
            e.CaminhoDados = absoluta(inicio, pastaDadosPropria());
            createOwnDataFolder();
            passOver75([] { os::appendLine(integraPath(), QStringLiteral("NALONE")); });
        } else {
            e.CaminhoDados = pastaDoOstrasys(inicio);
        }

        try {
            makeCurrent(e.CaminhoDados);
        } catch (const data::Error& err) {
            if (err.number() != kPathNotFound)
                throw;
            // The folder it names is gone: start over in our own data folder.
            QFile::remove(ostrasysPath());
            os::writeLines(ostrasysPath(), {pastaDadosPropria()});
            createOwnDataFolder();
            e.CaminhoDados = absoluta(inicio, pastaDadosPropria());
            passOver75([] { os::appendLine(integraPath(), QStringLiteral("NALONE")); });
            makeCurrent(e.CaminhoDados);
        }

        if (!present(os::programFolder(), QStringLiteral("INTEGRA.TXT"))) {
            esperaLeituraDasFontes();   // the first text drawn
            FrmAvisoIntegra aviso;
            if (ui::showModal(aviso) == FrmAvisoIntegra::Cancelado)
                return LoadOutcome::Cancelled;
        }
        if (dadosNaPastaDoPrograma()) {
            e.CaminhoDados = pastaDoPrograma(inicio);
            makeCurrent(e.CaminhoDados);
        }

        if (!present(os::programFolder(), QStringLiteral("QUELVO.INI")))
            passOver75([] {
                os::writeLines(quelvoIniPath(), {QStringLiteral("[NF]"), QStringLiteral("ICMSSobreFreteSeguroDespesas=S")});
            });
        return LoadOutcome::Continue;
    } catch (const data::Error& err) {
        esperaLeituraDasFontes();
        ui::msgBox(err.message(),
                   ui::MsgButtons::Ok | ui::MsgIcon::Critical);
        return LoadOutcome::Failed;
    }
}

QString pastaDadosGravada()
{
    try {
        if (!present(os::systemFolder(), QStringLiteral("OSTRASYS.INI"))
            || !present(os::programFolder(), QStringLiteral("INTEGRA.TXT")))
            return {};
        const QDir inicio = QDir::current();
        return dadosNaPastaDoPrograma() ? pastaDoPrograma(inicio) : pastaDoOstrasys(inicio);
    } catch (const data::Error&) {
        return {};
    }
}

} // namespace app
