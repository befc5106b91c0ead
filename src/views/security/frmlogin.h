#pragma once
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmLogin;
}
class TWorkstation;

// What the login dialog works on.
struct TLoginContext {
    TWorkstation* Workstation = nullptr;
    std::function<void()> ManageProfiles; // runs the profile dialog and reloads the list
};

// Picks the connection profile (which opens its database) and checks the operator.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(const TLoginContext& context, QWidget* parent = nullptr);
    ~TfrmLogin() override;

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
