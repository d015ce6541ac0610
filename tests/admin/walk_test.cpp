// Every name the program makes, writes, copies, renames or removes in the
// data folder, taken from the held folder's own list, made in turn a link to
// nothing, to a file elsewhere and to a folder elsewhere, while the work
// that uses those names runs: the program's start as it runs at launch, on a
// data folder without a database (which it makes and compacts) and on the
// shop's (its leftovers settled, its schedules written), compaction and
// repair, the schedules, a backup into the data folder's "backup" and elsewhere, a
// restore, a document and a receipt to PDF, the two tax files. Each does its work or refuses saying why; what the links point
// to keeps every byte, and the database file stays a plain file.

#include "admin_fixture.h"

#include "admin/copia_dados.h"
#include "app/startup.h"
#include "app/data_folder.h"
#include "db/schema_check.h"
#include "fiscal/arquivo_fiscal.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "fiscal/loja_fiscal.h"
#include "platform/data/error.h"
#include "platform/data/file/file_check.h"
#include "platform/data/file/file_ops.h"
#include "platform/os/entries.h"
#include "platform/os/held_folder.h"
#include "platform/print/printer.h"
#include "support/engine_reach.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QRegularExpression>
#include <QHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <thread>
#include <sys/inotify.h>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testing_support::makeLink;
using testing_support::OutsideFolder;

namespace {

// The main window as the start sees it: the clerk signs in and has every
// right, and each window the start shows is closed at once.
struct JanelaDaPartida : app::JanelaInicial {
    QString texto;
    QStringList mensagens;
    bool pronta = false;   // the start reached the sale

    void mostraPainelInicial() override {}
    QString textoCarregando() const override { return texto; }
    void setTextoCarregando(const QString& t) override { texto = t; }
    void setOcupado(bool) override {}
    void bipe() override {}
    void pausa(int) override {}
    bool TelaLogin() override { return true; }
    void IniciaDatas() override {}
    void Carrega_Config() override {}
    void mostraDica() override {}
    void AbreLinhaProdutos() override {}
    void mostraOutrosTitulos() override {}
    void desligaTimer() override {}
    bool temPermissaoSistema() override { return true; }
    void preparaVenda() override { pronta = true; }
    void restauraBackup(const QString& origem) override { admin::restauraNaPartida(app::estado().CaminhoDados, origem); }
    void encerra() override {}
    void mensagem(const QString& t, bool) override { mensagens << t; }
};

// Every name made or renamed into the data folder and its folders while it
// watches, as a path below the folder: another thread follows the folder
// and each folder made in it. A folder's first names may pass unseen before
// it is followed; no name is ever reported that was not made.
class Vigia {
public:
    explicit Vigia(const QString& pasta) : pasta_(pasta)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || ::pipe(para_) != 0)
            return;
        segue(QString());
        QDirIterator it(pasta, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            segue(QDir(pasta).relativeFilePath(it.next()));
        linha_ = std::thread([this] { roda(); });
    }
    ~Vigia()
    {
        para();
        for (int fd : {fd_, para_[0], para_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    bool vigiando() const { return linha_.joinable(); }
    // Stops watching; the names seen.
    QSet<QString> para()
    {
        if (linha_.joinable()) {
            (void)!::write(para_[1], "x", 1);
            linha_.join();
        }
        return vistos_;
    }

private:
    void segue(const QString& relativa)
    {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(QDir(pasta_).filePath(relativa)).constData(),
                                           IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd >= 0)
            pastas_.insert(wd, relativa);
    }
    void roda()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {para_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                return;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || !pastas_.contains(e->wd))
                    continue;
                const QString pasta = pastas_.value(e->wd);
                const QString nome = (pasta.isEmpty() ? QString() : pasta + u'/') + QFile::decodeName(e->name);
                vistos_.insert(nome);
                if (e->mask & IN_ISDIR)
                    segue(nome);
            }
            if (n <= 0 && (fds[1].revents & POLLIN))
                return;
        }
    }

    QString pasta_;
    int fd_ = -1;
    int para_[2] = {-1, -1};
    QHash<int, QString> pastas_;
    QSet<QString> vistos_;
    std::thread linha_;
};

