/*
 * A frameless modal progress dialog that starts the store's card holder upload once it is shown
 * and closes itself afterwards. Upload gives the store three callbacks: Total sets the count,
 * Sending names the holder being sent, and Sent updates the done count and pauses. Each callback
 * pumps the event loop so the labels repaint and other events keep being handled. Because the
 * dialog can go away during that pumping, a QPointer is checked and the callbacks return false
 * once it is gone.
 */
#include "frmuploadcardholders.h"
#include "ui_frmuploadcardholders.h"

#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "common/functionlib.h"
#include "common/publictypes.h"
#include "common/translation.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {
// The pause after each sent card holder, passed to Delay, in milliseconds.
constexpr int PauseBetweenCardHoldersMs = 100;
}

TfrmUploadCardHolders::TfrmUploadCardHolders(TWorkstation& workstation, TViewHost& host)
    : QDialog(host.DialogParent(), Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TfrmUploadCardHolders>()),
      FWorkstation(workstation),
      FCloseTimer(new QTimer(this))
{
    ui->setupUi(this);
    ui->imgUpload->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(48, 48));
    ui->lblDone->setText(TrFormat("Done: %d", {QStringLiteral("0")}));
    ui->lblTotal->setText(TrFormat("Total: %d", {QStringLiteral("0")}));
    ui->lblCurrentlyUploading->setText(TrFormat("Currently uploading %s (%s)", {QString(), QString()}));
    // After the upload returns, a 50 ms single shot accepts the dialog from the event loop rather
    // than from inside Upload.
    FCloseTimer->setInterval(50);
    FCloseTimer->setSingleShot(true);
    connect(FCloseTimer, &QTimer::timeout, this, &QDialog::accept);
    // Centred on the main window.
    adjustSize();
    // adjustSize runs first so that rect() has its final size when the dialog is centred. Without
    // a parent, the default position stays.
    if (QWidget* owner = host.DialogParent())
        move(owner->geometry().center() - rect().center());
}

TfrmUploadCardHolders::~TfrmUploadCardHolders() = default;

void TfrmUploadCardHolders::Execute(TWorkstation& workstation, TViewHost& host)
{
    TfrmUploadCardHolders dialog(workstation, host);
    Dialogs().Exec(dialog);
}

void TfrmUploadCardHolders::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FStarted queues the upload on the first show only. The zero-delay single shot lets the
    // dialog paint before the upload starts.
    if (!FStarted) {
        FStarted = true;
        QTimer::singleShot(0, this, &TfrmUploadCardHolders::Upload);
    }
}

void TfrmUploadCardHolders::Upload()
{
    FStarted = true;
    // alive becomes null if the dialog is destroyed while a callback pumps events. The lambdas
    // capture it by reference, which holds because it lives until Upload returns.
    QPointer<TfrmUploadCardHolders> alive(this);
    TCardHolderUpload steps;
    steps.Total = [this](int total) {
        ui->lblTotal->setText(TrFormat("Total: %d", {QString::number(total)}));
        QCoreApplication::processEvents();
    };
    steps.Sending = [this, &alive](const TCardHolder& holder) {
        if (!alive)
            return false;
        ui->lblCurrentlyUploading->setText(TrFormat("Currently uploading %s (%s)", {holder.CardHolder, holder.CardNumber}));
        QCoreApplication::processEvents();
        return true;
    };
    steps.Sent = [this, &alive](int done) {
        if (!alive)
            return false;
        ui->lblDone->setText(TrFormat("Done: %d", {QString::number(done)}));
        QCoreApplication::processEvents();
        Delay(PauseBetweenCardHoldersMs);
        // alive is read again after the pause, so the store learns whether the dialog still
        // exists.
        return bool(alive);
    };
    if (FWorkstation.Store().CardHolders().Upload(steps))
        ShowInformation(alive ? this : nullptr, Tr("Finished uploading!"));
    // The close timer also starts after a failed upload, which shows no message here. It is
    // skipped once the dialog is gone.
    if (alive)
        FCloseTimer->start();
}
