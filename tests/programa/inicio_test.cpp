// The program itself, started on empty folders as a clerk starts it, up to
// its login painted (QUELVO_MEDE_INICIO ends it there).

#include "support/temp_folder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Inicio {
    // Its last words: the time, the processor time, the peak memory and the
    // threads alive when the login was painted.
    QStringList medidas;
    // What the dynamic loader said on the way (LD_DEBUG=libs).
    QString carregadas;
};

Inicio iniciaAteOLogin()
{
    testing_support::TempFolder pasta;
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QUELVO_HOME"), pasta.path());
    ambiente.insert(QStringLiteral("QUELVO_SYSTEM_DIR"), pasta.file(QStringLiteral("sistema")));
    ambiente.insert(QStringLiteral("QUELVO_MEDE_INICIO"), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(QUELVO_PROGRAM), {});
    Inicio i;
    if (!programa.waitForFinished(120000)) {
        programa.kill();
        programa.waitForFinished();
        ADD_FAILURE() << "the program did not paint its login";
        return i;
    }
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    i.medidas = QString::fromLocal8Bit(programa.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    i.carregadas = QString::fromLocal8Bit(programa.readAllStandardError());
    EXPECT_EQ(i.medidas.size(), 4) << i.medidas.join(QLatin1Char(' ')).toStdString();
    return i;
}

TEST(ProgramStart, TheLoginIsPaintedWithoutTheChartsLibraries)
{
    const Inicio i = iniciaAteOLogin();
    ASSERT_TRUE(i.carregadas.contains(QStringLiteral("libQt6Widgets"))) << "the loader named no library";
    for (const char* biblioteca : {"libQt6Charts", "libQt6OpenGLWidgets", QUELVO_GRAFICOS_ARQUIVO}) {
        SCOPED_TRACE(biblioteca);
        EXPECT_FALSE(i.carregadas.contains(QString::fromUtf8(biblioteca)));
    }
}

// The start panel, its toolbar pictures, its menu bar and the login are made
// and painted without loading the image-format plugins (GIF, ICO, JPEG...):
// the pictures on screen are PNG files, read as PNG.
TEST(ProgramStart, TheLoginIsPaintedWithoutTheImageFormatPlugins)
{
    const Inicio i = iniciaAteOLogin();
    ASSERT_TRUE(i.carregadas.contains(QStringLiteral("libQt6Widgets"))) << "the loader named no library";
    EXPECT_FALSE(i.carregadas.contains(QStringLiteral("/imageformats/")));
}

// The fills of the start panel and the login are drawn without starting a
// thread for each processor: the window's own thread and one helper, beside
// the one that keeps this workstation's record in the database's lock file
// fresh while the file is open.
TEST(ProgramStart, TheLoginIsPaintedWithOneHelperThreadAtMost)
{
    const Inicio i = iniciaAteOLogin();
    ASSERT_EQ(i.medidas.size(), 4);
    EXPECT_LE(i.medidas[3].toInt(), 3);
    EXPECT_GE(i.medidas[3].toInt(), 2);
}

} // namespace
