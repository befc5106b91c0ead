/*
 * Fills the about box from the program's version information and a splash picture drawn at 300 by
 * 110 pixels. The OK button closes the box through accept.
 */
#include "frmabout.h"
#include "ui_frmabout.h"

#include "common/versioninfo.h"
#include "ui/toolicons.h"

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmAbout>())
{
    ui->setupUi(this);
    const TVersionInfo info;
    ui->imgAbout->setPixmap(MakeSplashPicture(QSize(300, 110)));
    ui->ProductName->setText(info.ProductName);
    ui->Version->setText(info.FileVersion);
    ui->Copyright->setText(info.LegalCopyright);
    ui->Comments->setText(info.Comments);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAbout::~TfrmAbout() = default;