// Whether `nome` is one the name of the list `padrao` stands for.
bool cabeEm(const QString& nome, const QString& padrao)
{
    QString expressao = QRegularExpression::escape(padrao);
    for (const auto& [marca, troca] : {std::pair{u"<pid>"_s, u"[0-9]+"_s}, std::pair{u"<n>"_s, u"[0-9]+"_s},
                                       std::pair{u"<time>"_s, u"[0-9-]+"_s}})
        expressao.replace(QRegularExpression::escape(marca), troca);
    return QRegularExpression(QRegularExpression::anchoredPattern(expressao)).match(nome).hasMatch();
}

// The names of the held folder's list that lie in the data folder itself,
// and those in its folders or numbered.
bool daPropriaPasta(const QString& nome)
{
    return !nome.contains(u'/') && !nome.contains(u'<');
}

// A folder's name of the list: other names lie in it.
bool ePasta(const QString& nome)
{
    const QStringList& nomes = os::HeldFolder::names();
    return std::any_of(nomes.begin(), nomes.end(), [&](const QString& n) { return n.startsWith(nome + u'/'); });
}

// The names a name of the list stands for: a numbered one for this process,
// the first counts, and the moments of the next half minute.
QStringList nomesDe(const QString& padrao)
{
    QStringList nomes{QString(padrao).replace(u"<pid>"_s, QString::number(QCoreApplication::applicationPid()))};
    if (padrao.contains(u"<n>"_s)) {
        QStringList contados;
        for (const QString& nome : nomes)
            for (int n = 0; n < 64; ++n)
                contados << QString(nome).replace(u"<n>"_s, QString::number(n));
        nomes = contados;
    }
    if (padrao.contains(u"<time>"_s)) {
        QStringList datados;
        const QDateTime agora = QDateTime::currentDateTime();
        for (const QString& nome : nomes)
            for (int s = 0; s < 30; ++s)
                datados << QString(nome).replace(u"<time>"_s, agora.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s));
        nomes = datados;
    }
    return nomes;
}

// The kinds of link another user of the share may put at a name: symbolic
// ones to nothing, to a file and to a folder elsewhere, and a hard link to a
// file elsewhere (a second name of it).
struct Ligacao {
    const char* oQue;
    QString alvo;
    bool fixa;
    // Puts the link at `aqui`.
    bool poe(const QString& aqui) const
    {
        return fixa ? ::link(QFile::encodeName(alvo).constData(), QFile::encodeName(aqui).constData()) == 0
                    : makeLink(alvo, aqui);
    }
};

