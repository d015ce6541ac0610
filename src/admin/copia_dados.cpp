#include "admin/copia_dados.h"

#include "app/sobras.h"
#include "db/catalogue.h"
#include "db/schema_check.h"
#include "platform/data/file/backup.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace admin {

namespace {

const QStringList kPadroes{QStringLiteral("*.mdb"), QStringLiteral("*.cfg"), QStringLiteral("*.rtf")};

QString nomeLocal(const QString& arquivo)
{
    return QDir::toNativeSeparators(arquivo);
}

// Writes a copy of the plain file `de` into `temp`, every write, the sync
// and the close checked; false when any of them fails.
bool gravaCopia(const QString& de, const QString& temp)
{
    QFile origem(de);
    QFile copia;
    if (!origem.open(QIODevice::ReadOnly) || !os::openNewFile(copia, temp))
        return false;
    qint64 copiados = 0;
    while (!origem.atEnd()) {
        const QByteArray bloco = origem.read(1 << 16);
        if (bloco.isEmpty() && origem.error() != QFileDevice::NoError)
            return false;
        if (copia.write(bloco) != bloco.size())
            return false;
        copiados += bloco.size();
    }
    if (origem.error() != QFileDevice::NoError || copiados != origem.size() || !copia.flush()
        || ::fsync(copia.handle()) != 0)
        return false;
    copia.close();
    return copia.error() == QFileDevice::NoError;
}

// Syncs the folder `pasta`, so that the renames and removals in it are on
// the disk; false when it cannot.
bool sincronizaPasta(const QString& pasta)
{
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Copies a plain file into `temp`, removed again when the copy fails.
void gravaArquivo(const QString& de, const QString& temp)
{
    QFile::remove(temp);
    if (!gravaCopia(de, temp)) {
        QFile::remove(temp);
        data::raise(data::err::DiskError, QStringLiteral("não foi possível copiar %1").arg(nomeLocal(de)));
    }
}

// Renames `de` over `para` in one step; 3043 when the rename fails.
void renomeia(const QString& de, const QString& para)
{
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0)
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(para)));
}

