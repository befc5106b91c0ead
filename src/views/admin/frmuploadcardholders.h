#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class TfrmUploadCardHolders;
}
class QTimer;
class TfrmMain;

// A borderless modal progress dialog that sends every card holder that is not deleted to the
// controller, one after the other, and closes itself when done. Incoming packets keep being
// handled between the steps.
class TfrmUploadCardHolders : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUploadCardHolders(TfrmMain& main);
    ~TfrmUploadCardHolders() override;

    // Shows the dialog modally through the dialog service and runs the upload.
    static void Execute(TfrmMain& main);

    // The upload itself (run once, when the dialog is first shown).
    void Upload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmUploadCardHolders> ui;
    TfrmMain& FMain;
    QTimer* FCloseTimer;
    bool FStarted = false;
};
