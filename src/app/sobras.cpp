#include "app/sobras.h"

#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

bool sincroniza(const QString& caminho, int flags)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// The name a file of `pasta` already has, letters of any case; empty when
// there is none.
QString nomeExistente(const QDir& pasta, const QString& nome)
{
    for (const QString& existente : pasta.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (existente.compare(nome, Qt::CaseInsensitive) == 0)
            return existente;
    return {};
}

// A restore killed midway: finished when it was ready and its database file
// is already in place (the database goes first), otherwise undone, which
// changes nothing of the data folder since nothing had been put in place.
// Only a real folder of that name is a restore's: anything else there (a
// link to a folder elsewhere, a file) is removed as it is, never followed.
void concluiRestauracao(const QString& caminhoDados)
{
    const QString preparo = pastaDeRestauracao(caminhoDados);
    if (!os::entryExists(preparo))
        return;
    if (os::isRealFolder(preparo)) {
        const QDir preparado(preparo);
        const QString banco = QFileInfo(db::databasePath(caminhoDados)).fileName();
        const bool pronta = os::entryExists(marcaRestauracaoPronta(caminhoDados));
        if (pronta && nomeExistente(preparado, banco).isEmpty()) {
            const QString marca = QFileInfo(marcaRestauracaoPronta(caminhoDados)).fileName();
            const QDir dados(caminhoDados);
            const auto arquivos = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
            for (const QString& nome : preparado.entryList(arquivos, QDir::Name)) {
                if (nome == marca || nome.endsWith(QStringLiteral(".parcial"), Qt::CaseInsensitive))
                    continue;
                movePara(dados, preparado.filePath(nome));
            }
        }
    }
    os::removeEntry(preparo);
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
    if (!marcaNoDestino.isEmpty() && os::isRealFile(marcaNoDestino)) {
        const QDir pasta(destino);
        for (const QString& nome : pasta.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (ehCopiaParcial(nome) && !QFile::remove(pasta.filePath(nome)))
                return;   // the marks stay for the next start
        QFile::remove(marcaNoDestino);
    }
    QFile::remove(marca);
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

void gravaMarca(const QString& arquivo, const QByteArray& conteudo)
{
    // Always a new file: a link of that name goes as a link, and what it
    // pointed to is never opened.
    QFile f;
    const bool ok = os::openNewFile(f, arquivo) && f.write(conteudo) == conteudo.size() && f.flush()
                    && ::fsync(f.handle()) == 0;
    f.close();
    if (!ok || f.error() != QFileDevice::NoError || !sincroniza(QFileInfo(arquivo).absolutePath(), O_RDONLY | O_DIRECTORY))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(arquivo)));
}

bool ehCopiaParcial(const QString& nome)
{
    QString base = nome;
    if (base.endsWith(QStringLiteral("-journal"), Qt::CaseInsensitive))
        base.chop(8);
    if (!base.endsWith(QStringLiteral(".parcial"), Qt::CaseInsensitive))
        return false;
    base.chop(8);
    for (const char* tipo : {".mdb", ".cfg", ".rtf"})
        if (base.size() > 4 && base.endsWith(QLatin1String(tipo), Qt::CaseInsensitive))
            return true;
    return false;
}

void movePara(const QDir& pasta, const QString& arquivo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    const QString existente = nomeExistente(pasta, nome);
    const QString para = pasta.filePath(existente.isEmpty() ? nome : existente);
    if (std::rename(QFile::encodeName(arquivo).constData(), QFile::encodeName(para).constData()) != 0)
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1: %2")
                                              .arg(QDir::toNativeSeparators(para), QString::fromLocal8Bit(std::strerror(errno))));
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
        const QDir dados(caminhoDados);
        for (const QString& nome : {QFileInfo(copia).fileName(), QFileInfo(copia).fileName() + QStringLiteral("-journal")})
            if (const QString achado = nomeExistente(dados, nome); !achado.isEmpty())
                QFile::remove(dados.filePath(achado));
        removeCopiasParciais(caminhoDados);
        sozinho.close();
    } catch (const data::Error&) {
        // In use elsewhere, or not settled now: a later start tries again.
    }
}

} // namespace app
