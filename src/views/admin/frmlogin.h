#pragma once
#include "common/publictypes.h"
#include "common/zepprofile.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmLogin;
}
class TMyDBConnector;
class TZEPActionLog;
class TZEPDataLog;

// What the login dialog works on: the main window's program-wide objects and displays.
struct TLoginContext {
    TProfileList* Profiles = nullptr;
    std::unique_ptr<TMyDBConnector>* DBConnector = nullptr;
    TZEPActionLog* ActionLog = nullptr;
    TZEPDataLog* DataLog = nullptr;
    std::function<void(const QString&)> SetDBStatus;    // status panel 1 ("DB: %s")
    std::function<void(const QString&)> SetSplashText;  // progress text of the splash
    std::function<void()> ManageProfiles;               // runs the profile dialog and reloads the list
};

// Picks the connection profile (which opens its database) and checks the operator.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(const TLoginContext& context, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // Set when the dialog closes with OK.
    TSecurityUser CurrentUser;
    int ActiveProfileIndex = -1;

    // Creates and connects the connector of a profile (with the schema check as its connect
    // callback); the status texts go to setStatus.
    static std::unique_ptr<TMyDBConnector> ConnectProfile(const TZEPProfile& profile, TZEPActionLog* actionLog,
                                                          TZEPDataLog* dataLog,
                                                          const std::function<void(const QString&)>& setStatus);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillProfileList();
    void ProfileSelected(int index);
    void cmdOKClick();
    void cmdManageProfilesClick();

    std::unique_ptr<Ui::TfrmLogin> ui;
    TLoginContext FContext;
    QString FLastProfile;
    bool FMoved = false;
};
