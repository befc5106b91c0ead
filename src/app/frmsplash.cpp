/*
 * Runs a borderless start-up window, centred on the primary screen, that shows a progress label
 * and a progress bar for callers to update. An application-wide event filter hides it the moment
 * any dialog window is shown and remembers that in FHiddenForDialog. On a dialog's hide, it defers
 * FollowDialogs, which shows the splash again only once no dialog remains visible.
 */
#include "frmsplash.h"
#include "ui_frmsplash.h"

#include "ui/toolicons.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {
// A window counts as a dialog if it is modal or is a QDialog; ordinary top-level windows do not
// hide the splash.
bool IsDialog(const QWidget* w)
{
    return w->isWindow() && (w->isModal() || qobject_cast<const QDialog*>(w));
}
} // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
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
    // The filter is installed on the whole application, so it sees the Show and Hide events of
    // every widget.
    qApp->installEventFilter(this);
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this || !watched->isWidgetType())
        return false;
    const auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && IsDialog(w)) {
        // At once, before the dialog is painted above or below us.
        if (isVisible()) {
            FHiddenForDialog = true;
            hide();
        }
    } else if (event->type() == QEvent::Hide && IsDialog(w) && FHiddenForDialog) {
        // Another dialog may follow at once (a warning after a wrong password): look again later.
        QTimer::singleShot(0, this, &TfrmSplash::FollowDialogs);
    }
    // The filter only observes, so every event still reaches its widget.
    return false;
}

void TfrmSplash::FollowDialogs()
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && IsDialog(w))
            return;
    if (FHiddenForDialog) {
        FHiddenForDialog = false;
        show();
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