// Copies a plain file: into a temporary name beside the target, then
// renamed over it.
void copiaArquivo(const QString& de, const QString& para)
{
    const QString temp = para + QStringLiteral(".parcial");
    gravaArquivo(de, temp);
    try {
        renomeia(temp, para);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A folder inside the data folder is used only when no link leads to it
// there: the data folder is shared, and a link in it, made by any program
// that writes there, may lead anywhere. Folders elsewhere are the user's own
// choice, links or not. 3044 with a plain message.
void recusaLinkNaPastaDeDados(const QString& caminhoDados, const QString& pasta)
{
    const QString escolhida = QDir::cleanPath(QDir(pasta).absolutePath());
    for (const QString& dados : {QDir::cleanPath(QDir(caminhoDados).absolutePath()),
                                 QFileInfo(caminhoDados).canonicalFilePath()}) {
        if (dados.isEmpty() || !escolhida.startsWith(dados + QLatin1Char('/')))
            continue;
        QString caminho = dados;
        for (const QString& parte : escolhida.mid(dados.size() + 1).split(QLatin1Char('/'))) {
            caminho += QLatin1Char('/') + parte;
            if (os::isLink(caminho))
                throw data::Error(data::err::InvalidPath,
                                  QStringLiteral("O diretório %1 fica dentro da pasta de dados e é um link para outro "
                                                 "lugar: por segurança, o sistema não copia arquivos através dele. "
                                                 "Escolha o diretório para onde ele aponta, ou outro.")
                                      .arg(nomeLocal(caminho)));
        }
    }
}

// The name under which `nome` goes into `pasta`: that of a file already
// there (letters of any case), or its own.
QString nomeNaPasta(const QDir& pasta, const QString& nome)
{
    for (const QString& existente : pasta.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (mesmoNome(existente, nome))
            return existente;
    return nome;
}

} // namespace

QStringList arquivosDeDados(const QString& pasta)
{
    const QString copiaDaManutencao = QFileInfo(db::compactionCopyPath(pasta)).fileName();
    QStringList nomes;
    // Matched by hand so that "DRAVIK.MDB" and "dravik.mdb" both count.
    for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        if (mesmoNome(nome, copiaDaManutencao))
            continue;
        for (const QString& padrao : kPadroes)
            if (nome.endsWith(padrao.mid(1), Qt::CaseInsensitive) && nome.size() > padrao.size() - 1) {
                nomes << nome;
                break;
            }
    }
    return nomes;
}

QStringList tabelasDaLoja()
{
    QStringList nomes;
    for (const data::TableDef& t : db::tables())
        nomes << t.name;
    return nomes;
}

bool mesmaPasta(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QString marcaBackupIncompleto(const QString& pasta)
{
    return QDir(pasta).filePath(QStringLiteral("backup.incompleto"));
}

void copiaBackup(const QString& caminhoDados, const QString& destino, const PassoCopia& passo)
{
    const QDir origem(caminhoDados);
    const QDir alvo(destino);
    if (!alvo.exists())
        data::raise(data::err::InvalidPath, nomeLocal(destino));
    recusaLinkNaPastaDeDados(caminhoDados, destino);
    // While the copies run, the data folder tells where their partial files
    // are, for a start after a kill.
    const QString marca = app::marcaBackupEmCurso(caminhoDados);
    app::gravaMarca(marca, alvo.absolutePath().toUtf8());
    // The destination vouches for the data folder's mark, which any program
    // writing to the data folder could have made.
    const QString marcaNoDestino = app::marcaBackupNoDestino(alvo.absolutePath());
    try {
        app::gravaMarca(marcaNoDestino, {});
    } catch (...) {
        QFile::remove(marca);
        throw;
    }
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).canonicalFilePath();
    const QStringList tabelas = tabelasDaLoja();
    const QStringList nomes = arquivosDeDados(caminhoDados);
    QStringList copias;   // the partial copies written so far
    const QString incompleto = marcaBackupIncompleto(destino);
    try {
        // Every file is first copied whole beside its older copy; until all
        // are, the older backup stays as it was.
        for (const QString& nome : nomes) {
            const QString de = origem.filePath(nome);
            const QString para = alvo.filePath(nome);
            copias << data::partialCopyPath(para);
            if (QFileInfo(de).canonicalFilePath() == banco)
                data::stageDatabaseCopy(de, para, passo, tabelas);
            else
                gravaArquivo(de, copias.last());
            if (passo)
                passo();
        }
        // Then the copies replace the older ones, one rename each. Until
        // the last, the folder holds neither backup whole: its mark says so,
        // and a restore refuses it.
        app::gravaMarca(incompleto, {});
        if (passo)
            passo();
        for (int k = 0; k < nomes.size(); ++k) {
            renomeia(copias[k], alvo.filePath(nomes[k]));
            if (passo)
                passo();
        }
        // The renames reach the disk before the mark goes.
        if (!sincronizaPasta(destino) || !QFile::remove(incompleto) || !sincronizaPasta(destino))
            data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(destino)));
    } catch (...) {
        for (const QString& copia : copias)   // a failed copy removes its own partial files
            QFile::remove(copia);
        QFile::remove(marcaNoDestino);
        QFile::remove(marca);
        throw;
    }
    QFile::remove(marcaNoDestino);
    QFile::remove(marca);
}

QString pastaDeRestauracao(const QString& caminhoDados)
{
    return app::pastaDeRestauracao(caminhoDados);
}

bool ehPastaDeRestauracao(const QString& caminhoDados, const QString& pasta)
{
    const QString preparo = QFileInfo(pastaDeRestauracao(caminhoDados)).canonicalFilePath();
    const QString escolhida = QFileInfo(pasta).canonicalFilePath();
    return !preparo.isEmpty() && !escolhida.isEmpty()
           && (escolhida == preparo || escolhida.startsWith(preparo + QLatin1Char('/')));
}

