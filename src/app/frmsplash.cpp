#include "frmsplash.h"
#include "ui_frmsplash.h"

#include "ui/toolicons.h"

#include <QGuiApplication>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfrmSplash>())
{
    ui->setupUi(this);
    ui->imgSplash->setPixmap(MakeSplashPicture(QSize(380, 150)));
    QFont title = ui->lblTitle->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    ui->lblTitle->setFont(title);
    setAutoFillBackground(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::SetProgressText(const QString& text)
{
    ui->lblLoading->setText(text);
    if (isVisible())
        repaint();
}

QString TfrmSplash::ProgressText() const
{
    return ui->lblLoading->text();
}

QProgressBar* TfrmSplash::ProgressBar() const
{
    return ui->ProgressBarLoad;
}
