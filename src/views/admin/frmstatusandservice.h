#pragma once
#include "store/storeresult.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfrmStatusAndService;
}
class QPushButton;
class QTimer;
class TViewHost;
class TWorkstation;
class TZEPServer;

// The maintenance desk: the controller's versions, its service, fire and ping commands, the
// database's counts and clean-ups, uploads and resets of the controller's tables, and a debug
// entry that sends one raw packet.
class TfrmStatusAndService : public QWidget {
    Q_OBJECT
public:
    TfrmStatusAndService(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmStatusAndService() override;

    // What the status timer shows: the versions of the controller's last status report.
    void ShowStatus();
    // The Database tab's counts; the date picker goes back to today minus 31 days.
    void RefreshDatabase();
    bool StatusTimerActive() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Upload(QPushButton* button, bool (TZEPServer::*upload)(), const char* done);
    void Reset(const char* question, void (TZEPServer::*reset)());
    void cmdServiceUploadCardHoldersClick();
    void cmdDBMutCleanClick();
    // Asks, runs the clean-up and shows the counts again.
    void Clean(const QString& question, const std::function<TStoreResult()>& clean);
    void cmdSendCommandClick();

    std::unique_ptr<Ui::TfrmStatusAndService> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QTimer* FStatusTimer;
};