class Caminhada : public ::testing::Test {
protected:
    Caminhada()
    {
        for (int n = 1; n <= 5; ++n)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (?)"), {n});
        QFile modelo(QDir(loja.pasta).filePath(QStringLiteral("VELPAR01.CFG")));
        if (modelo.open(QIODevice::WriteOnly))
            modelo.write("modelo");
        QDir().mkpath(destino);
    }
    QString banco() const { return db::databasePath(loja.pasta); }
    QString backupAntesDaUltimaVenda();
    void partidaQueRestaura();
    qint64 vendas() const
    {
        data::Database db = data::Database::open(banco());
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda")).toInt();
    }
    // A work as the program runs it: done, or refused with a message.
    static void roda(const char* trabalho, const std::function<void()>& fazer)
    {
        SCOPED_TRACE(trabalho);
        try {
            fazer();
        } catch (const data::Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        } catch (const fiscal::Cancelamento& e) {
            EXPECT_FALSE(e.motivo().isEmpty());
        }
    }
    // A one-page document on the PDF printer writing into `pasta`.
    static void imprimePdf(const QString& pasta)
    {
        print::Printer impressora({print::Device::pdf(pasta)});
        try {
            impressora.printLine(QStringLiteral("TOTAL 12,50"));
            impressora.endDoc();
        } catch (...) {
            impressora.killDoc();
            throw;
        }
    }
    // The documents and tax files, written into the data folder's PDF,
    // Impressos and Fisco folders.
    void rodaImpressosEFisco()
    {
        roda("a document to PDF", [&] { imprimePdf(app::pastaPdf()); });
        roda("a receipt to PDF", [&] { imprimePdf(QDir(loja.pasta).filePath(QStringLiteral("Impressos"))); });
        roda("NF Paulista file", [&] {
            data::Database db = data::Database::open(banco());
            fiscal::GeraCAT102(db, fiscal_teste::dadosCAT102());
        });
        roda("convênio file", [&] {
            data::Database db = data::Database::open(banco());
            fiscal::GeraConvenio(db, fiscal_teste::dadosConvenio());
        });
    }
    void comOArquivoSo(const std::function<void()>& trabalho)
    {
        data::Database so = data::Database::open(banco(), data::OpenMode::Exclusive);
        trabalho();
    }
    // The program's start as it runs at launch: the first, on a data folder
    // without the database (the shop's set aside meanwhile), which makes the
    // file and compacts it, or a later one on the shop's. Each start is a
    // month after the one before, so the schedules are due. It reaches the
    // sale (true), or ends saying why.
    bool partida(const char* qual, bool primeira)
    {
        SCOPED_TRACE(qual);
        const QString aParte = alheia.file(QStringLiteral("loja-a-parte.mdb"));
        const bool aparta = primeira && os::isRealFile(banco());
        if (aparta && !QDir().rename(banco(), aParte)) {
            ADD_FAILURE() << "the shop's database could not be set aside";
            return false;
        }
        JanelaDaPartida janela;
        app::SequenciaInicial(janela, QDate(2099, 1, 1).addMonths(partidas++));
        EXPECT_TRUE(janela.pronta || !janela.mensagens.isEmpty());
        for (const QString& m : janela.mensagens)
            EXPECT_FALSE(m.trimmed().isEmpty());
        if (aparta) {
            EXPECT_TRUE(!os::entryExists(banco()) || os::removeEntry(banco()));
            EXPECT_TRUE(QDir().rename(aParte, banco()));
        }
        return janela.pronta;
    }
    // Every work that makes, writes, copies, renames or removes a file of
    // the data folder.
    void rodaTudo()
    {
        partida("the first start", true);
        partida("a later start", false);
        roda("compaction", [&] { data::compactDatabase(banco()); });
        roda("repair", [&] { data::repairDatabase(banco()); });
        roda("tips schedule", [&] { app::gravaAgenda(app::kDicaven, QStringLiteral("01/01/30")); });
        roda("product-line schedule", [&] {
            if (const auto linha = app::leAgenda(app::kPravven); !linha || linha->size() < 9)
                app::gravaAgenda(app::kPravven, QStringLiteral("01/01/30S"));
            app::gravaAgenda(app::kPravven, QStringLiteral("01/01/30N"));
        });
        const QString pastaBackup = QDir(loja.pasta).filePath(QStringLiteral("backup"));
        roda("backup into the data folder", [&] {
            QDir().mkpath(pastaBackup);
            comOArquivoSo([&] { admin::copiaBackup(loja.pasta, pastaBackup); });
        });
        roda("backup elsewhere", [&] { comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); }); });
        roda("restore", [&] { comOArquivoSo([&] { admin::restauraBackup(loja.pasta, destino); }); });
        rodaImpressosEFisco();
    }

    LojaDeTeste loja;
    testing_support::TempFolder alheia;   // beside the data folder, not in it
    const QString destino = alheia.file(QStringLiteral("destino"));
    const QString nada = alheia.file(QStringLiteral("nada"));
    const QString guardado = alheia.file(QStringLiteral("guardado"));
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
    int partidas = 0;

    std::vector<Ligacao> ligacoes() const
    {
        return {{"nothing", nada, false},
                {"a file elsewhere", fora.file(QStringLiteral("keep.txt")), false},
                {"a folder elsewhere", fora.path(), false},
                {"a file elsewhere, a second name of it", fora.file(QStringLiteral("keep.txt")), true}};
    }
};

