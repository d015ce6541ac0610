#include "app/fontes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

// The configuration read ahead is the one the toolkit lists and draws its
// fonts with: it takes it as it stands rather than reading its own.
TEST(FontesLidas, TheToolkitTakesTheConfigurationReadAhead)
{
    app::comecaLeituraDasFontes();
    app::comecaLeituraDasFontes();   // a second start while one is under way changes nothing
    app::esperaLeituraDasFontes();
    app::esperaLeituraDasFontes();
    FcConfig* lida = FcConfigGetCurrent();
    ASSERT_NE(lida, nullptr);

    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    EXPECT_GT(QFontMetrics(QFont(QStringLiteral("Sans Serif"), 9)).horizontalAdvance(QStringLiteral("Verificando")), 0);
    EXPECT_EQ(FcConfigGetCurrent(), lida);
}
