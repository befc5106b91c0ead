// Renders the administration desks for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='AdminScreenshots*'
#include "adminfixture.h"

#include "link/zepserver.h"
#include "views/admin/frmdepartments.h"
#include "views/security/frmoptions.h"
#include "views/security/frmsecurity.h"
#include "views/admin/frmstatusandservice.h"

#include <QCoreApplication>
#include <QTabWidget>

using AdminScreenshots = AdminTest;

TEST_F(AdminScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    // Resolved to an absolute path before Start(), so a relative folder name is taken against the
    // current folder at the time the test begins.
    const QString out = QDir(folder).absolutePath();
    // Three departments, three card holders, one extra operator and one node go in before Start(),
    // so each desk has several rows to show in its picture.
    Setup << "INSERT INTO Department (DepName) VALUES(\"Management\")" << "INSERT INTO Department (DepName) VALUES(\"Sales\")"
          << "INSERT INTO Department (DepName) VALUES(\"Production\")" << Holder(1, 1, "1000A000", "Anna de Vries")
          << Holder(2, 2, "1000A111", "Bram Jansen") << Holder(2, 1, "1000A333", "Daan Visser")
          << "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) VALUES(\"Front desk\", \"0047\", \"desk\", \"x\")"
          << LocalNode("0010", "Main entrance");
    auto w = Start();
    ASSERT_TRUE(w);
    w->Window().resize(1100, 760);
    // Processing pending events first lets layout and resizes settle before the grab; a failed
    // save is reported with the picture's name but does not stop the remaining pictures.
    auto shoot = [&](QWidget* view, const QString& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->grab().save(out + "/" + name + ".png")) << name.toStdString();
    };

    auto* departments = w->OpenView<TfrmDepartments>();
    departments->parentWidget()->resize(620, 400);
    // Row 1 is selected so the picture shows a selected row next to unselected ones.
    departments->SelectRow(1);
    shoot(departments, "departments");

    auto* security = w->OpenView<TfrmSecurity>();
    security->parentWidget()->resize(640, 460);
    security->SelectRow(1);
    shoot(security, "operators");

    // A status message is handed to the server before the view opens, so the view shows received
    // status when it is drawn.
    w->Workstation().ZEPServer()->HandleStatus({0x6C, 0x05, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00});
    auto* service = w->OpenView<TfrmStatusAndService>();
    service->parentWidget()->resize(600, 480);
    service->ShowStatus();
    auto* pages = Child<QTabWidget>(service, "PageControl");
    const char* names[] = {"service", "database", "maintenance", "debug"};
    // The four names follow the tab order by index, so index 1 is saved as status-database.png.
    for (int i = 0; i < 4; ++i) {
        pages->setCurrentIndex(i);
        shoot(service, QString("status-") + names[i]);
    }

    TfrmOptions options;
    QImage picture(400, 250, QImage::Format_RGB32);
    picture.fill(QColor(230, 240, 250));
    // The picture is written before withPicture is constructed, so that dialog is built with
    // printimage.bmp already in the program folder.
    picture.save(ProgramFile("printimage.bmp"), "BMP");
    TfrmOptions withPicture;
    withPicture.show();
    shoot(&withPicture, "options");
}
