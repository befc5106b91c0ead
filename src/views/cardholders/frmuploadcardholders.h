#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class TfrmUploadCardHolders;
}
class QTimer;
class TViewHost;
class TWorkstation;

// A borderless modal progress dialog that sends every card holder that is not deleted to the
// controller, one after the other, and closes itself when done. Incoming packets keep being
// handled between the steps.
class TfrmUploadCardHolders : public QDialog {
    Q_OBJECT
public:
    TfrmUploadCardHolders(TWorkstation& workstation, TViewHost& host);
    ~TfrmUploadCardHolders() override;

    // Shows the dialog modally through the dialog service and runs the upload.
    static void Execute(TWorkstation& workstation, TViewHost& host);

    // The upload itself (run once, when the dialog is first shown).
    void Upload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmUploadCardHolders> ui;
    TWorkstation& FWorkstation;
    QTimer* FCloseTimer;
    bool FStarted = false;
};
