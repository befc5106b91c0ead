#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// Kinds and buttons of the workstation's modal message boxes.
enum class TMessageKind { Warning, Error, Information, Confirmation };
enum class TButtons { OK, YesNo, OKCancel };
enum class TAnswer { OK, Yes, No, Cancel };

// Every modal question, message box, file dialog, input box, print dialog and modal form
// of the program goes through this service. Production shows the real Qt dialogs; tests
// install a scripted service that answers and records them.
class TDialogService {
public:
    virtual ~TDialogService() = default;

    virtual TAnswer Message(QWidget* parent, TMessageKind kind, const QString& text, TButtons buttons) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    // A file name to write: the dialog adds defaultSuffix (no dot; may be empty) to a name typed
    // without one. It does not ask about replacing an existing file; ChooseExportFile does.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter, const QString& defaultSuffix) = 0;
    virtual std::optional<QString> InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                            const QString& value) = 0;
    // Lets the operator choose a printer; false when cancelled.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
    // Runs one of the program's own forms modally; returns its result code.
    virtual int Exec(QDialog& dialog) = 0;
};

// The installed service (the Qt one unless a test installed another).
TDialogService& Dialogs();
// Installs a service; returns the previous one. nullptr restores the Qt service.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// Shorthands for the common boxes.
void ShowWarning(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
bool AskYesNo(QWidget* parent, const QString& text); // a confirmation with Yes/No; true for Yes

// Production service: the real Qt dialogs.
class TQtDialogService : public TDialogService {
public:
    TAnswer Message(QWidget* parent, TMessageKind kind, const QString& text, TButtons buttons) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter, const QString& defaultSuffix) override;
    std::optional<QString> InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                    const QString& value) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    int Exec(QDialog& dialog) override;
};
