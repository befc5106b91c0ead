/*
 * Drives the service view: a status line that polls the controller's hardware and firmware
 * versions, buttons that send service, fire, ping, upload and reset commands, a database page with
 * record counts and clean-ups, and a debug field that sends one hand-typed packet. Buttons are
 * wired through small tables that pair each button with a member pointer of the server. Each
 * button calls its command on whatever server the workstation holds at click time. The Yes/No
 * helpers ask before every reset and clean-up, and uploads disable their button while they run.
 * The database counts are reloaded whenever that tab is opened and after every clean-up.
 */
#include "frmstatusandservice.h"
#include "ui_frmstatusandservice.h"

#include "views/cardholders/cardholderviews.h"
#include "views/cardholders/frmuploadcardholders.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"

#include <QCloseEvent>
#include <QLocale>
#include <QTimer>

namespace {
// Key under which the view's placement is saved and restored.
const QString FormName = QStringLiteral("frmStatusAndService");
constexpr int StatusIntervalMs = 2000;
// Sets the default cut-off of the mutation clean-up, today minus 31 days.
constexpr int MutationDaysKept = 31;

// True only for exactly two characters from ASCII 0-9, a-f or A-F; the digit test is limited to
// code points below 128 because isDigit also accepts other scripts' digits. For example "0f"
// passes, while "g1" and a lone "7" fail.
bool IsHexPair(const QString& pair)
{
    for (const QChar c : pair)
        if (!(c.isDigit() && c.unicode() < 128) && !(QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    return pair.size() == 2;
}

// The bytes of the text read two hexadecimal digits at a time; false, with the operator's
// message, at the first pair that is not hexadecimal.
bool ReadHexPairs(const QString& text, QByteArray& bytes, QString& error)
{
    // Steps two characters at a time and stops before a trailing single one. The send handler
    // passes only 8 or 16 characters, so nothing is left over. For "A0FF" this appends 0xA0 and
    // then 0xFF.
    for (int i = 0; i + 1 < text.size(); i += 2) {
        const QString pair = text.mid(i, 2);
        if (!IsHexPair(pair)) {
            // The message names the pair with a $ in front, for example '$G1'.
            error = TrFormat("'%s' is not a valid integer value", {QStringLiteral("$") + pair});
            return false;
        }
        bytes.append(char(pair.toUInt(nullptr, 16)));
    }
    return true;
}
} // namespace

TfrmStatusAndService::TfrmStatusAndService(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmStatusAndService>()), FWorkstation(workstation), FHost(host),
      FStatusTimer(new QTimer(this))
{
    FWorkstation.ActionLog().Log(QStringLiteral("Service form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    ui->PageControl->setCurrentWidget(ui->tabService);

    // The first status request goes out at once, and the labels say "Requesting status..." until
    // the timer writes the versions. When the link is down they say "No connection" and keep it,
    // because the timer is not started.
    TZEPServer* server = FWorkstation.ZEPServer();
    const bool connected = FWorkstation.Link() && FWorkstation.Link()->IsConnected();
    const QString state = connected ? Tr("Requesting status...") : Tr("No connection");
    ui->lblStatusHardware->setText(state);
    ui->lblStatusFirmware->setText(state);
    if (server)
        server->RequestStatus();
    // Runs while the view is open when the controller was there at its opening.
    FStatusTimer->setInterval(StatusIntervalMs);
    connect(FStatusTimer, &QTimer::timeout, this, &TfrmStatusAndService::ShowStatus);
    if (connected)
        FStatusTimer->start();

    // Service tab: one command each, no question.
    connect(ui->cmdServiceServiceOpen, &QPushButton::clicked, this, [this] { FWorkstation.ServiceOpen(); });
    connect(ui->cmdServiceServiceReset, &QPushButton::clicked, this, [this] { FWorkstation.ServiceReset(); });
    // Each entry pairs a button with a server command. The lambda looks the server up again on
    // every click, so with no server the click does nothing.
    const struct {
        QPushButton* Button;
        void (TZEPServer::*Command)();
    } commands[] = {
        {ui->cmdServiceFire, &TZEPServer::FireOpen},
        {ui->cmdServiceFireReset, &TZEPServer::FireReset},
        {ui->cmdServiceNodes, &TZEPServer::PingNodes},
        {ui->cmdResetAPB, &TZEPServer::ResetAntiPassback},
    };
    for (const auto& c : commands)
        connect(c.Button, &QPushButton::clicked, this, [this, command = c.Command] {
            if (TZEPServer* s = FWorkstation.ZEPServer())
                (s->*command)();
        });

    // Maintenance tab.
    connect(ui->cmdUploadAccessProfiles, &QPushButton::clicked, this, [this] {
        // TrNoop only marks the text; Upload passes it through Tr when it shows the message.
        Upload(ui->cmdUploadAccessProfiles, &TZEPServer::UploadAccessProfiles, TrNoop("Saved all access profiles"));
    });
    connect(ui->cmdUploadTimedOpenProfiles, &QPushButton::clicked, this, [this] {
        Upload(ui->cmdUploadTimedOpenProfiles, &TZEPServer::UploadOpenProfiles, TrNoop("Saved all timed open profiles"));
    });
    connect(ui->cmdServiceUploadAG, &QPushButton::clicked, this, [this] {
        Upload(ui->cmdServiceUploadAG, &TZEPServer::UploadAccessGroups, TrNoop("Saved all access groups"));
    });
    connect(ui->cmdServiceUploadCardHolders, &QPushButton::clicked, this, &TfrmStatusAndService::cmdServiceUploadCardHoldersClick);
    // Each reset carries its question, and Reset asks it before the command runs.
    const struct {
        QPushButton* Button;
        const char* Question;
        void (TZEPServer::*Command)();
    } resets[] = {
        {ui->cmdRemoveCards, TrNoop("Are you sure you want to remove all cards from the server?"), &TZEPServer::ClearCardHolders},
        {ui->cmdRemoveMut, TrNoop("Are you sure you want to clear the mutation stack?"), &TZEPServer::ClearMutations},
        {ui->cmdRemoveAG, TrNoop("Are you sure you want to clear all accessgroups?"), &TZEPServer::ResetAccessGroups},
        {ui->cmdRemoveAccessProfiles, TrNoop("Are you sure you want to clear all accessprofiles?"), &TZEPServer::ResetAccessProfiles},
        {ui->cmdRemoveTimedOpenProfiles, TrNoop("Are you sure you want to clear all timed-open profiles?"),
         &TZEPServer::ResetOpenProfiles},
    };
    for (const auto& r : resets)
        connect(r.Button, &QPushButton::clicked, this, [this, question = r.Question, command = r.Command] { Reset(question, command); });

    // Database tab.
    connect(ui->PageControl, &QTabWidget::currentChanged, this, [this] {
        if (ui->PageControl->currentWidget() == ui->tabDatabase)
            RefreshDatabase();
    });
    connect(ui->cmdDBMutClean, &QPushButton::clicked, this, &TfrmStatusAndService::cmdDBMutCleanClick);
    // Each clean-up is wrapped in a lambda so that Clean asks first and runs it only after Yes.
    connect(ui->cmdDBNodesClean, &QPushButton::clicked, this, [this] {
        Clean(Tr("Are you sure you want to remove all nodes that have the status Deleted?"),
              [this] { return FWorkstation.Store().Mutations().RemoveDeletedNodes(); });
    });
    connect(ui->cmdDBCardholders, &QPushButton::clicked, this, [this] {
        Clean(Tr("Are you sure you want to remove all cardholders that have the status Deleted?"),
              [this] { return FWorkstation.Store().Mutations().RemoveDeletedCardHolders(); });
    });

    // Debug tab.
    connect(ui->cmdSendCommand, &QPushButton::clicked, this, &TfrmStatusAndService::cmdSendCommandClick);
}

TfrmStatusAndService::~TfrmStatusAndService() = default;

void TfrmStatusAndService::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmStatusAndService::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Service form closing..."));
    // Stopping the timer keeps ShowStatus from firing after the view closes.
    FStatusTimer->stop();
    SaveViewPlacement(this, FormName);
    event->accept();
}

bool TfrmStatusAndService::StatusTimerActive() const
{
    return FStatusTimer->isActive();
}

// Reads the version fields the server keeps from its last status report; with no server the labels
// keep their text. For example, hardware 3 and 1 shows as ZEP3.1.
void TfrmStatusAndService::ShowStatus()
{
    const TZEPServer* server = FWorkstation.ZEPServer();
    if (!server)
        return;
    ui->lblStatusHardware->setText(QStringLiteral("ZEP%1.%2").arg(server->HardwareMajor).arg(server->HardwareMinor));
    ui->lblStatusFirmware->setText(QStringLiteral("V %1.%2").arg(server->FirmwareMajor).arg(server->FirmwareMinor));
}

// With no server nothing happens and the button is untouched; otherwise the button is disabled for
// the duration of the call.
void TfrmStatusAndService::Upload(QPushButton* button, bool (TZEPServer::*upload)(), const char* done)
{
    TZEPServer* server = FWorkstation.ZEPServer();
    if (!server)
        return;
    button->setEnabled(false);
    // A refused upload has told the operator why; it is not reported as saved.
    if ((server->*upload)())
        ShowInformation(this, Tr(done));
    button->setEnabled(true);
}

// Asks before anything else. If the server is gone by the time of the answer, Yes does nothing.
void TfrmStatusAndService::Reset(const char* question, void (TZEPServer::*reset)())
{
    if (!AskYesNo(this, Tr(question)))
        return;
    if (TZEPServer* server = FWorkstation.ZEPServer())
        (server->*reset)();
}

// The controller's card holders are cleared before the upload dialog runs, so afterwards it holds
// what the database sends. Without a server the clear is skipped, but the upload dialog still
// runs.
void TfrmStatusAndService::cmdServiceUploadCardHoldersClick()
{
    if (!AskYesNo(this, Tr("Are you sure you want to remove all cards and upload from database?")))
        return;
    if (TZEPServer* server = FWorkstation.ZEPServer())
        server->ClearCardHolders();
    TfrmUploadCardHolders::Execute(FWorkstation, FHost);
}

void TfrmStatusAndService::RefreshDatabase()
{
    // Reset on every refresh, so a date picked before a clean-up returns to the default
    // afterwards.
    ui->dtpDBMut->setDate(QDate::currentDate().addDays(-MutationDaysKept));
    TMutationStore& store = FWorkstation.Store().Mutations();
    int count = 0;
    // A count that cannot be read leaves the label's previous text.
    if (store.Count(TStoredCount::Mutations, count))
        ui->lblDBMutVal->setText(TrFormat("%d records", {QString::number(count)}));
    const struct {
        QLabel* Label;
        const char* Format;
        TStoredCount Active;
        TStoredCount Deleted;
    } pairs[] = {
        {ui->lblDBNodesVal, TrNoop("%d active nodes, %d deleted"), TStoredCount::ActiveNodes, TStoredCount::DeletedNodes},
        {ui->lblDBCardholdersVal, TrNoop("%d cardholders, %d deleted"), TStoredCount::ActiveCardHolders,
         TStoredCount::DeletedCardHolders},
    };
    for (const auto& p : pairs) {
        // An active count that cannot be read shows as 0.
        int active = 0, deleted = 0;
        store.Count(p.Active, active);
        // The label changes only when the deleted count is read. For example, 12 active and 3
        // deleted nodes show as "12 active nodes, 3 deleted".
        if (store.Count(p.Deleted, deleted))
            p.Label->setText(TrFormat(p.Format, {QString::number(active), QString::number(deleted)}));
    }
}

void TfrmStatusAndService::cmdDBMutCleanClick()
{
    // The question shows the date in the locale's short format. The lambda captures the date
    // itself by value, so later changes to the picker don't change what is removed.
    const QDate day = ui->dtpDBMut->date();
    const QString shown = QLocale().toString(day, QLocale::ShortFormat);
    Clean(TrFormat("Are you sure you want to remove all records older then %s?", {shown}),
          [this, day] { return FWorkstation.Store().Mutations().RemoveMutationsBefore(day); });
}

void TfrmStatusAndService::Clean(const QString& question, const std::function<TStoreResult()>& clean)
{
    if (!AskYesNo(this, question))
        return;
    // What was done is in the action log; what failed goes to the data log.
    if (const TStoreResult result = clean(); !result && FWorkstation.DataLog())
        FWorkstation.DataLog()->Log(QStringLiteral("Error: ") + result.Reason());
    // The counts are read again even after a failure, so the labels show what is stored.
    RefreshDatabase();
}

// The question comes first. The text must then be 16 characters for a full command, or 8
// characters appended to a fixed prefix. A wrong length for a full command, or no connection,
// returns without a message; only a wrong short length says "Incorrect command".
void TfrmStatusAndService::cmdSendCommandClick()
{
    if (!AskYesNo(this, Tr("Are you sure you want to send this command?\r\n\r\nUse this function only when instructed!")))
        return;
    const QString text = ui->txtCommandText->text();
    TZEPConnector* link = FWorkstation.Link();
    const bool connected = link && link->IsConnected();
    QByteArray bytes;
    if (ui->chkFullCommand->isChecked()) {
        if (text.size() != 16 || !connected)
            return;
    } else {
        if (text.size() != 8) {
            ShowInformation(this, Tr("Incorrect command"));
            return;
        }
        if (!connected)
            return;
        // Short commands start from this fixed prefix, and ReadHexPairs appends the typed bytes
        // after it. Both forms thus give an eight-byte packet.
        bytes = QByteArray::fromHex("60009808");
    }
    QString error;
    // A bad pair stops the command before anything is sent, and the bytes read so far are dropped.
    if (!ReadHexPairs(text, bytes, error)) {
        ShowError(this, error);
        return;
    }
    link->SendPacket(TZEPPacket::FromBytes(bytes.constData(), int(bytes.size())));
    ShowInformation(this, Tr("Command has been sent"));
}
