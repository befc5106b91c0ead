#pragma once
#include <QDialog>
#include <QImage>

#include "db/audittrail.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmOptions;
}

// The installation's presentation settings: the captions of the card holders' free fields 1-4
// (program settings file) and the card print's background picture (printimage.bmp in the program
// folder). Made once and kept: Cancel leaves the files alone, and the next opening shows what was
// typed or loaded before it.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Shows the dialog modally through the dialog service.
    void Execute();
    // The picture the preview holds (null when none).
    const QImage& Picture() const { return FPicture; }
    // The settings as they were and as OK left them (key "settings": the captions and a digest
    // of the print picture), for the audit trail.
    std::function<void(const TAuditRows& before, const TAuditRows& after)> OnSaved;
    static QString PictureField() { return QStringLiteral("printimage.bmp"); }

protected:
    // The dialog lives for the whole run: a language switch retranslates it.
    void changeEvent(QEvent* event) override;

private:
    void cmdLoadImageClick();
    void cmdLoadDefaultClick();
    void cmdOKClick();
    // Shows the picture when it could be read; an unreadable file changes nothing.
    void LoadPicture(const QString& file);
    // The settings files as they are now.
    TAuditRows SavedSettings() const;

    std::unique_ptr<Ui::TfrmOptions> ui;
    QImage FPicture;
};