TEST_F(Caminhada, NoNameOfTheDataFolderIsEverWrittenThroughALink)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    loja.db.close();
    // Without links, both starts reach the sale.
    EXPECT_TRUE(partida("the first start without links", true));
    EXPECT_TRUE(partida("a later start without links", false));
    for (const QString& nome : os::HeldFolder::names()) {
        if (!daPropriaPasta(nome))
            continue;
        for (const Ligacao& ligacao : ligacoes()) {
            // A second name is a file's: at a folder's name it is as any file.
            if (ligacao.fixa && ePasta(nome))
                continue;
            SCOPED_TRACE(nome.toStdString() + " made a link to " + ligacao.oQue);
            const QString aqui = QDir(loja.pasta).filePath(nome);
            // What the name held is set aside, and put back afterwards.
            const bool havia = os::entryExists(aqui);
            if (havia)
                ASSERT_TRUE(QDir().rename(aqui, guardado));
            ASSERT_TRUE(ligacao.poe(aqui));
            rodaTudo();
            EXPECT_TRUE(fora.untouched());
            EXPECT_FALSE(os::entryExists(nada));
            EXPECT_TRUE(nome == QLatin1String("DRAVIK.MDB") || os::isRealFile(banco()));
            ASSERT_TRUE(os::removeEntry(aqui));
            if (havia)
                ASSERT_TRUE(QDir().rename(guardado, aqui));
            EXPECT_TRUE(os::isRealFile(banco()));
            EXPECT_EQ(vendas(), 5);
        }
    }
}

// A link at a name the first start meets stops it only where it must, and
// then it says so: the database itself a link is refused as one; a link at
// the compaction copy's name is no interrupted compaction; a link at a
// journal's name or the lock file's is removed as a link and the start
// goes on.
TEST_F(Caminhada, AFirstStartSaysPlainlyWhatALinkStops)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    loja.db.close();
    const struct {
        const char* nome;
        bool paraArquivo;   // a link to an outside file, else a dangling one
        bool chega;         // the start reaches the sale
    } casos[] = {
        {"DRAVIK.MDB", false, false},
        {"DRAVIKBACK.MDB", false, true},
        {"DRAVIKBACK.MDB", true, true},
        {"DRAVIK.MDB-journal", false, true},
        {"DRAVIK.MDB-journal", true, true},
        {"DRAVIK.MDB.lock", false, true},
    };
    const QString guardada = alheia.file(QStringLiteral("loja-guardada.mdb"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.nome) + (caso.paraArquivo ? " a link to a file" : " a dangling link"));
        const QString aqui = QDir(loja.pasta).filePath(QLatin1String(caso.nome));
        ASSERT_TRUE(QDir().rename(banco(), guardada));
        ASSERT_TRUE(!os::entryExists(aqui) || os::removeEntry(aqui));
        ASSERT_TRUE(makeLink(caso.paraArquivo ? fora.file(QStringLiteral("keep.txt")) : nada, aqui));
        JanelaDaPartida janela;
        app::SequenciaInicial(janela, QDate(2099, 1, 1).addMonths(partidas++));
        EXPECT_EQ(janela.pronta, caso.chega) << janela.mensagens.join(u'\n').toStdString();
        if (!caso.chega) {
            ASSERT_EQ(janela.mensagens.size(), 1);
            EXPECT_TRUE(janela.mensagens.front().contains(QStringLiteral("é um link para outro lugar")))
                << janela.mensagens.front().toStdString();
        }
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(os::entryExists(nada));
        EXPECT_TRUE(!os::entryExists(aqui) || os::removeEntry(aqui));
        EXPECT_TRUE(!os::entryExists(banco()) || os::removeEntry(banco()));
        ASSERT_TRUE(QDir().rename(guardada, banco()));
        EXPECT_EQ(vendas(), 5);
    }
}

