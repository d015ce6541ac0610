#include "support/lock_patience.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs inside one QApplication on the offscreen platform,
// so window tests never need a display, and with the short lock patience of
// the tests.
int main(int argc, char** argv)
{
    data::setLockPatience(testing_support::kTestLockPatience);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
