#pragma once
#include "cardholderviews.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmCardIdent;
}
class QTimer;
class TViewHost;
class TWorkstation;

// Tells whether the controller knows a presented or typed card and who holds it according to
// the database; opens the card holder from there.
class TfrmCardIdent : public QWidget {
    Q_OBJECT
public:
    TfrmCardIdent(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmCardIdent() override;

    // "Go": asks the controller (waiting 500 ms while packets keep coming in) and the database.
    void cmdIdentClick();
    // The enrolment poll (every 100 ms).
    void TimerTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmCardIdent> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QTimer* FTimer;
    QVector<TDepartment> FDepartments;
    bool FBusy = false;
};
