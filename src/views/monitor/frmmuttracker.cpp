/*
 * Builds a small tracker view entirely in code: a picture label above a panel of four centred
 * labels. It reacts to view message events. For a granted or refused access message that carries a
 * row, it shows the holder's name and the mutation text, adds the reason only for a refusal, and
 * shows the holder's photograph or else the default picture. The decoded picture is kept in
 * FPicture and scaled again from that original on each resize. The placement is restored when the
 * view is shown and saved when it closes.
 */
#include "frmmuttracker.h"

#include "workstation/workstation.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "ui/viewmessageevent.h"
#include "views/cardholders/cardholderviews.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace {
const QString FormName = QStringLiteral("frmMutTracker");
}

TfrmMutTracker::TfrmMutTracker(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , FWorkstation(workstation)
    , FHost(host)
    , imgUser(new QLabel(this))
    , pnlUser(new QWidget(this))
    , Label1(new QLabel(pnlUser))
    , lblMsgTitle(new QLabel(pnlUser))
    , lblMessage(new QLabel(pnlUser))
    , lblSubMessage(new QLabel(pnlUser))
{
    setObjectName(QStringLiteral("frmMutTracker"));
    setWindowTitle(Tr("Tracker"));
    resize(260, 340);
    imgUser->setObjectName(QStringLiteral("imgUser"));
    imgUser->setAccessibleName(Tr("Photograph"));
    imgUser->setAlignment(Qt::AlignCenter);
    // The ignored size policy and the 1x1 minimum let the label shrink below its current pixmap,
    // so a shown picture never blocks making the window smaller.
    imgUser->setMinimumSize(1, 1);
    imgUser->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pnlUser->setObjectName(QStringLiteral("pnlUser"));
    auto* panel = new QVBoxLayout(pnlUser);
    const struct {
        QLabel* Label;
        const char* Name;
    } labels[] = {{Label1, "Label1"}, {lblMsgTitle, "lblMsgTitle"}, {lblMessage, "lblMessage"}, {lblSubMessage, "lblSubMessage"}};
    for (const auto& l : labels) {
        l.Label->setObjectName(QString::fromLatin1(l.Name));
        l.Label->setAlignment(Qt::AlignCenter);
        panel->addWidget(l.Label);
    }
    QFont bold = lblMsgTitle->font();
    bold.setBold(true);
    lblMsgTitle->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The picture gets stretch 1 and so takes all spare height; the text panel keeps its natural
    // height.
    layout->addWidget(imgUser, 1);
    layout->addWidget(pnlUser);

    // Whether the default picture exists is settled now, for the life of the view.
    if (const QString file = ProgramFile(QStringLiteral("defaultuser.jpg")); QFileInfo(file).isFile()) {
        // Stays empty when the file is missing, and ShowPicture then only clears the label.
        FDefaultPicture = file;
        ShowPicture(file);
    }
}

TfrmMutTracker::~TfrmMutTracker() = default;

void TfrmMutTracker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
    // FFramed limits the change of window flags to the first show.
    if (FFramed)
        return;
    FFramed = true;
    // Its child window can be minimised but not maximised; set once it is shown in one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued, so this runs after the show event has returned. The sub-window is reached
            // through parentWidget, and nothing happens when the parent is not one.
            auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
            if (!sub)
                return;
            // setWindowFlags hides a visible window, so its visibility is saved first and it is
            // shown again afterwards.
            const bool visible = sub->isVisible();
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                | Qt::WindowCloseButtonHint);
            if (visible)
                sub->show();
        },
        Qt::QueuedConnection);
}

void TfrmMutTracker::closeEvent(QCloseEvent* event)
{
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmMutTracker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ScalePicture();
}

bool TfrmMutTracker::event(QEvent* event)
{
    if (TViewMessageEvent::Is(event)) {
        const TViewMessageData& data = static_cast<TViewMessageEvent*>(event)->Data;
        // Other view messages, and messages without a row, are consumed without any action.
        if (data.Row && (data.Id == TViewMessage::RefusedAccess || data.Id == TViewMessage::GrantedAccess))
            ShowAccess(*data.Row, data.Id == TViewMessage::RefusedAccess);
        return true;
    }
    return QWidget::event(event);
}

void TfrmMutTracker::ShowAccess(const TMutationRow& row, bool withReason)
{
    // The previous picture is cleared first, so no earlier holder's photograph remains while this
    // one loads.
    ShowPicture(QString());
    lblMessage->setText(row.MutText);
    lblSubMessage->setText(withReason ? FWorkstation.TextTables().MutationReasonText(row.MutReason) : QString());
    lblMsgTitle->setText(row.CardHolder);
    const QString photograph = FindCardHolderImage(FWorkstation, row.CardNumber);
    // An empty photograph path falls back to the default; if both are empty, the picture stays
    // cleared.
    ShowPicture(!photograph.isEmpty() ? photograph : FDefaultPicture);
}

void TfrmMutTracker::ShowPicture(const QString& file)
{
    // All picture state is reset before the read, so a file that cannot be read leaves the label
    // empty.
    FPictureFile.clear();
    FPicture = QPixmap();
    imgUser->clear();
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // The format is taken from the file's content rather than its suffix.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // The texts of the event stay; only the picture is missing.
        ShowError(FHost.DialogParent(), TrFormat("Image cannot be read (%s)", {file}));
        return;
    }
    FPictureFile = file;
    FPicture = QPixmap::fromImage(image);
    ScalePicture();
}

void TfrmMutTracker::ScalePicture()
{
    // Always scaled from the kept original, so repeated resizes do not blur it; for example, a
    // 400x300 image in a 200x200 label becomes 200x150.
    if (!FPicture.isNull())
        imgUser->setPixmap(FPicture.scaled(imgUser->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
