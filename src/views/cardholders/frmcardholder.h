#pragma once
#include "cardholderviews.h"

#include "common/publictypes.h"
#include "store/cardholderstore.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmCardHolder;
}
class QPrinter;
class QTimer;
class TfrmCardHolders;
class TViewHost;
class TWorkstation;
struct TZEPNode;

// The card holder editor: a new card holder from a card presented at the enrolment reader (or a
// typed number), or an existing one loaded by OpenCardHolder. OK writes the database and brings
// the controller up to date; the editor then closes itself.
class TfrmCardHolder : public QWidget {
    Q_OBJECT
public:
    // owner: the card holders list that opened an empty editor (it reloads after a save), or null.
    TfrmCardHolder(TWorkstation& workstation, TViewHost& host, TfrmCardHolders* owner = nullptr, QWidget* parent = nullptr);
    ~TfrmCardHolder() override;

    // Loads an existing card holder; false (the editor stays a new-card editor) unless exactly
    // one row that is not deleted has the number.
    bool LoadCardHolder(const QString& card);

    // What the image step will do: 0 leave the file alone, 1 save the loaded picture, 2 delete the file.
    int ImageAction() const { return FImageAction; }
    bool Editing() const { return FEditing; }
    QString OriginalNumber() const { return FOriginalNumber; }

    // The card-holder sheet on a printer that is already set up (the print button asks for one first).
    void PrintCard(QPrinter& printer);

    // The card-status poll (every 50 ms while the editor is shown).
    void TimerTimer();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TLocalNode {
        TZEPNode* Node;
        bool LocalNodeFlag;
    };

    void cmdOKClick();
    void cmdCustomNumberCheckClick();
    void cmdLoadImageClick();
    void cmdCreditsSetClick();
    void cmdPrintListClick();
    void SendCreditRequest();
    TCardHolder BuildCardHolder() const;
    // What OK asks the store to save, the photograph included.
    TCardHolderSave BuildSave() const;
    // Whether the card on screen may be saved: a valid card, and a replacement the operator confirmed.
    bool MaySave(const TCardHolder& holder);
    void ReloadOwnerAndClose();

    std::unique_ptr<Ui::TfrmCardHolder> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QPointer<TfrmCardHolders> FOwner;
    QTimer* FTimer;
    bool FEditing = false;
    QString FOriginalNumber;
    int FImageAction = 0;
    bool FSaving = false;
    bool FCardShown = false; // a card number is on screen (no longer "Waiting for card")
    int FCardStatus = 0;     // the controller's answer about it: 2 = free ("OK"), 1 = known, 0 = none yet
    QImage FPicture;            // the picture loaded with "Load image..."
    QByteArray FPictureFile;    // its file contents when it was a JPEG (kept byte for byte)
    QVector<TDepartment> FDepartments;
    QVector<TLocalNode> FLocalNodes;
};
