#include "frmuploadcardholders.h"
#include "ui_frmuploadcardholders.h"

#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "common/functionlib.h"
#include "common/publictypes.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/mydbconnector.h"
#include "events/cardholdersync.h"
#include "ui/dialogservice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {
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
    FCloseTimer->setInterval(50);
    FCloseTimer->setSingleShot(true);
    connect(FCloseTimer, &QTimer::timeout, this, &QDialog::accept);
    // Centred on the main window.
    adjustSize();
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
    if (!FStarted) {
        FStarted = true;
        QTimer::singleShot(0, this, &TfrmUploadCardHolders::Upload);
    }
}

void TfrmUploadCardHolders::Upload()
{
    FStarted = true;
    TMyDBConnector* db = FWorkstation.DBConnector();
    std::unique_ptr<TMyQuery> query;
    QPointer<TfrmUploadCardHolders> alive(this);
    if (db && db->Query(QStringLiteral("SELECT CardNumber, CardHolder, AGID, CardInactive FROM CardHolders WHERE (NOT Deleted)"), query)) {
        const int total = query->RecordCount();
        FWorkstation.ActionLog().Log(QStringLiteral("Uploading all cardholders (%1...").arg(total));
        ui->lblTotal->setText(TrFormat("Total: %d", {QString::number(total)}));
        QCoreApplication::processEvents();
        TCardHolder holder;
        int n = 0;
        for (query->First(); !query->Eof() && alive; query->Next()) {
            holder.CardNumber = query->FieldAsString(QStringLiteral("CardNumber")).left(8);
            holder.CardHolder = query->FieldAsString(QStringLiteral("CardHolder")).left(50);
            holder.AGID = query->FieldAsInteger(QStringLiteral("AGID"));
            holder.CardInactive = query->FieldAsDateTime(QStringLiteral("CardInactive"));
            ui->lblCurrentlyUploading->setText(TrFormat("Currently uploading %s (%s)", {holder.CardHolder, holder.CardNumber}));
            QCoreApplication::processEvents();
            if (TCardHolderSync* sync = FWorkstation.CardHolderSync())
                sync->SendCardHolder(holder, false);
            if (!alive)
                break;
            ui->lblDone->setText(TrFormat("Done: %d", {QString::number(++n)}));
            QCoreApplication::processEvents();
            Delay(PauseBetweenCardHoldersMs);
        }
        FWorkstation.ActionLog().Log(QStringLiteral("Finished uploading"));
        ShowInformation(alive ? this : nullptr, Tr("Finished uploading!"));
    }
    if (db)
        db->FreeQuery(query);
    if (alive)
        FCloseTimer->start();
}
