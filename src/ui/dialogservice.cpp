/*
 * Holds the process-wide dialog service, the shorthand boxes built on it, and the Qt
 * implementation. Installed keeps one service in a function-local static made on first use;
 * Dialogs returns it, and SetDialogService swaps another in. Every shorthand goes through Dialogs,
 * so an installed test service sees them all. TQtDialogService maps the program's kinds, buttons
 * and answers onto Qt's message box, and it wraps the file, input and print dialogs.
 */
#include "dialogservice.h"

#include "common/translation.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

std::unique_ptr<TDialogService>& Installed()
{
    // Created on the first call and kept until exit; returning the reference lets SetDialogService
    // swap the service in place.
    static std::unique_ptr<TDialogService> service = std::make_unique<TQtDialogService>();
    return service;
}

} // namespace

TDialogService& Dialogs()
{
    return *Installed();
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service)
{
    // A null replacement becomes a fresh Qt service, so Dialogs always has a service to
    // dereference.
    if (!service)
        service = std::make_unique<TQtDialogService>();
    // After the swap, service holds the previous one, which goes back to the caller to keep or to
    // reinstall later.
    std::swap(service, Installed());
    return service;
}

void ShowWarning(QWidget* parent, const QString& text)
{
    Dialogs().Message(parent, TMessageKind::Warning, text, TButtons::OK);
}

void ShowError(QWidget* parent, const QString& text)
{
    Dialogs().Message(parent, TMessageKind::Error, text, TButtons::OK);
}

void ShowInformation(QWidget* parent, const QString& text)
{
    Dialogs().Message(parent, TMessageKind::Information, text, TButtons::OK);
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    // Any answer other than Yes gives false.
    return Dialogs().Message(parent, TMessageKind::Confirmation, text, TButtons::YesNo) == TAnswer::Yes;
}

TAnswer TQtDialogService::Message(QWidget* parent, TMessageKind kind, const QString& text, TButtons buttons)
{
    // The switch below sets the icon and the translated title for each of the four kinds.
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    switch (kind) {
    case TMessageKind::Warning: icon = QMessageBox::Warning; title = Tr("Warning"); break;
    case TMessageKind::Error: icon = QMessageBox::Critical; title = Tr("Error"); break;
    case TMessageKind::Information: icon = QMessageBox::Information; title = Tr("Information"); break;
    case TMessageKind::Confirmation: icon = QMessageBox::Question; title = Tr("Confirm"); break;
    }
    // The box starts with no buttons; translated ones are added below so that their labels follow
    // the program's language.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    switch (buttons) {
    case TButtons::OK: box.addButton(Tr("OK"), QMessageBox::AcceptRole); break;
    case TButtons::YesNo:
        // Yes is the default button for YesNo and OK for OKCancel; a lone OK gets no explicit
        // default.
        box.setDefaultButton(box.addButton(Tr("&Yes"), QMessageBox::YesRole));
        box.addButton(Tr("&No"), QMessageBox::NoRole);
        break;
    case TButtons::OKCancel:
        box.setDefaultButton(box.addButton(Tr("OK"), QMessageBox::AcceptRole));
        box.addButton(Tr("Cancel"), QMessageBox::RejectRole);
        break;
    }
    box.exec();
    // The answer comes from the role of the clicked button, not from its label.
    const QMessageBox::ButtonRole role = box.buttonRole(box.clickedButton());
    switch (role) {
    case QMessageBox::YesRole: return TAnswer::Yes;
    case QMessageBox::NoRole: return TAnswer::No;
    case QMessageBox::RejectRole: return TAnswer::Cancel;
    // AcceptRole and any other role end here, giving OK for the OK and OKCancel boxes and No for a
    // YesNo box.
    default: return buttons == TButtons::YesNo ? TAnswer::No : TAnswer::OK;
    }
}

QString TQtDialogService::OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString TQtDialogService::SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With several file types a name typed without a suffix gets the one of the type chosen
    // ("*.xlsx" adds "xlsx"), so the file is written in the format it is named after.
    const bool severalTypes = filter.contains(QLatin1String(";;"));
    // Example: the filter "A (*.xls);;B (*.csv)" contains ";;", so no default suffix is set here,
    // and the suffix is taken from the chosen type below.
    if (!severalTypes)
        dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the caller asks about the final name
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when nothing was selected.
    QString file = dialog.selectedFiles().value(0);
    if (severalTypes && !file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
        // The pattern captures the extension of the first "*.ext" in the chosen filter. For "Excel
        // Workbooks (*.xlsx)" it captures "xlsx", so a typed "report" becomes "report.xlsx". A
        // filter without such a pattern falls back to defaultSuffix.
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch match = pattern.match(dialog.selectedNameFilter());
        const QString suffix = match.hasMatch() ? match.captured(1) : defaultSuffix;
        // When both the filter and defaultSuffix give no suffix, the name stays as typed.
        if (!suffix.isEmpty())
            file += QLatin1Char('.') + suffix;
    }
    return file;
}

std::optional<QString> TQtDialogService::InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                                  const QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // A cancel gives nullopt, which callers can tell apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

bool TQtDialogService::Print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // The dialog edits the given printer's settings in place.
    return dialog.exec() == QDialog::Accepted;
}

int TQtDialogService::Exec(QDialog& dialog)
{
    return dialog.exec();
}
