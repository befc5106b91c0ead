#include "frmoptions.h"
#include "ui_frmoptions.h"

#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "ui/dialogservice.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>

namespace {
const QString Section = QStringLiteral("settings");
const QString PrintImage = QStringLiteral("printimage.bmp");

QString PictureFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return Tr("Pictures") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmOptions>())
{
    ui->setupUi(this);
    const TIniFile settings(ProgramSettingsFile());
    QLineEdit* const edits[4] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4};
    for (int n = 0; n < 4; ++n)
        edits[n]->setText(settings.ReadString(Section, QStringLiteral("custom%1").arg(n + 1), QStringLiteral("Custom %1").arg(n + 1)));
    const QString current = ProgramFile(PrintImage);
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

void TfrmOptions::Execute()
{
    Dialogs().Exec(*this);
}

void TfrmOptions::LoadPicture(const QString& file)
{
    QImage picture(file);
    if (picture.isNull())
        return;
    FPicture = picture;
    ui->imgPrint->setPixmap(QPixmap::fromImage(FPicture).scaled(ui->imgPrint->minimumSize(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
}

void TfrmOptions::cmdLoadImageClick()
{
    const QString file = Dialogs().OpenFileName(this, Tr("Load image..."), ProgramFolder(), PictureFilter());
    if (!file.isEmpty())
        LoadPicture(file);
}

void TfrmOptions::cmdLoadDefaultClick()
{
    LoadPicture(ProgramFile(QStringLiteral("printdefault.bmp")));
}

TAuditRows TfrmOptions::SavedSettings() const
{
    const TIniFile settings(ProgramSettingsFile());
    TAuditFields fields;
    for (int n = 1; n <= 4; ++n) {
        const QString key = QStringLiteral("custom%1").arg(n);
        fields.push_back({key, settings.ReadString(Section, key, QStringLiteral("Custom %1").arg(n))});
    }
    QFile picture(ProgramFile(PrintImage));
    fields.push_back({PictureField(), picture.open(QIODevice::ReadOnly)
                                          ? QString::fromLatin1(QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Sha256).toHex())
                                          : QString()});
    return {{Section, fields}};
}

void TfrmOptions::cmdOKClick()
{
    const TAuditRows before = OnSaved ? SavedSettings() : TAuditRows();
    TIniFile settings(ProgramSettingsFile());
    const QLineEdit* const edits[4] = {ui->txtCustom1, ui->txtCustom2, ui->txtCustom3, ui->txtCustom4};
    for (int n = 0; n < 4; ++n)
        settings.WriteString(Section, QStringLiteral("custom%1").arg(n + 1), edits[n]->text());
    if (!FPicture.isNull() && !FPicture.save(ProgramFile(PrintImage), "BMP"))
        ShowError(this, TrFormat("The print image could not be saved as %s.", {ProgramFile(PrintImage)}));
    if (OnSaved)
        OnSaved(before, SavedSettings());
    accept();
}