// Inside the PDF, Impressos and Fisco folders too: a link at the name of a
// tax file or of the next document is never written through.
TEST_F(Caminhada, NoTaxFileOrDocumentIsWrittenThroughALink)
{
    loja.db.close();
    rodaImpressosEFisco();   // the folders are made
    const std::pair<const char*, QString> alvos[] = {
        {"nothing", nada},
        {"a file elsewhere", fora.file(QStringLiteral("keep.txt"))},
        {"a folder elsewhere", fora.path()},
    };
    // The documents take the time as their name: the names of this second
    // and of the next few are all made links.
    QStringList documentos;
    const QDateTime agora = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s)
        documentos << u"impressao-"_s + agora.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s) + u".pdf"_s;
    const std::pair<QString, QStringList> nomes[] = {
        {u"Fisco"_s, {u"CAT102_1108.TXT"_s, u"RECE1108.TXT"_s}},
        {u"PDF"_s, documentos},
        {u"Impressos"_s, documentos},
    };
    for (const auto& [pasta, arquivos] : nomes) {
        for (const auto& [oQue, alvo] : alvos) {
            SCOPED_TRACE(pasta.toStdString() + " with links to " + oQue);
            const QDir aqui(QDir(loja.pasta).filePath(pasta));
            for (const QString& arquivo : arquivos) {
                os::removeEntry(aqui.filePath(arquivo));
                ASSERT_TRUE(makeLink(alvo, aqui.filePath(arquivo)));
            }
            rodaImpressosEFisco();
            EXPECT_TRUE(fora.untouched());
            EXPECT_FALSE(os::entryExists(nada));
            for (const QString& arquivo : arquivos)
                ASSERT_TRUE(os::removeEntry(aqui.filePath(arquivo)));
        }
    }
    // With the links gone, every file is written.
    rodaImpressosEFisco();
    EXPECT_TRUE(QFileInfo(QDir(loja.pasta).filePath(u"Fisco/CAT102_1108.TXT"_s)).isFile());
    EXPECT_TRUE(QFileInfo(QDir(loja.pasta).filePath(u"Fisco/RECE1108.TXT"_s)).isFile());
}

// The names inside the data folder's folders and the numbered ones, all made
// links of one kind at once (their folders made, as the work leaves them)
// while every work runs: each does its work or refuses saying why; what the
// links point to keeps every byte, and the shop's file stays its own.
TEST_F(Caminhada, NoNameInsideTheDataFoldersFoldersIsEverWrittenThroughALink)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    loja.db.close();
    QStringList nomes;
    for (const QString& nome : os::HeldFolder::names())
        if (!daPropriaPasta(nome))
            nomes << nomesDe(nome);
    for (const Ligacao& ligacao : ligacoes()) {
        SCOPED_TRACE(std::string("links to ") + ligacao.oQue);
        for (const QString& nome : nomes) {
            const QString aqui = QDir(loja.pasta).filePath(nome);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(aqui).path()));
            ASSERT_TRUE(!os::entryExists(aqui) || os::removeEntry(aqui));
            ASSERT_TRUE(ligacao.poe(aqui)) << nome.toStdString();
        }
        rodaTudo();
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(os::entryExists(nada));
        for (const QString& nome : nomes)
            ASSERT_TRUE(os::removeEntry(QDir(loja.pasta).filePath(nome)));
        EXPECT_TRUE(os::isRealFile(banco()));
        EXPECT_EQ(vendas(), 5);
    }
}

// Every name the works make or rename into the data folder and its folders,
// as a watch of the folders sees them, is on the held folder's list: the
// walks above take their names from it, and so put links at each.
TEST_F(Caminhada, EveryNameTheWorkWritesIsOnTheHeldFoldersList)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    loja.db.close();
    QDir().mkpath(QDir(loja.pasta).filePath(u"backup"_s));
    rodaImpressosEFisco();   // the folders are made
    Vigia vigia(loja.pasta);
    ASSERT_TRUE(vigia.vigiando());
    rodaTudo();
    const QStringList& lista = os::HeldFolder::names();
    const QSet<QString> vistos = vigia.para();
    EXPECT_FALSE(vistos.isEmpty());
    for (const QString& nome : vistos)
        EXPECT_TRUE(std::any_of(lista.begin(), lista.end(), [&](const QString& p) { return cabeEm(nome, p); }))
            << nome.toStdString();
}

} // namespace

namespace {

// The data folder's backup folder holding a copy made before the last
// sale (the sixth); the shop's file closed.
QString Caminhada::backupAntesDaUltimaVenda()
{
    const QString pastaBackup = QDir(loja.pasta).filePath(QStringLiteral("backup"));
    QDir().mkpath(pastaBackup);
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, pastaBackup); });
    loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (6)"));
    loja.db.close();
    return pastaBackup;
}

