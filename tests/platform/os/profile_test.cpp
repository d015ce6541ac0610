/*
 * Checks reading, writing and removing values of an INI file by section and key. Most tests put
 * exact bytes in a file or let a write create it, then compare the value read or the whole file,
 * so line ends, order and untouched lines count too. Each test has a temporary folder of its own,
 * where QUELVO.INI does not exist until the test makes it.
 */
#include "platform/os/profile.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Opened without text mode, so that "\r\n" stays visible in the comparison. If the open fails, the
// failure is recorded and the result is empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The file is closed when f goes out of scope, so the bytes are there for the next call.
void putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class OsProfile : public ::testing::Test {
protected:
    testing_support::TempFolder dir;
    QString path = dir.file("QUELVO.INI");
};

TEST_F(OsProfile, ReadsValuesWithoutRegardToCase)
{
    // Blanks around an unquoted value are dropped ("Loja"), while quotes keep those inside them
    // and are themselves removed. A key present with nothing after "=" gives an empty text, not
    // the default.
    putBytes(path, "; configuration\r\n[Geral]\r\nNome = Loja  \r\n\r\n[NF]\r\nICMSSobreFreteSeguroDespesas=S\r\n"
                   "Aspas=\"  a b  \"\r\nVazio=\r\n");
    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"NF", "ICMSSobreFreteSeguroDespesas", "S"},
        {"nf", "icmssobrefretesegurodespesas", "S"},
        {" NF ", "ICMSSOBREFRETESEGURODESPESAS", "S"},
        {"Geral", "nome", "Loja"},
        {"NF", "Aspas", "  a b  "},
        {"NF", "Vazio", ""},
        {"NF", "Nome", "padrão"},        // key of another section
        {"Outra", "Nome", "padrão"},     // missing section
        {"NF", "Falta", "padrão"},       // missing key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::readProfileString(c.section, c.key, QString::fromUtf8("padrão"), path),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
}

TEST_F(OsProfile, MissingFileGivesTheDefault)
{
    EXPECT_EQ(os::readProfileString("NF", "X", "", dir.file("none.ini")), "");
    // The default loses its trailing blanks.
    EXPECT_EQ(os::readProfileString("NF", "X", "N  ", dir.file("none.ini")), "N");
}

TEST_F(OsProfile, AnswerFitsTheBuffer)
{
    // The buffer holds the terminating NUL too: 255 characters give 254.
    const QString longValue(300, u'x');
    ASSERT_TRUE(os::writeProfileString("NF", "Longo", longValue, path));
    EXPECT_EQ(os::readProfileString("NF", "Longo", "", path), QString(254, u'x'));
    // The size argument counts the closing NUL, so 10 leaves 9 characters. The default is cut in
    // the same way, as the next line shows.
    EXPECT_EQ(os::readProfileString("NF", "Longo", "", path, 10), QString(9, u'x'));
    EXPECT_EQ(os::readProfileString("NF", "Falta", QString(300, u'd'), path).size(), 254);
}

TEST_F(OsProfile, WritingCreatesFileSectionAndKey)
{
    ASSERT_TRUE(os::writeProfileString("NF", "ICMSSobreFreteSeguroDespesas", "S", path));
    EXPECT_EQ(fileBytes(path), "[NF]\r\nICMSSobreFreteSeguroDespesas=S\r\n");

    // "nf" finds the existing [NF], so the key joins that section and no second one is made. The
    // new section below is set off by an empty line.
    ASSERT_TRUE(os::writeProfileString("nf", "Modelo", QString::fromUtf8("Padrão"), path));
    ASSERT_TRUE(os::writeProfileString("Outra", "Chave", "1", path));
    // The file holds one byte per character in Windows-1252: "ã" is the single byte E3.
    EXPECT_EQ(fileBytes(path), QByteArray("[NF]\r\nICMSSobreFreteSeguroDespesas=S\r\nModelo=Padr") + '\xE3'
                                   + "o\r\n\r\n[Outra]\r\nChave=1\r\n");
    EXPECT_EQ(os::readProfileString("NF", "Modelo", "", path), QString::fromUtf8("Padrão"));
}

TEST_F(OsProfile, WritingAnExistingKeyKeepsTheRestOfTheFile)
{
    putBytes(path, "; nota\r\n[NF]\r\nIcmsSobreFrete = S\r\nB=2\r\n\r\n[X]\r\nY=1\r\n");
    ASSERT_TRUE(os::writeProfileString("nf", "ICMSSOBREFRETE", "N", path));
    ASSERT_TRUE(os::writeProfileString("NF", "C", "3", path));
    // The key keeps the spelling it had in the file, but the blanks around "=" go. The new key C
    // goes right after B, ahead of the empty line that parts the section from [X].
    EXPECT_EQ(fileBytes(path), "; nota\r\n[NF]\r\nIcmsSobreFrete=N\r\nB=2\r\nC=3\r\n\r\n[X]\r\nY=1\r\n");
    EXPECT_EQ(os::readProfileString("NF", "IcmsSobreFrete", "", path), "N");
}

TEST_F(OsProfile, ReadsFilesWithLfOnly)
{
    putBytes(path, "[NF]\nA=1\n");
    EXPECT_EQ(os::readProfileString("NF", "A", "", path), "1");
}

TEST_F(OsProfile, RemovesKeysAndSections)
{
    putBytes(path, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n");
    ASSERT_TRUE(os::removeProfileKey("a", "K", path));
    ASSERT_TRUE(os::removeProfileSection("b", path));
    EXPECT_EQ(fileBytes(path), "[A]\r\nj=2\r\n");
    // Removing a key that is not there counts as done.
    EXPECT_TRUE(os::removeProfileKey("A", "none", path));
}

TEST_F(OsProfile, WritingWhereNoFolderExistsFails)
{
    EXPECT_FALSE(os::writeProfileString("NF", "A", "1", dir.file("no/such/QUELVO.INI")));
    // Something that cannot be read is never replaced.
    QDir(dir.path()).mkdir("pasta.ini");
    // The name is taken by a folder, so the write must report failure and leave the folder
    // standing.
    EXPECT_FALSE(os::writeProfileString("NF", "A", "1", dir.file("pasta.ini")));
    EXPECT_TRUE(QFileInfo(dir.file("pasta.ini")).isDir());
}

} // namespace
