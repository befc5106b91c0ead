#include "cardholderfixture.h"

#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

using CardPrintTest = CardHolderTest;

namespace {
struct TWord {
    double X0, Y0, X1, Y1;
};
// Every word of the PDF's first page with its box in points, as poppler reads it.
QMultiMap<QString, TWord> Words(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QMultiMap<QString, TWord> words;
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                     m.captured(4).toDouble()});
    }
    return words;
}
QString Layout(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}
constexpr double PointsPerCm = 72.0 / 2.54;

// A BMP file of 0 by 0 pixels.
QByteArray EmptyBmp()
{
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    b[2] = 54;
    b[10] = 54;
    b[14] = 40;
    b[26] = 1; // one plane; width and height stay 0
    b[28] = 24;
    return b;
}
} // namespace

TEST_F(CardPrintTest, SheetIsLaidOutInCentimetres)
{
    TIniFile(ProgramSettingsFile()).WriteString("settings", "custom1", "Badge");
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 2, "0A1B2C3D", "Anna Bakker", 0, "B-17", "Blue");
    auto w = Start();
    OpenCardHolder(w->Workstation(), *w, "0A1B2C3D");
    ASSERT_EQ(Editors(*w).size(), 1);
    TfrmCardHolder* editor = Editors(*w).first();
    Eventually([&] { return Child<QLabel>(editor, "lblCardNumberVal")->text() == "0A1B2C3D"; });
    Child<QLineEdit>(editor, "txtCustom5")->setText("Secret");

    auto print = [&](const QString& file) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        editor->PrintCard(printer);
    };
    const QString plain = Home.File("plain.pdf");
    print(plain);
    const QString text = Layout(plain);
    EXPECT_TRUE(text.contains(QRegularExpression("Name:\\s+Anna Bakker"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Department:\\s+Sales")));
    EXPECT_TRUE(text.contains(QRegularExpression("Access group:\\s+Access Group 2")));
    EXPECT_TRUE(text.contains(QRegularExpression("Card number:\\s+0A1B2C3D")));
    EXPECT_TRUE(text.contains(QRegularExpression("Badge:\\s+B-17")));
    EXPECT_TRUE(text.contains(QRegularExpression("Custom 2:\\s+Blue")));
    EXPECT_TRUE(text.contains("Page: 1/1"));
    EXPECT_FALSE(text.contains("Valid untill:"));
    EXPECT_FALSE(text.contains("Secret")); // free fields 5 to 8 are not printed

    auto words = Words(plain);
    ASSERT_TRUE(words.contains("Name:") && words.contains("Signature:") && words.contains("Badge:"));
    const TWord name = words.value("Name:");
    const TWord department = words.value("Department:");
    const double line = department.Y0 - name.Y0;
    EXPECT_NEAR(name.X0, 1.6 * PointsPerCm, 1.5);
    EXPECT_NEAR(department.X0, name.X0, 0.5);
    // Value column: label start + width of "Name:" + 390 device pixels (600 per inch).
    EXPECT_NEAR(words.value("Anna").X0, name.X1 + 390 * 72.0 / 600, 2.0);
    EXPECT_NEAR(words.value("Sales").X0, words.value("Anna").X0, 0.5);
    // Lines 5, 6, 9, then the free fields from line 11, "Signature:" on line 24.
    EXPECT_GT(line, 5);
    EXPECT_NEAR(words.value("Card").Y0 - name.Y0, 4 * line, 1.0);
    EXPECT_NEAR(words.value("Badge:").Y0 - name.Y0, 6 * line, 1.0);
    EXPECT_NEAR(words.value("Signature:").Y0 - name.Y0, 19 * line, 1.5);
    // The body starts 2.5 cm from the top: line 5 lies five lines below it.
    // (the word box starts at the glyphs, a little below the top of the line)
    EXPECT_GE(name.Y0 - 5 * line, 2.5 * PointsPerCm - 0.5);
    EXPECT_LE(name.Y0 - 5 * line, 2.5 * PointsPerCm + line / 2);
    // Header: 0.5 cm below the top, ending 1.5 cm before the right edge.
    const TWord page = words.value("1/1");
    EXPECT_NEAR(page.X1, (21.0 - 1.5) * PointsPerCm, 2.0);
    EXPECT_NEAR(words.value("Page:").Y0, 0.5 * PointsPerCm, 2.0);

    // With a validity date the free fields move two lines down.
    Child<QCheckBox>(editor, "chkLimited")->setChecked(true);
    Child<QDateEdit>(editor, "dtpValidTill")->setDate(QDate(2030, 6, 1));
    const QString limited = Home.File("limited.pdf");
    print(limited);
    words = Words(limited);
    const QString limitedText = Layout(limited);
    EXPECT_TRUE(limitedText.contains(QRegularExpression("Valid untill:\\s+" + QRegularExpression::escape(QLocale().toString(QDate(2030, 6, 1), QLocale::ShortFormat)))))
        << limitedText.toStdString();
    EXPECT_NEAR(words.value("Badge:").Y0 - words.value("Name:").Y0, 8 * line, 1.0);
    Child<QCheckBox>(editor, "chkLimited")->setChecked(false);

    // printimage.bmp without pixels: printdefault.bmp is not tried and the text keeps its place.
    QImage square(20, 10, QImage::Format_RGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(Home.File("printdefault.bmp"), "BMP"));
    Home.WriteText("printimage.bmp", EmptyBmp());
    const QString empty = Home.File("empty.pdf");
    print(empty);
    EXPECT_NEAR(Words(empty).value("Name:").Y0, name.Y0, 0.5);
    // Without printimage.bmp the default picture is drawn and the text moves down by its height.
    QFile::remove(Home.File("printimage.bmp"));
    const QString pictured = Home.File("pictured.pdf");
    print(pictured);
    const double factor = 600 / editor->logicalDpiY();
    EXPECT_NEAR(Words(pictured).value("Name:").Y0 - name.Y0, 10 * factor * 72.0 / 600, 1.0);

    // The print button goes through the print dialog; cancelled, nothing happens.
    Dialogs.PrintAccepted = false;
    Click(editor, "cmdPrintList");
    EXPECT_EQ(Dialogs.Calls.last().Kind, "print");
}
