#include "ui/dialogservice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

// The real save dialog with several file types: a name typed without a suffix gets the suffix
// of the type the operator chose, so the file is written in the format it is named after.
TEST(ExportDialog, TypedNameGetsTheSuffixOfTheChosenType)
{
    QTemporaryDir dir;
    const struct {
        int Type;
        const char* Suffix;
    } cases[] = {{0, ".xls"}, {1, ".xlsx"}, {2, ".csv"}};
    for (const auto& c : cases) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(c.Type);
            emit types->activated(c.Type);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("report");
            answered = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        TQtDialogService service;
        const QString file = service.SaveFileName(nullptr, "Export", dir.path(),
                                                  "Excel Files (*.xls);;Excel Workbooks (*.xlsx);;CSV Files (*.csv)", "xls");
        EXPECT_TRUE(answered);
        EXPECT_EQ(file, dir.filePath(QString("report") + c.Suffix)) << c.Suffix;
    }
}