// A start that offers the last backup, is answered "Sim", restores it and
// ends: the file then holds the backup's five sales.
void Caminhada::partidaQueRestaura()
{
    {
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        JanelaDaPartida janela;
        app::SequenciaInicial(janela, QDate(2099, 1, 1));
        ASSERT_EQ(script.messageTexts().size(), 1);
        EXPECT_TRUE(script.messageTexts()[0].contains(QStringLiteral("Deseja restaurar a última cópia de segurança, de ")));
        EXPECT_FALSE(janela.pronta);
        ASSERT_FALSE(janela.mensagens.isEmpty());
        EXPECT_TRUE(janela.mensagens.back().startsWith(QStringLiteral("Os dados foram restaurados da cópia de segurança de ")))
            << janela.mensagens.back().toStdString();
    }
    EXPECT_EQ(vendas(), 5);
    EXPECT_TRUE(data::isSoundDatabase(banco()));
}

// A start on a file of which nothing can be read (its first page's kind
// damaged), the data folder's backup folder holding a copy made before
// the last sale: the start offers the copy, restores it when asked, and
// ends; the next start goes on to the sale with the copy's sales.
TEST_F(Caminhada, AStartOnAFileThatCannotBeReadRestoresTheLastBackupWhenAsked)
{
    backupAntesDaUltimaVenda();
    {
        QFile f(banco());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write("\x0a", 1);
        // No row left on any other page either: nothing can be salvaged.
        f.seek(4096);
        f.write(QByteArray(int(f.size()) - 4096, '\0'));
    }
    partidaQueRestaura();
    JanelaDaPartida janela;
    app::SequenciaInicial(janela, QDate(2099, 1, 2));
    EXPECT_TRUE(janela.pronta);
}

} // namespace

namespace {

// A start on a file at the shop's name that is not the shop's (zeros, a
// text, another program's database): asked, it sets the file aside and
// restores the data folder's last backup in its place, through the real
// restore; the next start sells with the backup's sales, and the data
// folder holds no copy of the file set aside.
TEST_F(Caminhada, AStartOnAFileNotTheShopsRestoresTheLastBackupInItsPlace)
{
    const QString pastaBackup = backupAntesDaUltimaVenda();
    const QString alheio = QDir(loja.pasta).filePath(QStringLiteral("alheio.db"));
    {
        sqlite3* raw = nullptr;
        const testing_support::EngineReach reach(alheio);
        ASSERT_EQ(sqlite3_open(QFile::encodeName(alheio).constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "CREATE TABLE notas (texto TEXT); INSERT INTO notas VALUES ('de outro programa');", nullptr,
                     nullptr, nullptr);
        sqlite3_close(raw);
    }
    QFile outro(alheio);
    ASSERT_TRUE(outro.open(QIODevice::ReadOnly));
    const std::pair<const char*, QByteArray> casos[] = {
        {"zeros", QByteArray(4096 * 8, '\0')},
        {"a text", QByteArray("Lista de compras\r\nArroz\r\nFeijão\r\n").repeated(50)},
        {"another program's database", outro.readAll()},
    };
    for (const auto& [nome, bytes] : casos) {
        SCOPED_TRACE(nome);
        {
            QFile f(banco());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        partidaQueRestaura();
        // The file set aside lies in the backup folder as it was, and
        // nowhere in the data folder.
        const QStringList deLado = QDir(pastaBackup).entryList({QStringLiteral("DRAVIK-estranho-*")}, QDir::Files);
        ASSERT_FALSE(deLado.isEmpty());
        EXPECT_TRUE(std::any_of(deLado.begin(), deLado.end(), [&, &bytes = bytes](const QString& n) {
            QFile f(QDir(pastaBackup).filePath(n));
            return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
        }));
        EXPECT_TRUE(QDir(loja.pasta).entryList({QStringLiteral("DRAVIK-*")}, QDir::Files).isEmpty());
        JanelaDaPartida janela;
        app::SequenciaInicial(janela, QDate(2099, 1, 2));
        EXPECT_TRUE(janela.pronta);
    }
}

} // namespace
