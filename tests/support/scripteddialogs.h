#pragma once
#include "qtprint.h"
#include "ui/dialogservice.h"

#include <QList>
#include <QString>
#include <functional>

// Answers every dialog of the program from a script and records what was asked.
// Installed for its lifetime.
class TScriptedDialogs : public TDialogService {
public:
    struct TCall {
        QString Kind; // "warning", "error", "information", "confirmation", "open", "save", "input", "print", "exec"
        QString Text;
    };

    TScriptedDialogs();
    ~TScriptedDialogs() override;

    QList<TCall> Calls;
    QList<TAnswer> Answers;          // message answers in order; default OK / Yes
    QStringList FileNames;           // open/save answers in order; default "" (cancelled)
    QList<std::optional<QString>> Inputs; // input box answers; default cancelled
    bool PrintAccepted = true;
    QString PrintFile;               // when set, an accepted print goes to this PDF file
    std::function<int(QDialog&)> OnExec; // default: rejected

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
