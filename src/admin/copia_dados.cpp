#include "admin/copia_dados.h"

#include "app/sobras.h"
#include "db/catalogue.h"
#include "db/schema_check.h"
#include "platform/data/file/backup.h"
#include "platform/data/file/file_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"
#include "platform/os/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace admin {

namespace {

const QStringList kPadroes{QStringLiteral("*.mdb"), QStringLiteral("*.cfg"), QStringLiteral("*.rtf")};

QString nomeLocal(const QString& arquivo)
{
    return QDir::toNativeSeparators(arquivo);
}

// What is said of a file that has another name besides its own.
QString outroNome(const QString& arquivo)
{
    return QStringLiteral("o arquivo %1 tem outro nome além deste (um link fixo, que pode levar ao arquivo de outro "
                          "usuário): por segurança, o sistema não o copia")
        .arg(nomeLocal(arquivo));
}

// Copies the plain file `nome` of `de` into `para` under `nome` +
// ".parcial", which a failure removes again; 3043 naming `pastaDita`, the
// folder the user knows the copy goes to, and saying when its disk is full.
// A file that has another name besides `nome` (a hard link, which may lead
// to another user's file) is never copied: false when `deixaDeFora`, else
// 3043 naming it.
bool gravaArquivo(const os::HeldFolder& de, const QString& nome, const os::HeldFolder& para, const QString& pastaDita,
                  bool deixaDeFora = false)
{
    if (!de.isFile(nome))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível ler %1").arg(nomeLocal(de.filePath(nome))));
    if (!de.copyFile(nome, para, nome + data::kPartialSuffix)) {
        const int erro = errno;
        if (erro == EMLINK && deixaDeFora)
            return false;
        if (erro == EMLINK)
            data::raise(data::err::DiskError, outroNome(de.filePath(nome)));
        data::raise(data::err::DiskError,
                    erro == ENOSPC || erro == EDQUOT || erro == EFBIG
                        ? QStringLiteral("não há espaço no disco da pasta %1 para copiar %2")
                              .arg(nomeLocal(pastaDita), nome)
                        : QStringLiteral("não foi possível copiar %1 para a pasta %2").arg(nome, nomeLocal(pastaDita)));
    }
    return true;
}

// Renames `de` of `pasta` over `para` there in one step; 3043 when it fails.
void renomeia(const os::HeldFolder& pasta, const QString& de, const os::HeldFolder& destino, const QString& para)
{
    if (!pasta.rename(de, destino, para))
        data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(destino.filePath(para))));
}

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The folder `pasta`, held open. A folder inside the data folder is
// reached from the held data folder, one folder at a time, and used only
// when no link leads to it there: the data folder is shared, and a link in
// it, made by any program that writes there, may lead anywhere. Folders
// elsewhere are the user's own choice, links or not. 3044 with a plain
// message for a link, 3044 for a folder that cannot be opened.
os::HeldFolder abrePasta(const QString& caminhoDados, const QString& pasta)
{
    if (!os::HeldFolder::held(caminhoDados).isOpen())
        data::raise(data::err::InvalidPath, nomeLocal(caminhoDados));
    const os::HeldFolder aberta = os::HeldFolder::forOpening(pasta);
    if (!aberta.isOpen() && errno == ELOOP)
        throw data::Error(data::err::InvalidPath,
                          QStringLiteral("O diretório %1 fica dentro da pasta de dados e é um link para outro "
                                         "lugar: por segurança, o sistema não copia arquivos através dele. "
                                         "Escolha o diretório para onde ele aponta, ou outro.")
                              .arg(nomeLocal(QDir::cleanPath(pasta))));
    if (!aberta.isOpen())
        data::raise(data::err::InvalidPath, nomeLocal(pasta));
    return aberta;
}

