#pragma once
#include <QDialog>
#include <QImage>

#include <memory>

namespace Ui {
class TfrmOptions;
}
class TOptionStore;

// The installation's presentation settings: the captions of the card holders' free fields 1-4
// (program settings file) and the card print's background picture (printimage.bmp in the program
// folder). Made once and kept: Cancel leaves the files alone, and the next opening shows what was
// typed or loaded before it. With the site's option store OK also records the change in the audit
// trail; a save that fails keeps the dialog open.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr, TOptionStore* store = nullptr);
    ~TfrmOptions() override;

    // Shows the dialog modally through the dialog service.
    void ShowModal();
    // The picture the preview holds (null when none).
    const QImage& Picture() const { return FPicture; }

protected:
    // The dialog lives for the whole run: a language switch retranslates it.
    void changeEvent(QEvent* event) override;

private:
    void cmdLoadImageClick();
    void cmdLoadDefaultClick();
    void cmdOKClick();
    // Shows the picture when it could be read; an unreadable file changes nothing.
    void LoadPicture(const QString& file);
    std::unique_ptr<Ui::TfrmOptions> ui;
    TOptionStore* FStore;
    QImage FPicture;
};
