/*
 * Edits the site options: four caption fields and a print picture. Captions and the current
 * picture are read at construction through TOptionStore's static accessors. FPicture keeps the
 * image at full size while the preview shows a scaled copy. OK encodes FPicture as BMP into the
 * options and saves them through the given store or, without one, through TOptionStore::Write.
 * Only a successful save closes the dialog.
 */
#include "frmoptions.h"
#include "ui_frmoptions.h"

#include "common/programfolder.h"
#include "common/translation.h"
#include "store/optionstore.h"
#include "ui/dialogservice.h"

#include <QBuffer>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>

namespace {
// Builds one pattern per format the image reader supports; for the formats "png" and "jpg" the
// result is "Pictures (*.png *.jpg)", with only the word translated.
QString PictureFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return Tr("Pictures") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

TfrmOptions::TfrmOptions(QWidget* parent, TOptionStore* store)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmOptions>()), FStore(store)
{
    ui->setupUi(this);
    const QStringList captions = TOptionStore::Captions();
    QLineEdit* const edits[4] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4};
    // value(n) returns an empty string when fewer than four captions are stored, so the missing
    // fields stay empty.
    for (int n = 0; n < 4; ++n)
        edits[n]->setText(captions.value(n));
    const QString current = TOptionStore::PictureFile();
    // Without a picture file the preview stays empty and FPicture stays null.
    if (QFileInfo::exists(current))
        LoadPicture(current);

    connect(ui->cmdLoadImage, &QPushButton::clicked, this, &TfrmOptions::cmdLoadImageClick);
    connect(ui->cmdLoadDefault, &QPushButton::clicked, this, &TfrmOptions::cmdLoadDefaultClick);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmOptions::cmdOKClick);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void TfrmOptions::ShowModal()
{
    Dialogs().Exec(*this);
}

void TfrmOptions::LoadPicture(const QString& file)
{
    QImage picture(file);
    if (picture.isNull())
        return;
    FPicture = picture;
    // Only the preview is scaled, to the label's minimum size with its aspect ratio kept; OK saves
    // the unscaled FPicture.
    ui->imgPrint->setPixmap(QPixmap::fromImage(FPicture).scaled(ui->imgPrint->minimumSize(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
}

void TfrmOptions::cmdLoadImageClick()
{
    const QString file = Dialogs().OpenFileName(this, Tr("Load image..."), ProgramFolder(), PictureFilter());
    // An empty name means the file dialog was cancelled, and the current picture stays.
    if (!file.isEmpty())
        LoadPicture(file);
}

void TfrmOptions::cmdLoadDefaultClick()
{
    LoadPicture(ProgramFile(QStringLiteral("printdefault.bmp")));
}

void TfrmOptions::cmdOKClick()
{
    TSiteOptions options;
    for (const QLineEdit* edit : {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4})
        options.Captions << edit->text();
    // With no picture loaded, options.Picture stays empty.
    if (!FPicture.isNull()) {
        QBuffer bitmap(&options.Picture);
        bitmap.open(QIODevice::WriteOnly);
        // The buffer writes the BMP bytes straight into options.Picture. If encoding fails,
        // nothing is saved, the captions included, and the dialog stays open.
        if (!FPicture.save(&bitmap, "BMP")) {
            ShowError(this, TrFormat("The print image could not be saved as %s.", {TOptionStore::PictureFile()}));
            return;
        }
    }
    // The given store is used when present; otherwise the static writer saves the options.
    const TStoreResult result = FStore ? FStore->Save(options) : TOptionStore::Write(options);
    if (!result) {
        ShowError(this, TrFormat("The options could not be saved: %s", {result.Reason()}));
        return;
    }
    accept();
}