// The plain data files of the held folder `pasta`, as arquivosDeDados().
QStringList arquivosDaPasta(const os::HeldFolder& pasta, const QString& copiaDaManutencao)
{
    QStringList nomes;
    // Matched by hand so that "DRAVIK.MDB" and "dravik.mdb" both count.
    // The files a repair or the start kept in the backup folder as they
    // were (damaged, or not the shop's) are no part of any copy.
    static const QRegularExpression guardados(QStringLiteral("^DRAVIK-(danificado|estranho)-"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& nome : pasta.files()) {
        if (mesmoNome(nome, copiaDaManutencao) || guardados.match(nome).hasMatch())
            continue;
        for (const QString& padrao : kPadroes)
            if (nome.endsWith(padrao.mid(1), Qt::CaseInsensitive) && nome.size() > padrao.size() - 1) {
                nomes << nome;
                break;
            }
    }
    std::sort(nomes.begin(), nomes.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nomes;
}

// The restore's staging folder, made anew inside the data folder: whatever
// held its name goes as it is (a link as a link, never what it points to).
os::HeldFolder criaPreparo(const os::HeldFolder& dados, const QString& caminhoDados)
{
    const QString nome = QFileInfo(pastaDeRestauracao(caminhoDados)).fileName();
    os::HeldFolder preparado = dados.makeFolder(nome);
    if (!preparado.isOpen())
        data::raise(data::err::DiskError,
                    QStringLiteral("não foi possível criar %1").arg(nomeLocal(pastaDeRestauracao(caminhoDados))));
    return preparado;
}

} // namespace

QStringList arquivosDeDados(const QString& pasta)
{
    return arquivosDaPasta(os::HeldFolder::open(pasta), QFileInfo(db::compactionCopyPath(pasta)).fileName());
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
    // The folders themselves, by device and inode: one folder reached by two
    // paths (a link, a second mount of it) is one folder.
    const os::HeldFolder pa = os::HeldFolder::open(a);
    const os::HeldFolder pb = os::HeldFolder::open(b);
    if (pa.isOpen() && pb.isOpen())
        return pa.isSameFolder(pb);
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QString marcaBackupIncompleto(const QString& pasta)
{
    return QDir(pasta).filePath(QStringLiteral("backup.incompleto"));
}

QStringList copiaBackup(const QString& caminhoDados, const QString& destino, const PassoCopia& passo)
{
    if (!QDir(destino).exists())
        data::raise(data::err::InvalidPath, nomeLocal(destino));
    const os::HeldFolder alvo = abrePasta(caminhoDados, destino);
    const os::HeldFolder dados = os::HeldFolder::held(caminhoDados);
    if (!dados.isOpen())
        data::raise(data::err::InvalidPath, nomeLocal(caminhoDados));
    // While the copies run, the data folder tells where their partial files
    // are, for a start after a kill; the destination vouches for that mark,
    // which any program writing to the data folder could have made.
    const QString marca = QFileInfo(app::marcaBackupEmCurso(caminhoDados)).fileName();
    const QString marcaNoDestino = QFileInfo(app::marcaBackupNoDestino(alvo.path())).fileName();
    const QString incompleto = QFileInfo(marcaBackupIncompleto(destino)).fileName();
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).canonicalFilePath();
    const QStringList tabelas = tabelasDaLoja();
    QStringList nomes = arquivosDaPasta(dados, QFileInfo(db::compactionCopyPath(caminhoDados)).fileName());
    QStringList copias;   // the partial copies written so far
    QStringList deFora;   // the files left out, each with another name
    try {
        app::gravaMarca(dados, marca, alvo.path().toUtf8());
        app::gravaMarca(alvo, marcaNoDestino, {});
        // Every file is first copied whole beside its older copy; until all
        // are, the older backup stays as it was.
        // A file with a second name is left out, named, and the others are
        // copied: a link planted by any user of the share never stops the
        // backup of the shop.
        for (auto nome = nomes.begin(); nome != nomes.end();) {
            copias << *nome + data::kPartialSuffix;
            if (dados.filePath(*nome) == banco) {
                data::stageDatabaseCopy(banco, alvo, *nome, passo, tabelas);
            } else if (!gravaArquivo(dados, *nome, alvo, destino, true)) {
                copias.removeLast();
                deFora << nomeLocal(dados.filePath(*nome));
                nome = nomes.erase(nome);
                continue;
            }
            ++nome;
            if (passo)
                passo();
        }
        // Then the copies replace the older ones, one rename each. Until
        // the last, the folder holds neither backup whole: its mark says so,
        // and a restore refuses it.
        app::gravaMarca(alvo, incompleto, {});
        if (passo)
            passo();
        for (int k = 0; k < nomes.size(); ++k) {
            renomeia(alvo, copias[k], alvo, nomes[k]);
            if (passo)
                passo();
        }
        // The renames reach the disk before the mark goes.
        if (!alvo.sync() || !alvo.remove(incompleto) || !alvo.sync())
            data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(destino)));
    } catch (...) {
        for (const QString& copia : copias)   // a failed copy removes its own partial files
            alvo.remove(copia);
        alvo.remove(marcaNoDestino);
        dados.remove(marca);
        throw;
    }
    alvo.remove(marcaNoDestino);
    dados.remove(marca);
    return deFora;
}

