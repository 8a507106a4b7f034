// One QApplication for the whole test program, offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/cwnd.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
