#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmSplash;
}
class QProgressBar;

// Borderless start-up window, centred on the screen; start-up steps write their progress here.
// It steps aside while a dialog is up (the login, a question, a message box), so the operator
// never types into a window it covers, and comes back when the dialogs are gone.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;
    // Shows the text in lblLoading and repaints at once.
    void SetProgressText(const QString& text);
    QString ProgressText() const;
    QProgressBar* ProgressBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hidden while any dialog is shown, shown again after the last one while it is wanted.
    void FollowDialogs();
    bool FHiddenForDialog = false;
    std::unique_ptr<Ui::TfrmSplash> ui;
};
