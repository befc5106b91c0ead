/*
 * Chooses the file that an export writes and runs the export around that choice. ChooseExportFile
 * loops: it asks for a name, completes the suffix, and asks about replacing an existing file,
 * reopening the dialog at a refused name. RunExport disables the button while the export runs and
 * shows the writer's error. The table overload offers the three export types.
 */
#include "exportfile.h"

#include "common/translation.h"
#include "ui/dialogservice.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>

QString ChooseExportFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix)
{
    QString start;
    // The loop ends only when the operator cancels, picks a name that is free, or agrees to
    // replace an existing file.
    for (;;) {
        QString file = Dialogs().SaveFileName(parent, caption, start, filter, suffix);
        if (file.isEmpty())
            return QString();
        // A dialog that left the suffix out: the name written is the one asked about.
        if (!suffix.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(file))
            return file;
        if (AskYesNo(parent, TrFormat("%s already exists.\nDo you want to replace it?", {QDir::toNativeSeparators(file)})))
            return file;
        // Declining to replace the file reopens the dialog starting at that file.
        start = file;
    }
}

void RunExport(QWidget* parent, QAbstractButton* button, const QString& caption, const QString& filter, const QString& suffix,
               const std::function<bool(const QString& file, QString& error)>& write)
{
    // The button stays disabled for the whole choice and write, and it is enabled again after a
    // cancel or an error too.
    button->setEnabled(false);
    const QString file = ChooseExportFile(parent, caption, filter, suffix);
    QString error;
    // A cancel gives an empty name, so nothing is written and no error is shown.
    if (!file.isEmpty() && !write(file, error))
        ShowError(parent, error);
    button->setEnabled(true);
}

void RunExport(QWidget* parent, QAbstractButton* button, const QString& caption, const std::function<TExportTable()>& table)
{
    // The three types are joined with ";;", so SaveFileName adds the suffix of the chosen type,
    // with "xls" as the fallback; table() is called only inside the writer, once a file has been
    // chosen.
    const QString filter = Tr("Excel Files (*.xls)") + QStringLiteral(";;") + Tr("Excel Workbooks (*.xlsx)") + QStringLiteral(";;")
        + Tr("CSV Files (*.csv)");
    RunExport(parent, button, caption, filter, QStringLiteral("xls"),
              [&table](const QString& file, QString& error) { return WriteExportFile(file, table(), error); });
}
