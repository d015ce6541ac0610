// Every name the program makes, writes, copies, renames or removes in the
// data folder, taken from the held folder's own list, made in turn a link to
// nothing, to a file elsewhere and to a folder elsewhere, while the work
// that uses those names runs: compaction and repair, the start's leftovers,
// the schedules, a backup into the data folder's "backup" and elsewhere, a
// restore, a document and a receipt to PDF, the two tax files. Each does its work or refuses saying why; what the links point
// to keeps every byte, and the database file stays a plain file.

#include "admin_fixture.h"

#include "admin/copia_dados.h"
#include "app/sobras.h"
#include "app/startup.h"
#include "app/data_folder.h"
#include "db/schema_check.h"
#include "fiscal/arquivo_fiscal.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "fiscal/loja_fiscal.h"
#include "platform/data/error.h"
#include "platform/data/file/file_ops.h"
#include "platform/os/entries.h"
#include "platform/os/held_folder.h"
#include "platform/print/printer.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::makeLink;
using testing_support::OutsideFolder;

namespace {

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
    // Every work that makes, writes, copies, renames or removes a file of
    // the data folder.
    void rodaTudo()
    {
        roda("compaction of the first start", [&] { db::Compacta(loja.pasta); });
        roda("compaction", [&] { data::compactDatabase(banco()); });
        roda("repair", [&] { data::repairDatabase(banco()); });
        roda("leftovers of the start", [&] { app::limpaSobras(loja.pasta); });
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
};

TEST_F(Caminhada, NoNameOfTheDataFolderIsEverWrittenThroughALink)
{
    comOArquivoSo([&] { admin::copiaBackup(loja.pasta, destino); });
    loja.db.close();
    const std::pair<const char*, QString> alvos[] = {
        {"nothing", nada},
        {"a file elsewhere", fora.file(QStringLiteral("keep.txt"))},
        {"a folder elsewhere", fora.path()},
    };
    for (const QString& nome : os::HeldFolder::names()) {
        for (const auto& [oQue, alvo] : alvos) {
            SCOPED_TRACE(nome.toStdString() + " made a link to " + oQue);
            const QString aqui = QDir(loja.pasta).filePath(nome);
            // What the name held is set aside, and put back afterwards.
            const bool havia = os::entryExists(aqui);
            if (havia)
                ASSERT_TRUE(QDir().rename(aqui, guardado));
            ASSERT_TRUE(makeLink(alvo, aqui));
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

} // namespace
