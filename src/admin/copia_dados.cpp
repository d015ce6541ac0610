#include "admin/copia_dados.h"

#include "db/schema_check.h"
#include "platform/data/backup.h"
#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace admin {

namespace {

const QStringList kPadroes{QStringLiteral("*.mdb"), QStringLiteral("*.cfg"), QStringLiteral("*.rtf")};

QString nomeLocal(const QString& arquivo)
{
    return QDir::toNativeSeparators(arquivo);
}

// Copies a plain file: into a temporary name beside the target, then
// renamed over it.
void copiaArquivo(const QString& de, const QString& para)
{
    const QString temp = para + QStringLiteral(".parcial");
    QFile::remove(temp);
    if (!QFile::copy(de, temp)) {
        QFile::remove(temp);
        data::raise(data::err::DiskError, QStringLiteral("não foi possível copiar %1").arg(nomeLocal(de)));
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(para).constData()) != 0) {
        QFile::remove(temp);
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(para)));
    }
}

// The name a file of the data folder already has, letters of any case; the
// name given when there is none.
QString nomeNaPasta(const QDir& pasta, const QString& nome)
{
    for (const QString& existente : pasta.entryList(QDir::Files | QDir::Hidden))
        if (existente.compare(nome, Qt::CaseInsensitive) == 0)
            return existente;
    return nome;
}

bool ehBanco(const QString& nome)
{
    return nome.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive);
}

} // namespace

QStringList arquivosDeDados(const QString& pasta)
{
    QStringList nomes;
    // Matched by hand so that "DRAVIK.MDB" and "dravik.mdb" both count.
    for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        for (const QString& padrao : kPadroes)
            if (nome.endsWith(padrao.mid(1), Qt::CaseInsensitive) && nome.size() > padrao.size() - 1) {
                nomes << nome;
                break;
            }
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

void copiaBackup(const QString& caminhoDados, const QString& destino, const PassoCopia& passo)
{
    const QDir origem(caminhoDados);
    const QDir alvo(destino);
    if (!alvo.exists())
        data::raise(data::err::InvalidPath, nomeLocal(destino));
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).canonicalFilePath();
    for (const QString& nome : arquivosDeDados(caminhoDados)) {
        const QString de = origem.filePath(nome);
        const QString para = alvo.filePath(nome);
        if (QFileInfo(de).canonicalFilePath() == banco)
            data::backupDatabase(de, para, passo);
        else
            copiaArquivo(de, para);
        if (passo)
            passo();
    }
}

QString pastaDeRestauracao(const QString& caminhoDados)
{
    return QDir(caminhoDados).filePath(QStringLiteral("restauracao.tmp"));
}

void restauraBackup(const QString& caminhoDados, const QString& origem, const PassoCopia& passo)
{
    const QDir dados(caminhoDados);
    const QString preparo = pastaDeRestauracao(caminhoDados);
    QDir(preparo).removeRecursively();
    if (!QDir().mkpath(preparo))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível criar %1").arg(nomeLocal(preparo)));
    const QDir preparado(preparo);
    const QStringList nomes = arquivosDeDados(origem);
    try {
        for (const QString& nome : nomes) {
            copiaArquivo(QDir(origem).filePath(nome), preparado.filePath(nome));
            if (passo)
                passo();
        }
        for (const QString& nome : nomes) {
            if (!ehBanco(nome))
                continue;
            const QString arquivo = preparado.filePath(nome);
            if (!data::isSoundDatabase(arquivo))
                data::raise(data::Database::isOurDatabase(arquivo) ? data::err::DatabaseDamaged
                                                                   : data::err::UnrecognizedFormat,
                            nome);
        }
    } catch (...) {
        QDir(preparo).removeRecursively();
        throw;
    }
    // Every file is whole and checked: the live ones are replaced now, the
    // database file last.
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).fileName();
    QString novoBanco;
    for (const QString& nome : nomes) {
        if (nome.compare(banco, Qt::CaseInsensitive) == 0) {
            novoBanco = preparado.filePath(nome);
            continue;
        }
        const QString para = dados.filePath(nomeNaPasta(dados, nome));
        if (std::rename(QFile::encodeName(preparado.filePath(nome)).constData(), QFile::encodeName(para).constData()) != 0)
            data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(para)));
        if (passo)
            passo();
    }
    if (!novoBanco.isEmpty())
        data::replaceDatabase(db::databasePath(caminhoDados), novoBanco);
    QDir(preparo).removeRecursively();
}

} // namespace admin