void restauraBackup(const QString& caminhoDados, const QString& origem, const PassoCopia& passo)
{
    if (ehPastaDeRestauracao(caminhoDados, origem))
        data::raise(data::err::InvalidPath, nomeLocal(origem));
    recusaLinkNaPastaDeDados(caminhoDados, origem);
    if (QFileInfo::exists(marcaBackupIncompleto(origem)))
        throw data::Error(data::err::InvalidPath,
                          QStringLiteral("O Backup do diretório %1 não foi concluído: seus arquivos misturam duas cópias "
                                         "e não podem ser restaurados. Faça um novo Backup nesse diretório.")
                              .arg(nomeLocal(origem)));
    const QDir dados(caminhoDados);
    const QString preparo = pastaDeRestauracao(caminhoDados);
    // A new folder of our own: whatever held its name goes as it is (a link
    // as a link, never what it points to).
    if (!os::removeEntry(preparo) || !QDir().mkdir(preparo))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível criar %1").arg(nomeLocal(preparo)));
    const QDir preparado(preparo);
    const QStringList nomes = arquivosDeDados(origem);
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).fileName();
    const QStringList tabelas = tabelasDaLoja();
    QString novoBanco;
    // The database is put in place first; the other files follow it, each
    // file of the data folder that one replaces kept in the staging folder
    // (a second name of it, which the next start never moves in) until all
    // are in place. A failure puts back those already moved, and then the
    // swap of the database puts its previous file back too.
    const auto moveOutros = [&] {
        std::vector<std::pair<QString, QString>> movidos;   // the file in place, its previous file kept ("": none)
        try {
            for (const QString& nome : nomes) {
                if (mesmoNome(nome, banco))
                    continue;
                const QString para = dados.filePath(nomeNaPasta(dados, nome));
                const QString guardado = data::partialCopyPath(preparado.filePath(nome));
                const bool existia = QFileInfo::exists(para);
                if (existia && ::link(QFile::encodeName(para).constData(), QFile::encodeName(guardado).constData()) != 0)
                    data::raise(data::err::DiskError, QStringLiteral("não foi possível guardar %1").arg(nomeLocal(para)));
                movidos.emplace_back(para, existia ? guardado : QString());
                renomeia(preparado.filePath(nome), para);
                if (passo)
                    passo();
            }
        } catch (...) {
            for (auto m = movidos.rbegin(); m != movidos.rend(); ++m)
                if (m->second.isEmpty())
                    QFile::remove(m->first);
                else
                    std::rename(QFile::encodeName(m->second).constData(), QFile::encodeName(m->first).constData());
            sincronizaPasta(caminhoDados);
            throw;
        }
    };
    try {
        for (const QString& nome : nomes) {
            copiaArquivo(QDir(origem).filePath(nome), preparado.filePath(nome));
            if (mesmoNome(nome, banco))
                novoBanco = preparado.filePath(nome);
            if (passo)
                passo();
        }
        // Once every file is whole and the database checked (by the swap
        // itself, which reads it whole before it takes it), a killed restore
        // is finished from here by the next start.
        const auto pronta = [&] { app::gravaMarca(app::marcaRestauracaoPronta(caminhoDados), {}); };
        if (novoBanco.isEmpty()) {
            pronta();
            moveOutros();
        } else {
            data::replaceDatabase(db::databasePath(caminhoDados), novoBanco, tabelas, pronta, moveOutros);
        }
    } catch (...) {
        // A failure that left the database file in place (its previous file
        // could not be put back) is finished by the next start; any other
        // left the data folder as it was.
        if (novoBanco.isEmpty() || QFileInfo::exists(novoBanco) || !QFileInfo::exists(data::partialCopyPath(novoBanco)))
            os::removeEntry(preparo);
        throw;
    }
    os::removeEntry(preparo);
}

} // namespace admin
