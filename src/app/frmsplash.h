#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmSplash;
}
class QProgressBar;

// Borderless start-up window, centred on the screen; start-up steps write their progress here.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;
    // Shows the text in lblLoading and repaints at once.
    void SetProgressText(const QString& text);
    QString ProgressText() const;
    QProgressBar* ProgressBar() const;

private:
    std::unique_ptr<Ui::TfrmSplash> ui;
};
