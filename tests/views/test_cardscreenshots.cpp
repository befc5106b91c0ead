// Renders the card-holder views for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='CardScreenshots*'
#include "cardholderfixture.h"

#include "views/cardholders/frmcardident.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>

using CardScreenshots = CardHolderTest;

TEST_F(CardScreenshots, Render)
{
    // Without the variable the test skips, so ordinary runs write no images; the folder is made
    // absolute so a relative path from the command line resolves once, before any view opens.
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    const QString out = QDir(folder).absolutePath();
    // The last insert links card 1000A111, the one the editor opens below, to node 0011 in
    // LocalCardHolders.
    Setup << LocalNode("0010", "Main entrance") << LocalNode("0011", "Back door") << LocalNode("0012", "Office")
          << "INSERT INTO Department (DepName) VALUES(\"Management\")" << "INSERT INTO Department (DepName) VALUES(\"Sales\")"
          << "INSERT INTO Department (DepName) VALUES(\"Production\")"
          << Holder(1, 1, "1000A000", "Anna de Vries", 0, "Employee 1001", "Room 12")
          << Holder(2, 2, "1000A111", "Bram Jansen", 0, "Employee 1002", "Room 3")
          << Holder(3, 3, "1000A222", "Carla Bakker", 0, "Employee 1003", "")
          << Holder(2, 1, "1000A333", "Daan Visser", 0, "Employee 1004", "Room 7")
          << Holder(1, 2, "1000A444", "Eva Smit", 0, "Employee 1005", "")
          << "INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (\"1000A111\", \"0011\")";
    auto w = Start();
    w->Window().resize(1100, 760);

    auto* list = w->OpenView<TfrmCardHolders>();
    list->parentWidget()->resize(800, 520);
    // Lets the resize and layout take effect before grab copies the widget.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->grab().save(out + "/cardholders-list.png"));

    // The card is made known to the controller before the editor opens it; the wait below holds
    // the grabs until the editor reports the card as already in the database.
    Controller.Known["1000A111"] = 1;
    OpenCardHolder(w->Workstation(), *w, "1000A111");
    TfrmCardHolder* editor = Editors(*w).last();
    editor->parentWidget()->resize(600, 520);
    Eventually([&] { return StatusOf(editor) == "Card already in database"; });
    auto* pages = Child<QTabWidget>(editor, "PageControl");
    // names[i] belongs to tab index i, so index 0 is saved as cardholder-user.png.
    const char* names[] = {"user", "extra", "localnodes", "credits"};
    for (int i = 0; i < 4; ++i) {
        pages->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->grab().save(out + "/cardholder-" + names[i] + ".png"));
    }

    auto* ident = w->OpenView<TfrmCardIdent>();
    ident->parentWidget()->resize(460, 360);
    Controller.Known["1000A222"] = 1;
    Child<QLineEdit>(ident, "txtCardnum")->setText("1000A222");
    Click(ident, "cmdIdent");
    EXPECT_TRUE(ident->grab().save(out + "/card-identification.png"));

    // Back to the first tab before printing the card.
    pages->setCurrentIndex(0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Home.File("card.pdf"));
    printer.setResolution(600);
    editor->PrintCard(printer);
    QProcess render;
    // Needs pdftoppm on the PATH; -singlefile writes card-print.png without a page suffix, at 60
    // dpi, and the wait allows 30 seconds.
    render.start("pdftoppm", {"-png", "-r", "60", "-singlefile", Home.File("card.pdf"), out + "/card-print"});
    EXPECT_TRUE(render.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(out + "/card-print.png"));
}
