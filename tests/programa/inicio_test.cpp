// The program itself, started on empty folders as a clerk starts it, up to
// its login painted (QUELVO_MEDE_INICIO ends it there).

#include "support/temp_folder.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace {

// The dynamic loader names every library the program loads on its way.
TEST(ProgramStart, TheLoginIsPaintedWithoutTheChartsLibraries)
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
    ASSERT_TRUE(programa.waitForFinished(120000));
    const QString carregadas = QString::fromLocal8Bit(programa.readAllStandardError());
    // Its last words: the time, the processor time and the memory when the login was painted.
    EXPECT_EQ(QString::fromLocal8Bit(programa.readAllStandardOutput()).trimmed().split(QLatin1Char(' ')).size(), 3);
    EXPECT_EQ(programa.exitCode(), 0);
    ASSERT_TRUE(carregadas.contains(QStringLiteral("libQt6Widgets"))) << "the loader named no library";
    for (const char* biblioteca : {"libQt6Charts", "libQt6OpenGLWidgets", QUELVO_GRAFICOS_ARQUIVO}) {
        SCOPED_TRACE(biblioteca);
        EXPECT_FALSE(carregadas.contains(QString::fromUtf8(biblioteca)));
    }
}

} // namespace
