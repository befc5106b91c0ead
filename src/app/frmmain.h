#pragma once
#include "app/alarmsound.h"
#include "workstation/workstation.h"
#include "ui/mdiviewhost.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <functional>
#include <memory>

class QPushButton;

namespace Ui {
class TfrmMain;
}
class QActionGroup;
class QLabel;
class QMdiArea;
class TfrmSplash;
class TfrmMutations;

// The workstation's frame: toolbar, menus, status bar, fire banner, the area of child windows,
// language switch and window list. It observes the workstation and hosts the views; the
// program-wide objects belong to the workstation.
class TfrmMain : public QMainWindow, public TMdiViewHost {
    Q_OBJECT
public:
    // Runs the start-up sequence on the workstation (a workstation of its own when none is
    // given); the splash (may be null) shows its progress.
    explicit TfrmMain(TfrmSplash* splash = nullptr, TWorkstation* workstation = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override; // the frame's part of the shutdown, then the workstation's when it is its own

    TWorkstation& Workstation() { return *FWorkstation; }
    bool LoginSucceeded() const { return FWorkstation->LoginSucceeded(); }

    // The last start-up steps once the login succeeded: the live list (loaded with the splash's
    // progress bar), the views, then the event path is opened and the nodes are pinged.
    void CompleteStartup(TfrmSplash* splash);
    TfrmMutations* Mutations() { return FMutations; }

    // Status bar panel text as shown ("Device: connected").
    QString StatusPanelText(TStatusPanel panel) const;

    // Language of the main window (menu and settings file): "en" or "nl".
    void SwitchLanguage(const QString& code);

    QList<QMdiSubWindow*> ChildViews() const { return ChildWindows(); }
    QMdiArea* MdiArea() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartUp(TfrmSplash* splash);
    bool SecondStartupStage(TfrmSplash* splash);
    // Check marks of the language menu and the frame's texts in the current language.
    void ShowLanguage();
    void ApplyRights(unsigned rights);
    void FillMapsMenu();
    void ShowStatus(TStatusPanel panel);
    void ShowEventStoreWarning();
    // The number of open alarms in the status bar, and the sound while there are any.
    void ShowAlarms();
    void ShowServerStatus();
    void ShowFireMode();
    void ShowServiceMode(bool open);
    void ShowMessagePanel(const QColor& colour, const QString& colourName, const QString& text);
    void cmdResetFireClick();
    void SetUpToolBar();
    void SetUpStatusBar();
    void ConnectMenus();
    void ConnectWorkstation();
    void Retranslate();
    void FillWindowMenu();
    void ShowHelpContents();
    void ShowAbout();
    void CheckForUpdates();
    void OpenDataDirectory();

    std::unique_ptr<Ui::TfrmMain> ui;
    std::unique_ptr<TWorkstation> FOwnWorkstation;
    TWorkstation* FWorkstation;
    TfrmMutations* FMutations = nullptr;
    QLabel* FPanels[3] = {};
    QLabel* FEventStoreWarning = nullptr;
    QPushButton* FAlarmCount = nullptr;
    TAlarmSound FAlarmSound;
    QActionGroup* FLanguageGroup = nullptr;
    QList<QAction*> FWindowListActions;
};
