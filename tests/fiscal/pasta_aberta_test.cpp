// The tax files' folder is reached through the data folder held open: a
// folder made a link after the checks, or a link where the run keeps its
// lines aside, never leads a byte outside.

#include "app/shop_database.h"
#include "fiscal/arquivo_fiscal.h"
#include "platform/data/error.h"
#include "platform/os/entries.h"
#include "platform/os/error.h"
#include "support/outside_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace fiscal;
using namespace Qt::StringLiterals;
using testing_support::makeLink;
using testing_support::OutsideFolder;

namespace {

// The lines kept aside and the run's file, each made on a tax-file folder
// that is a link to a folder elsewhere: refused saying so, and nothing made
// there, not even for a moment.
TEST(PastaFiscalAberta, AFolderThatIsALinkIsRefusedByEveryFileOfTheRun)
{
    LojaDeTeste loja;
    OutsideFolder fora(loja.temp.file(u"outro"_s));
    const QString pasta = PastaArquivos();
    ASSERT_TRUE(makeLink(fora.path(), pasta));
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"lines kept aside",
         [&] {
             Reserva reserva(pasta);
             EXPECT_TRUE(fora.untouched());
         }},
        {"the run's file",
         [&] {
             ArquivoFiscal arquivo(QDir(pasta).filePath(u"CAT102_1108.TXT"_s));
             EXPECT_TRUE(fora.untouched());
         }},
    };
    for (const auto& [nome, faz] : casos) {
        SCOPED_TRACE(nome);
        try {
            faz();
            ADD_FAILURE() << "the file was made through the link";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), os::err::PathFileAccess);
            EXPECT_TRUE(e.description().startsWith(u"A pasta "_s + pasta + u" é um link para outro lugar"_s))
                << e.description().toStdString();
        }
        EXPECT_TRUE(fora.untouched());
    }
}

// A folder swapped for a link while the run writes: the file goes into the
// folder the run opened, and the outside folder keeps every byte.
TEST(PastaFiscalAberta, AFolderSwappedForALinkMidwayIsNeverEntered)
{
    LojaDeTeste loja;
    OutsideFolder fora(loja.temp.file(u"outro"_s));
    const QString nome = CaminhoArquivo(u"CAT102_1108"_s);
    const QString pasta = PastaArquivos();
    const QString movida = loja.temp.file(u"Fisco.antiga"_s);
    {
        Reserva reserva(pasta);
        ArquivoFiscal arquivo(nome);
        reserva.guarda(u"20|linha"_s);
        ASSERT_TRUE(QDir().rename(pasta, movida));
        ASSERT_TRUE(makeLink(fora.path(), pasta));
        arquivo.escreve(u"10|cabeçalho"_s);
        reserva.copiaPara(arquivo);
        arquivo.conclui();
    }
    EXPECT_TRUE(fora.untouched());
    QFile feito(QDir(movida).filePath(QFileInfo(nome).fileName()));
    ASSERT_TRUE(feito.open(QIODevice::ReadOnly));
    EXPECT_EQ(feito.readAll(), QByteArray("10|cabe\xe7" "alho\r\n20|linha\r\n"));
    // Nothing of the run's own is left beside it.
    EXPECT_EQ(QDir(movida).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(nome).fileName()});
}

} // namespace
