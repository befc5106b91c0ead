/*
 * Identifies a card by number: the operator types eight hex digits, or the number of a card
 * presented at a reader is picked up by a 100 ms timer. Each identification asks the controller
 * for the card's status, waits half a second, and then looks the number up in the database. The
 * result labels show both answers. Edit appears for a card the database knows and Add for one it
 * does not; both open the card holder editor for the identified number. A busy flag keeps the
 * timer and the button from starting a second identification during the wait.
 */
#include "frmcardident.h"
#include "ui_frmcardident.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "common/functionlib.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "events/packetdispatcher.h"
#include "ui/dialogservice.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {
const QString FormName = QStringLiteral("frmCardIdent");
constexpr int TimerInterval = 100;
constexpr int ReplyWaitMs = 500;

bool IsHexCharacter(QChar c)
{
    // Only the ASCII digits and letters a-f/A-F pass, unlike QChar::isDigit, which also accepts
    // digits of other scripts.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
} // namespace

TfrmCardIdent::TfrmCardIdent(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmCardIdent>()), FWorkstation(workstation), FHost(host), FTimer(new QTimer(this))
{
    FWorkstation.ActionLog().Log(QStringLiteral("CardIdent form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    ui->grpCardInfo->hide();
    ui->cmdEdit->hide();
    ui->cmdAdd->hide();
    // Pasted text obeys the same rule as typed characters.
    ui->txtCardnum->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), this));
    // The filter beeps on refused keystrokes instead of silently dropping them.
    ui->txtCardnum->installEventFilter(this);
    FDepartments = FWorkstation.Store().Departments().List();

    connect(ui->cmdIdent, &QPushButton::clicked, this, &TfrmCardIdent::cmdIdentClick);
    connect(ui->txtCardnum, &QLineEdit::returnPressed, this, &TfrmCardIdent::cmdIdentClick);
    connect(ui->cmdClose, &QPushButton::clicked, this, [this] {
        if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
            window->close();
        else
            close();
    });
    // Opens the number last identified (lblCard), not the edit box, so typing after an
    // identification does not change which card opens.
    auto open = [this] { OpenCardHolder(FWorkstation, FHost, ui->lblCard->text()); };
    connect(ui->cmdEdit, &QPushButton::clicked, this, open);
    connect(ui->cmdAdd, &QPushButton::clicked, this, open);
    FTimer->setInterval(TimerInterval);
    connect(FTimer, &QTimer::timeout, this, &TfrmCardIdent::TimerTimer);
    FTimer->start();
}

TfrmCardIdent::~TfrmCardIdent() = default;

bool TfrmCardIdent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->txtCardnum && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Backspace is a character key and refused like any other non-hexadecimal character;
        // Delete and the cursor keys carry no character and pass.
        const bool refused = key->key() == Qt::Key_Backspace
            || (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                && !IsHexCharacter(text.at(0)));
        if (refused) {
            QApplication::beep();
            // Returning true consumes the key press.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCardIdent::TimerTimer()
{
    TPacketDispatcher* dispatcher = FWorkstation.Dispatcher();
    // While busy the card stays in the dispatcher and is taken on a later tick.
    if (FBusy || !dispatcher || dispatcher->LastPresentedCard.isEmpty())
        return;
    const QString card = dispatcher->LastPresentedCard;
    // Cleared before identifying so that the same presentation is handled only once.
    dispatcher->LastPresentedCard.clear();
    ui->txtCardnum->setText(card);
    cmdIdentClick();
}

void TfrmCardIdent::cmdIdentClick()
{
    if (FBusy)
        return; // a "Go" already waits for the controller
    ui->lblServerVal->clear();
    ui->lblDatabaseVal->clear();
    ui->grpCardInfo->hide();
    ui->cmdEdit->hide();
    ui->cmdAdd->hide();
    const QString number = ui->txtCardnum->text();
    // The validator allows 0 to 8 characters; only exactly 8 can be identified.
    if (number.size() != 8) {
        ShowInformation(this, Tr("A valid card number consists of 8 characters"));
        return;
    }
    TPacketDispatcher* dispatcher = FWorkstation.Dispatcher();
    // Reset before sending so that an answer left from an earlier request cannot count as this
    // card's.
    if (dispatcher)
        dispatcher->CardStatusReply = 0;
    SendCardStatusRequest(FWorkstation, number);
    // If the view is destroyed during the wait, alive becomes null and nothing more may touch this
    // object.
    QPointer<TfrmCardIdent> alive(this);
    FBusy = true;
    Delay(ReplyWaitMs);
    if (!alive)
        return; // closed while waiting
    FBusy = false;
    // Only a reply of 1 counts as found; no dispatcher or no reply shows "Not found!".
    ui->lblServerVal->setText(dispatcher && dispatcher->CardStatusReply == 1 ? Tr("Found!") : Tr("Not found!"));

    TCardHolder holder;
    bool readable = false;
    const bool found = FWorkstation.Store().CardHolders().Find(number, holder, &readable);
    // When the database cannot be read, the card label keeps its old number and neither Edit nor
    // Add is shown.
    if (!readable) {
        ui->lblDatabaseVal->setText(Tr("Not found!"));
        return;
    }
    ui->lblCard->setText(number);
    if (found) {
        ui->lblDatabaseVal->setText(Tr("Found!"));
        ui->lblName->setText(TrFormat("Name: %s", {holder.CardHolder}));
        ui->lblDepartment->setText(TrFormat("Department: %s", {TDepartmentStore::Name(FDepartments, holder.DepID)}));
        ui->lblAccessGroup->setText(TrFormat("Accessgroup: %s", {AccessGroupName(FWorkstation.ZEPServer(), holder.AGID)}));
        ui->grpCardInfo->show();
        ui->cmdEdit->show();
    } else {
        ui->lblDatabaseVal->setText(Tr("Not found!"));
        ui->cmdAdd->show();
    }
}

void TfrmCardIdent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmCardIdent::closeEvent(QCloseEvent* event)
{
    // Stopped first so no poll runs while the view closes.
    FTimer->stop();
    FWorkstation.ActionLog().Log(QStringLiteral("CardIdent form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}
