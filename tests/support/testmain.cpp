// Test entry: offscreen widgets, a private per-user settings store, one QApplication, the alarm
// sound recorded rather than played.
#include "alarmplays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    RecordAlarmPlays();
    return RUN_ALL_TESTS();
}
