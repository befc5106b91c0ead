#include "adminfixture.h"

#include "common/inifile.h"
#include "common/translation.h"
#include "views/security/frmoptions.h"

#include <QImage>
#include <QScopeGuard>

using OptionsTest = AdminTest;

namespace {
QString Settings()
{
    QFile file(ProgramSettingsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(none)");
}
} // namespace

// File > Options shows the one dialog made at the end of the start-up. Cancel writes nothing but
// the typed caption is there at the next opening; OK writes the four captions (an empty one
// empty); without a picture no picture file is written.
TEST_F(OptionsTest, CaptionsAreWrittenOnOKOnlyAndTheDialogKeepsItsState)
{
    TIniFile(ProgramSettingsFile()).WriteString("settings", "custom2", "Badge");
    auto w = Start();
    ASSERT_TRUE(w);
    QList<TfrmOptions*> opened;
    std::function<void(QDialog&)> act;
    Dialogs.OnExec = [&](QDialog& dialog) {
        opened << qobject_cast<TfrmOptions*>(&dialog);
        act(dialog);
        return dialog.result();
    };
    act = [&](QDialog& dialog) {
        EXPECT_EQ(Unnamed(&dialog), QStringList{});
        EXPECT_EQ(Child<QLineEdit>(&dialog, "txtCustom1")->text(), "Custom 1");
        EXPECT_EQ(Child<QLineEdit>(&dialog, "txtCustom2")->text(), "Badge");
        EXPECT_TRUE(Child<QLabel>(&dialog, "imgPrint")->pixmap().isNull());
        Child<QLineEdit>(&dialog, "txtCustom1")->setText("Employee number");
        Click(&dialog, "cmdCancel");
    };
    const QString before = Settings();
    ASSERT_TRUE(w->OpenRegistered("mnuFileOptions"));
    EXPECT_EQ(Settings(), before);

    act = [&](QDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(&dialog, "txtCustom1")->text(), "Employee number");
        Child<QLineEdit>(&dialog, "txtCustom3")->clear();
        Click(&dialog, "cmdOK");
    };
    ASSERT_TRUE(w->OpenRegistered("mnuFileOptions"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], nullptr);
    EXPECT_EQ(opened[0], opened[1]);
    const TIniFile settings(ProgramSettingsFile());
    EXPECT_EQ(settings.ReadString("settings", "custom1", "?"), "Employee number");
    EXPECT_EQ(settings.ReadString("settings", "custom2", "?"), "Badge");
    EXPECT_EQ(settings.ReadString("settings", "custom3", "?"), "");
    EXPECT_EQ(settings.ReadString("settings", "custom4", "?"), "Custom 4");
    EXPECT_FALSE(QFile::exists(ProgramFile("printimage.bmp")));
}

// A JPEG chosen with "Load image..." is stored as the bitmap printimage.bmp; a file that is no
// picture changes nothing; "Use default" takes printdefault.bmp.
TEST_F(OptionsTest, PrintPictureIsStoredAsBitmap)
{
    QImage photo(64, 40, QImage::Format_RGB32);
    photo.fill(QColor(10, 200, 30));
    ASSERT_TRUE(photo.save(Home.File("photo.jpg"), "JPEG"));
    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(Qt::blue);
    ASSERT_TRUE(plain.save(ProgramFile("printdefault.bmp"), "BMP"));
    QFile junk(Home.File("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    TfrmOptions options;
    EXPECT_EQ(Unnamed(&options), QStringList{});
    // The check itself: an edit without label or name is reported.
    auto* bare = new QLineEdit(&options);
    bare->setObjectName("txtBare");
    EXPECT_EQ(Unnamed(&options), QStringList{"txtBare"});
    delete bare;
    Dialogs.FileNames = {Home.File("photo.jpg"), Home.File("junk.jpg")};
    Click(&options, "cmdLoadImage");
    EXPECT_EQ(options.Picture().size(), QSize(64, 40));
    Click(&options, "cmdLoadImage");
    EXPECT_EQ(options.Picture().size(), QSize(64, 40));
    EXPECT_FALSE(Child<QLabel>(&options, "imgPrint")->pixmap().isNull());
    Click(&options, "cmdOK");
    QFile stored(ProgramFile("printimage.bmp"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.read(2), "BM");
    stored.close();
    const QImage back(ProgramFile("printimage.bmp"));
    EXPECT_EQ(back.size(), QSize(64, 40));
    EXPECT_NEAR(QColor(back.pixel(30, 20)).green(), 200, 12);

    // A new dialog starts from the stored picture; "Use default" replaces it.
    TfrmOptions again;
    EXPECT_EQ(again.Picture().size(), QSize(64, 40));
    Click(&again, "cmdLoadDefault");
    EXPECT_EQ(again.Picture().size(), QSize(16, 16));

    // Kept for the whole run, it follows a language switch.
    SetLanguage("nl");
    auto english = qScopeGuard([] { SetLanguage("en"); });
    EXPECT_TRUE(Eventually([&] { return Child<QLabel>(&again, "lblCustom1")->text() == "Vrij veld 1:"; }));
    EXPECT_EQ(again.Picture().size(), QSize(16, 16));
}
