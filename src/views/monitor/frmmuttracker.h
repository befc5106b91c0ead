#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;
class TViewHost;
class TWorkstation;
struct TMutationRow;

// A guard's desk view: for each access decision the controller gives, the card holder's
// photograph (or the default picture beside the program) with the name, the decision and, for a
// refusal, the reason. Each event replaces the previous one.
class TfrmMutTracker : public QWidget {
    Q_OBJECT
public:
    TfrmMutTracker(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmMutTracker() override;

    // The picture file shown, empty when none.
    QString PictureFile() const { return FPictureFile; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowAccess(const TMutationRow& row, bool withReason);
    void ShowPicture(const QString& file);
    void ScalePicture();

    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QLabel* imgUser;
    QWidget* pnlUser;
    QLabel* Label1;
    QLabel* lblMsgTitle;
    QLabel* lblMessage;
    QLabel* lblSubMessage;
    QString FDefaultPicture; // empty when there was none when the view opened
    QString FPictureFile;
    QPixmap FPicture;
    bool FFramed = false;
};
