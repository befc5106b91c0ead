/*
 * Installs a scripted dialog service for the object's lifetime: the constructor registers an owned
 * forwarder, and the destructor clears the service. Each dialog call is appended to Calls as a
 * kind and a text. It is then answered from the front of its queue (Answers, FileNames or Inputs),
 * or with a fixed default once that queue is empty. Print follows PrintAccepted and PrintFile, and
 * Exec follows OnExec.
 */
#include "scripteddialogs.h"

#include <QPrinter>

#include <QDialog>

namespace {
// The Qt service stays behind while the scripted one is installed.
class TForward : public TDialogService {
public:
    // SetDialogService takes a unique_ptr, so this small object is what gets owned and installed.
    // The test keeps the scripted object itself, reached through this pointer, which this object
    // does not own.
    explicit TForward(TScriptedDialogs* target) : FTarget(target) {}
    TAnswer Message(QWidget* p, TMessageKind k, const QString& t, TButtons b) override { return FTarget->Message(p, k, t, b); }
    QString OpenFileName(QWidget* p, const QString& c, const QString& d, const QString& f) override { return FTarget->OpenFileName(p, c, d, f); }
    QString SaveFileName(QWidget* p, const QString& c, const QString& d, const QString& f, const QString& s) override { return FTarget->SaveFileName(p, c, d, f, s); }
    std::optional<QString> InputBox(QWidget* p, const QString& c, const QString& pr, const QString& v) override { return FTarget->InputBox(p, c, pr, v); }
    bool Print(QWidget* p, QPrinter& printer) override { return FTarget->Print(p, printer); }
    int Exec(QDialog& d) override { return FTarget->Exec(d); }

private:
    TScriptedDialogs* FTarget;
};
} // namespace

TScriptedDialogs::TScriptedDialogs()
{
    SetDialogService(std::make_unique<TForward>(this));
}

TScriptedDialogs::~TScriptedDialogs()
{
    SetDialogService(nullptr);
}

TAnswer TScriptedDialogs::Message(QWidget*, TMessageKind kind, const QString& text, TButtons buttons)
{
    // Indexed by the kind's numeric value, so this table's order has to match the order of
    // TMessageKind's enumerators.
    static const char* const kinds[] = {"warning", "error", "information", "confirmation"};
    Calls.append({kinds[int(kind)], text});
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    // With no scripted answer left, a Yes/No question gets Yes and any other set of buttons gets
    // OK.
    return buttons == TButtons::YesNo ? TAnswer::Yes : TAnswer::OK;
}

QString TScriptedDialogs::OpenFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    Calls.append({"open", caption});
    return FileNames.isEmpty() ? QString() : FileNames.takeFirst();
}

QString TScriptedDialogs::SaveFileName(QWidget*, const QString& caption, const QString&, const QString&, const QString&)
{
    Calls.append({"save", caption});
    // Open and save dialogs take from the same FileNames queue, so scripted names are used up in
    // call order across both kinds.
    return FileNames.isEmpty() ? QString() : FileNames.takeFirst();
}

std::optional<QString> TScriptedDialogs::InputBox(QWidget*, const QString& caption, const QString&, const QString&)
{
    Calls.append({"input", caption});
    return Inputs.isEmpty() ? std::nullopt : Inputs.takeFirst();
}

bool TScriptedDialogs::Print(QWidget*, QPrinter& printer)
{
    Calls.append({"print", QString()});
    // The printer is redirected to a PDF file only when the print is accepted and a file is set;
    // otherwise it is left as the caller set it up.
    if (PrintAccepted && !PrintFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintFile);
    }
    return PrintAccepted;
}

int TScriptedDialogs::Exec(QDialog& dialog)
{
    Calls.append({"exec", dialog.objectName()});
    // The dialog is recorded by its objectName. Without OnExec, every dialog counts as rejected.
    return OnExec ? OnExec(dialog) : QDialog::Rejected;
}
