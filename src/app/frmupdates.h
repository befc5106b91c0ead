#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class TUpdaterLibrary;
class TZEPActionLog;

// What the update check needs from around it.
struct TUpdateCheckContext {
    TUpdaterLibrary* Library = nullptr;
    TZEPActionLog* ActionLog = nullptr;
    QString OwnVersion;      // major.minor.release.build of this program
    QString ServiceAddress;  // base address of the update service
    QString Language;        // language code handed to the library
    QString ProgramFolder;   // with trailing separator
    QString TempFolder;      // with trailing separator
    QString ExecutablePath;  // the workstation program itself
    // Starts the updater program with its arguments.
    std::function<void(const QString& program, const QStringList& arguments)> StartUpdater;
    // Ends the workstation in order (the updater replaces its files).
    std::function<void()> EndWorkstation;
};
// The context of the running program: the updater library of the program folder, the version,
// the service address of the settings file ([updates] url), the updater started detached and
// the frame closed to end.
TUpdateCheckContext ProgramUpdateCheckContext(TUpdaterLibrary* library, TZEPActionLog* actionLog,
                                              std::function<void()> endWorkstation);

// Checks for a newer version through the updater library when it becomes active, writing its
// progress into the dialog, and hands a chosen update to the updater program.
class TfrmUpdates : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdates(const TUpdateCheckContext& context, QWidget* parent = nullptr);
    ~TfrmUpdates() override;

    // The check; runs once by itself when the dialog is first shown.
    void RunCheck();
    QString LogText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Append(const QString& line);
    void Finish(); // frees the library and appends "Finished"
    bool Check();  // true when it ended the workstation

    TUpdateCheckContext FContext;
    QPlainTextEdit* txtLog;
    bool FStarted = false;
    bool FClosingLogged = false;
};
