#include "app/sobras.h"

#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/file/backup.h"
#include "platform/os/entries.h"
#include "platform/os/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace app {

namespace {

// A restore killed midway: finished when it was ready and its database file
// is already in place (the database goes first), otherwise undone, which
// changes nothing of the data folder since nothing had been put in place.
// Only a real folder of that name is a restore's: anything else there (a
// link to a folder elsewhere, a file) is removed as it is, never followed.
void concluiRestauracao(const QString& caminhoDados)
{
    const os::HeldFolder dados = os::HeldFolder::held(caminhoDados);
    const QString nomePreparo = QFileInfo(pastaDeRestauracao(caminhoDados)).fileName();
    if (dados.kind(nomePreparo) == os::HeldFolder::Kind::Nothing)
        return;
    // The staging folder is used through its own descriptor: swapped for a
    // link meanwhile, it is never entered.
    if (const os::HeldFolder preparado = dados.folder(nomePreparo); preparado.isOpen()) {
        const QString banco = QFileInfo(db::databasePath(caminhoDados)).fileName();
        const QString marca = QFileInfo(marcaRestauracaoPronta(caminhoDados)).fileName();
        const bool pronta = preparado.kind(marca) != os::HeldFolder::Kind::Nothing;
        if (pronta && !preparado.isFile(preparado.fileNoCase(banco))) {
            QStringList nomes = preparado.files();
            nomes.sort();
            for (const QString& nome : nomes) {
                if (nome == marca || nome.endsWith(data::kPartialSuffix, Qt::CaseInsensitive))
                    continue;
                movePara(preparado, nome, dados);
            }
        }
    }
    dados.remove(nomePreparo);
}

// A backup killed midway. The mark in the data folder names its
// destination, but the data folder is shared and any program may have
// written it: the partial copies there are removed only when that folder
// holds the backup's own mark too, a file it made there when it began.
// Any other folder the mark names is left as it is.
void removeCopiasParciais(const QString& caminhoDados)
{
    const QString marca = marcaBackupEmCurso(caminhoDados);
    QString destino;
    if (os::isRealFile(marca)) {
        QFile f(marca);
        if (f.open(QIODevice::ReadOnly))
            destino = QString::fromUtf8(f.readAll());
    }
    const QString marcaNoDestino = destino.isEmpty() ? QString() : marcaBackupNoDestino(destino);
    const os::HeldFolder pasta = destino.isEmpty() ? os::HeldFolder() : os::HeldFolder::open(destino);
    const QString nomeMarca = QFileInfo(marcaNoDestino).fileName();
    if (pasta.isFile(nomeMarca)) {
        for (const QString& nome : pasta.files())
            if (ehCopiaParcial(nome) && !pasta.remove(nome))
                return;   // the marks stay for the next start
        pasta.remove(nomeMarca);
    }
    os::HeldFolder::held(caminhoDados).remove(QFileInfo(marca).fileName());
}

} // namespace

bool haSobras(const QString& caminhoDados)
{
    if (os::entryExists(pastaDeRestauracao(caminhoDados)) || os::entryExists(marcaBackupEmCurso(caminhoDados)))
        return true;
    const QString copia = QFileInfo(db::compactionCopyPath(caminhoDados)).fileName();
    const QString diario = copia + QStringLiteral("-journal");
    for (const QString& nome : QDir(caminhoDados).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (nome.compare(copia, Qt::CaseInsensitive) == 0 || nome.compare(diario, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString pastaDeRestauracao(const QString& caminhoDados)
{
    return QDir(caminhoDados).filePath(QStringLiteral("restauracao.tmp"));
}

QString marcaRestauracaoPronta(const QString& caminhoDados)
{
    return QDir(pastaDeRestauracao(caminhoDados)).filePath(QStringLiteral("restauracao.pronta"));
}

QString marcaBackupEmCurso(const QString& caminhoDados)
{
    return QDir(caminhoDados).filePath(QStringLiteral("backup.em-curso"));
}

QString marcaBackupNoDestino(const QString& destino)
{
    return QDir(destino).filePath(QStringLiteral("backup.em-curso"));
}

void gravaMarca(const os::HeldFolder& pasta, const QString& nome, const QByteArray& conteudo)
{
    QFile f;
    const bool ok = pasta.openNew(f, nome) && f.write(conteudo) == conteudo.size() && f.flush()
                    && ::fsync(f.handle()) == 0;
    f.close();
    if (!ok || f.error() != QFileDevice::NoError || !pasta.sync())
        data::raise(data::err::DiskError,
                    QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(pasta.filePath(nome))));
}

bool ehCopiaParcial(const QString& nome)
{
    QString base = nome;
    if (base.endsWith(QStringLiteral("-journal"), Qt::CaseInsensitive))
        base.chop(8);
    if (!base.endsWith(data::kPartialSuffix, Qt::CaseInsensitive))
        return false;
    base.chop(8);
    for (const char* tipo : {".mdb", ".cfg", ".rtf"})
        if (base.size() > 4 && base.endsWith(QLatin1String(tipo), Qt::CaseInsensitive))
            return true;
    return false;
}

void movePara(const os::HeldFolder& de, const QString& nome, const os::HeldFolder& para)
{
    const QString alvo = para.fileNoCase(nome);
    if (!de.rename(nome, para, alvo))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1: o arquivo %2")
                                              .arg(QDir::toNativeSeparators(para.filePath(alvo)),
                                                   os::systemCause(errno)));
}

data::Database abreSemEsperar(const QString& banco, data::OpenMode modo)
{
    const std::chrono::milliseconds paciencia = data::lockPatience();
    data::setLockPatience(std::chrono::milliseconds(0));
    try {
        data::Database db = data::Database::open(banco, modo);
        data::setLockPatience(paciencia);
        db.setBusyTimeout(int(paciencia.count()));
        return db;
    } catch (...) {
        data::setLockPatience(paciencia);
        throw;
    }
}

void limpaSobras(const QString& caminhoDados)
{
    const QString banco = db::databasePath(caminhoDados);
    if (!QFileInfo(banco).isFile())
        return;
    // Most starts find nothing left over: the file is taken alone only when
    // something is there to settle. What appears after this look belongs to
    // a run under way elsewhere, which the start leaves alone in any case.
    if (!haSobras(caminhoDados))
        return;
    try {
        // Held alone, nobody else's run can be under way. A file in use
        // elsewhere is not waited for: the start goes on at once.
        data::Database sozinho = abreSemEsperar(banco, data::OpenMode::Exclusive);
        concluiRestauracao(caminhoDados);
        const QString copia = db::compactionCopyPath(caminhoDados);
        const os::HeldFolder dados = os::HeldFolder::held(caminhoDados);
        for (const QString& nome : {QFileInfo(copia).fileName(), QFileInfo(copia).fileName() + QStringLiteral("-journal")})
            dados.remove(dados.fileNoCase(nome));
        removeCopiasParciais(caminhoDados);
        sozinho.close();
    } catch (const data::Error&) {
        // In use elsewhere, or not settled now: a later start tries again.
    }
}

} // namespace app
