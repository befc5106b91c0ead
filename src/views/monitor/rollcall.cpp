/*
 * Turns the attendance list into a printed roll call. LoadRollCall reads the present card holders
 * from the store, fills in department names, substitutes the card number for a missing name and
 * the node number for a missing location, and sorts the rows. PrintRollCall renders the rows as
 * HTML with one table per department and prints the result; it depends on the rows arriving
 * grouped by department, as LoadRollCall leaves them. RunRollCall joins the two with the print
 * dialog and the action log.
 */
#include "rollcall.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "ui/dialogservice.h"

#include <QCollator>
#include <QLocale>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>

TStoreResult LoadRollCall(TWorkstation& workstation, std::vector<TRollCallRow>& rows)
{
    // Cleared first, so a failed read leaves rows empty rather than holding an older list.
    rows.clear();
    std::vector<TAttendanceRow> present;
    const TStoreResult read = workstation.Store().Reports().Attendance(present);
    if (!read)
        return read;
    const QVector<TDepartment> departments = workstation.Store().Departments().List();
    // A DepID of 0 or below gets an empty department, which sorts before every named one and
    // prints under "(no department)".
    for (const TAttendanceRow& row : present)
        rows.push_back({row.DepID > 0 ? TDepartmentStore::Name(departments, row.DepID) : QString(),
                        row.CardHolder.isEmpty() ? row.CardNumber : row.CardHolder, row.CardNumber, row.LastSeen,
                        row.LastLocation.isEmpty() ? row.LastNodeNumber : row.LastLocation});
    QCollator collator;
    // Numeric mode orders digits by value, so "Dept 9" comes before "Dept 10". stable_sort keeps
    // the store's order for rows equal in both department and name.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&collator](const TRollCallRow& a, const TRollCallRow& b) {
        if (const int d = collator.compare(a.Department, b.Department))
            return d < 0;
        return collator.compare(a.Name, b.Name) < 0;
    });
    return TStoreResult::Done();
}

void PrintRollCall(const std::vector<TRollCallRow>& rows, const QDateTime& at, QPrinter& printer)
{
    const QLocale locale;
    QString html = QStringLiteral("<h2>%1</h2><p>%2<br>%3</p>")
                       .arg(Tr("Roll call").toHtmlEscaped(),
                            locale.toString(at, QLocale::ShortFormat).toHtmlEscaped(),
                            TrFormat("%d persons inside", {QString::number(rows.size())}).toHtmlEscaped());
    const QString header = QStringLiteral("<tr><th align=\"left\">%1</th><th align=\"left\">%2</th><th align=\"left\">%3</th>"
                                          "<th align=\"left\">%4</th></tr>")
                               .arg(Tr("Name").toHtmlEscaped(), Tr("Cardnumber").toHtmlEscaped(),
                                    Tr("Last seen").toHtmlEscaped(), Tr("Node").toHtmlEscaped());
    QString department;
    bool first = true;
    for (const TRollCallRow& row : rows) {
        // A new table starts whenever the department changes, so each department must be
        // contiguous in rows; an unsorted list would print one department under several headings.
        if (first || row.Department != department) {
            if (!first)
                html += QStringLiteral("</table>");
            department = row.Department;
            first = false;
            html += QStringLiteral("<h3>%1</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\">")
                        .arg((department.isEmpty() ? Tr("(no department)") : department).toHtmlEscaped())
                  + header;
        }
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(row.Name.toHtmlEscaped(), row.CardNumber.toHtmlEscaped(),
                         locale.toString(row.LastSeen, QLocale::ShortFormat).toHtmlEscaped(), row.Node.toHtmlEscaped());
    }
    // An empty list opens no table, so only the heading and a count of 0 are printed.
    if (!first)
        html += QStringLiteral("</table>");
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
}

void RunRollCall(TWorkstation& workstation, QWidget* parent)
{
    std::vector<TRollCallRow> rows;
    // The list is read before any printer is chosen, so a read failure is reported without showing
    // the print dialog.
    if (const TStoreResult read = LoadRollCall(workstation, rows); !read) {
        ShowError(parent, TrFormat("The attendance list could not be read: %s", {read.Reason()}));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Tr("Roll call"));
    // Cancelling the dialog prints nothing and logs nothing.
    if (!Dialogs().Print(parent, printer))
        return;
    PrintRollCall(rows, QDateTime::currentDateTime(), printer);
    workstation.ActionLog().Log(QStringLiteral("Printed roll call of %1 card holders").arg(rows.size()));
}