QString arquivosDeixadosDeFora(const QStringList& arquivos)
{
    if (arquivos.isEmpty())
        return {};
    return QStringLiteral("Não foram copiados, por terem outro nome além do seu (um link fixo, que pode levar ao "
                          "arquivo de outro usuário): %1. Verifique esses arquivos na pasta de dados.")
        .arg(arquivos.join(QStringLiteral(", ")));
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
    const os::HeldFolder fonte = abrePasta(caminhoDados, origem);
    if (fonte.kind(QFileInfo(marcaBackupIncompleto(origem)).fileName()) != os::HeldFolder::Kind::Nothing)
        throw data::Error(data::err::InvalidPath,
                          QStringLiteral("O Backup do diretório %1 não foi concluído: seus arquivos misturam duas cópias "
                                         "e não podem ser restaurados. Faça um novo Backup nesse diretório.")
                              .arg(nomeLocal(origem)));
    const os::HeldFolder dados = os::HeldFolder::held(caminhoDados);
    if (!dados.isOpen())
        data::raise(data::err::InvalidPath, nomeLocal(caminhoDados));
    const QString nomePreparo = QFileInfo(pastaDeRestauracao(caminhoDados)).fileName();
    // A new folder of our own, used through its own descriptor from here on.
    const os::HeldFolder preparado = criaPreparo(dados, caminhoDados);
    const QStringList nomes = arquivosDaPasta(fonte, QFileInfo(db::compactionCopyPath(origem)).fileName());
    const QString banco = QFileInfo(db::databasePath(caminhoDados)).fileName();
    const QStringList tabelas = tabelasDaLoja();
    QString novoBanco;       // the database's name in the staging folder, once copied there
    QString bancoDoBackup;   // the backup's database file, checked again when its copy is refused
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
                const QString para = dados.fileNoCase(nome);
                const QString guardado = nome + data::kPartialSuffix;
                const bool existia = dados.isFile(para);
                if (existia && !dados.link(para, preparado, guardado))
                    data::raise(data::err::DiskError, QStringLiteral("não foi possível guardar %1").arg(nomeLocal(dados.filePath(para))));
                movidos.emplace_back(para, existia ? guardado : QString());
                renomeia(preparado, nome, dados, para);
                if (passo)
                    passo();
            }
        } catch (...) {
            for (auto m = movidos.rbegin(); m != movidos.rend(); ++m)
                if (m->second.isEmpty())
                    dados.remove(m->first);
                else
                    preparado.rename(m->second, dados, m->first);
            dados.sync();
            throw;
        }
    };
    try {
        for (const QString& nome : nomes) {
            gravaArquivo(fonte, nome, preparado, caminhoDados);
            renomeia(preparado, nome + data::kPartialSuffix, preparado, nome);
            if (mesmoNome(nome, banco)) {
                novoBanco = nome;
                bancoDoBackup = fonte.filePath(nome);
            }
            if (passo)
                passo();
        }
        // Once every file is whole and the database checked (by the swap
        // itself, which reads it whole before it takes it), a killed restore
        // is finished from here by the next start.
        // The swap takes the database through the staging folder held since
        // it was made, whatever its name leads to by then; that name must
        // still lead to it for the mark to say where the next start finds
        // the restore.
        bool conferida = false;   // the staged database passed its check
        const auto pronta = [&] {
            conferida = true;
            if (!dados.folder(nomePreparo).isSameFolder(preparado))
                data::raise(data::err::DiskError, QStringLiteral("a pasta %1 foi trocada durante a restauração")
                                                      .arg(nomeLocal(preparado.path())));
            app::gravaMarca(preparado, QFileInfo(app::marcaRestauracaoPronta(caminhoDados)).fileName(), {});
        };
        if (novoBanco.isEmpty()) {
            pronta();
            moveOutros();
        } else if (dados.kind(dados.fileNoCase(banco)) == os::HeldFolder::Kind::Nothing) {
            // No database in the data folder (the start set aside a file
            // that was not the shop's): the copy, checked, takes its name,
            // never over a file made there meanwhile.
            if (const data::FileCheck c = data::checkDatabaseFile(preparado.filePath(novoBanco), tabelas); !c.sound())
                data::raise(c.number, c.detail);
            pronta();
            if (!preparado.link(novoBanco, dados, banco) || !dados.sync())
                data::raise(data::err::DiskError, QStringLiteral("não foi possível gravar %1").arg(nomeLocal(dados.filePath(banco))));
            preparado.remove(novoBanco);
            moveOutros();
        } else {
            try {
                data::replaceDatabase(db::databasePath(caminhoDados), preparado, novoBanco, tabelas, pronta, moveOutros);
            } catch (const data::Error& e) {
                // The staged copy refused: the backup's own file is to
                // blame only when it fails the same check; else the copy
                // was changed after it was made, and the message names it.
                if (conferida)
                    throw;
                if (const data::FileCheck c = data::checkDatabaseFile(bancoDoBackup, tabelas); !c.sound())
                    data::raise(c.number, c.detail);
                throw data::Error(e.number(),
                                  QStringLiteral("A cópia %1, feita do Backup %2 para a restauração, foi alterada "
                                                 "depois de copiada (o Backup continua bom): %3")
                                      .arg(nomeLocal(preparado.filePath(novoBanco)), nomeLocal(bancoDoBackup),
                                           e.description()));
            }
        }
    } catch (...) {
        // A failure that left the database file in place (its previous file
        // could not be put back) is finished by the next start; any other
        // left the data folder as it was.
        if (novoBanco.isEmpty() || preparado.isFile(novoBanco) || !preparado.isFile(novoBanco + data::kPartialSuffix))
            dados.remove(nomePreparo);
        throw;
    }
    dados.remove(nomePreparo);
}

void restauraNaPartida(const QString& caminhoDados, const QString& origem)
{
    // A file the start set aside left no database to hold.
    std::optional<data::Database> sozinho;
    const os::HeldFolder dados = os::HeldFolder::held(caminhoDados);
    if (dados.kind(dados.fileNoCase(QFileInfo(db::databasePath(caminhoDados)).fileName())) != os::HeldFolder::Kind::Nothing)
        sozinho.emplace(data::Database::open(db::databasePath(caminhoDados), data::OpenMode::Exclusive));
    restauraBackup(caminhoDados, origem);
}

} // namespace admin
