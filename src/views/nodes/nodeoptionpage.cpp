/*
 * Builds one node option page from a single shared design and moves a node's option bytes between
 * the record and the page's controls. A per-kind design table supplies the object names, title and
 * log prefix. The constructor renames every control away from the Prox names and fills the fixed
 * and prepared lists; on pages other than I/O it removes the listen-node controls. Fill reads a
 * record into the controls and remembers any stored profile or listen node that the lists cannot
 * show. Apply builds a fresh 32-byte option array from the controls and those kept values, after
 * ListenNodeProblem has come back empty.
 */
#include "nodeoptionpage.h"
#include "ui_nodeoptionpage.h"

#include "common/translation.h"
#include "link/linkinput.h"
#include "link/zepnode.h"

#include <QLocale>

namespace {

struct TPageDesign {
    const char* Name;        // the group box
    const char* Prefix;      // replaces "Prox" in the control names
    const char* SaveButton;
    const char* Title;
    const char* LogPrefix;
};

const TPageDesign& Design(TNodePageKind kind)
{
    // Ordered as TNodePageKind is declared (ClockData, Dow, Pay, IO), because the kind's integer
    // value is the index into this table.
    static const TPageDesign designs[] = {
        {"grpProximityNode", "Prox", "cmdSaveProx", TrNoop("Clock/data node options"), "Saving Clock/data node "},
        {"grpDowNode", "Dow", "cmdSaveDow", TrNoop("DOW node options"), "Saving DOW node "},
        {"grpPayNode", "Pay", "cmdSavePayNode", TrNoop("Pay node options"), "Saving Pay node "},
        {"grpZEP150", "ZEP150", "cmdSaveZEP150", TrNoop("I/O node options"), "Saving IO node "},
    };
    return designs[int(kind)];
}

// One bit of an option byte and the box that edits it. A box that shows the bit inverted sets
// it when it is NOT checked.
struct TOptionBit {
    // The option byte number, counted from 1, as both node.Option and Apply's option lambda take
    // it.
    int Option;
    uint8_t Mask;
    QCheckBox* Box;
    bool Inverted = false;
};

// The check boxes of NodeOption3, NodeOption7, NodeOption9 and NodeOption10; the bits they do
// not name are written 0.
std::array<TOptionBit, 15> OptionBits(const Ui::TNodeOptionPage& ui)
{
    // Fill and Apply both walk this one table, so an entry added here is shown and saved alike.
    return {{
        {3, 0x01, ui.chkProxNodeElectronicRelease, true}, // set while electronic release is off
        {3, 0x02, ui.chkProxNodeFireOpen},
        {3, 0x04, ui.chkProxNodeServiceOpen},
        {3, 0x08, ui.chkProxNodeLocal},
        {3, 0x10, ui.chkProxNodeAttendance},
        {3, 0x80, ui.chkProxNodeAlarmSwitch},
        {7, 0x01, ui.chkProxNodeReportTimedOpen},
        {7, 0x04, ui.chkProxNodeReportTimedOpenReset},
        {7, 0x10, ui.chkProxNodeReportOpen},
        {7, 0x40, ui.chkProxNodeReportOpenReset},
        {9, 0x01, ui.chkProxNodeEmergency},
        {9, 0x02, ui.chkProxNodeEmergencyService},
        {9, 0x04, ui.chkProxNodeFailSafe},
        {9, 0x08, ui.chkProxNodeReportReadContact},
        {10, 0x01, ui.chkProxNodeTimeAttendance},
    }};
}

// Relay-time item i shows (i + 1) / 4 seconds and stands for option byte value i + 1: byte 1 is
// 0.25 s, byte 4 is 1.00 s and byte 255 is 63.75 s.
constexpr int RelayItems = 255;
// Read-contact item i shows i + 21 and stands for option byte value i + 1.
constexpr int ReadContactItems = 255;

// The two bytes of a listen node's number: exactly four hexadecimal digits.
bool ListenNodeBytes(const QString& number, TNodeNumberBytes& bytes)
{
    QString error;
    // The length check runs first, so a three- or five-character number is refused without being
    // converted.
    return number.size() == 4 && NodeNumberToBytes(number, bytes, error);
}

QString HexPair(uint8_t value)
{
    // Two uppercase hexadecimal digits with a leading zero: 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TNodeOptionPage::TNodeOptionPage(TNodePageKind kind, const TNodePageLists& lists, QWidget* parent)
    : QGroupBox(parent)
    , ui(std::make_unique<Ui::TNodeOptionPage>())
    , FKind(kind)
{
    ui->setupUi(this);
    setTitle(Tr(Design(kind).Title));
    // Only the I/O page keeps the listen-node list. The other pages delete its label and box and
    // null the ui pointers, so FListenNodes stays null and every listen-node step below is
    // skipped.
    if (kind == TNodePageKind::IO) {
        FListenNodes = ui->cboProxListenNode;
    } else {
        delete ui->lblProxListenNode;
        delete ui->cboProxListenNode;
        ui->lblProxListenNode = nullptr;
        ui->cboProxListenNode = nullptr;
    }
    RenameControls();
    FillLists(lists);
    // Starts disabled to match the unchecked report box, and the toggled connection keeps the two
    // in step. Fill sets it again because setChecked emits toggled only when the state changes.
    ui->cboProxNodeReadContactTimer->setEnabled(false);
    connect(ui->chkProxNodeReportReadContact, &QCheckBox::toggled, ui->cboProxNodeReadContactTimer, &QWidget::setEnabled);
    // The operator's own choice replaces a stored value that the list could not show.
    connect(ui->cboProxNodeTimedOpenProfile, &QComboBox::currentIndexChanged, this, [this] { FKeptOpenProfile.reset(); });
    if (FListenNodes)
        connect(FListenNodes, &QComboBox::currentIndexChanged, this, [this] { FKeptListenNode.reset(); });
    // Read-only boxes, stepped by their arrows only.
    for (QSpinBox* box : {ui->udProxNodeAPBHour, ui->udProxNodeAPBMinute, ui->udProxNodeAPBSecond})
        box->findChild<QLineEdit*>()->setReadOnly(true);
}

TNodeOptionPage::~TNodeOptionPage() = default;

std::optional<TNodePageKind> TNodeOptionPage::PageOf(int nodeType)
{
    switch (nodeType) {
    case 1:
        return TNodePageKind::ClockData;
    case 2:
    case 4:
    case 6:
        return TNodePageKind::Dow;
    case 3:
        return TNodePageKind::Pay;
    case 5:
        return TNodePageKind::IO;
    default:
        return std::nullopt;
    }
}

QString TNodeOptionPage::LogPrefix() const
{
    return QString::fromLatin1(Design(FKind).LogPrefix);
}

void TNodeOptionPage::RenameControls()
{
    const TPageDesign& design = Design(FKind);
    const QString prefix = QString::fromLatin1(design.Prefix);
    // Every descendant is renamed, not only the direct children, since findChildren searches
    // recursively by default. The save button is mapped through the table because the Pay page's
    // name, cmdSavePayNode, is not a plain prefix swap.
    for (QObject* child : findChildren<QObject*>()) {
        QString name = child->objectName();
        if (name == QLatin1String("cmdSaveProx"))
            name = QString::fromLatin1(design.SaveButton);
        else
            name.replace(QLatin1String("Prox"), prefix);
        child->setObjectName(name);
    }
    setObjectName(QString::fromLatin1(design.Name));
}

void TNodeOptionPage::FillLists(const TNodePageLists& lists)
{
    // Formats with the default locale, so the decimal separator follows it.
    const QLocale locale;
    for (int i = 0; i < RelayItems; ++i)
        ui->cboProxNodeRelaisTime->addItem(locale.toString((i + 1) / 4.0, 'f', 2));
    for (int i = 0; i < ReadContactItems; ++i)
        ui->cboProxNodeReadContactTimer->addItem(QString::number(i + 21));
    ui->cboProxNodeReadContactTimer->setCurrentIndex(0);
    // Index 0 means no profile, and profile n of the list is item n, the value that option byte 2
    // holds.
    ui->cboProxNodeTimedOpenProfile->addItem(Tr("No timed open"));
    ui->cboProxNodeTimedOpenProfile->addItems(lists.OpenProfiles);
    ui->cboProxNodeTimedOpenProfile->setCurrentIndex(0);
    if (FListenNodes) {
        // Item 0 is the no-choice entry. The other items carry the node number as item data, which
        // ListenNodeIndex and Apply read.
        FListenNodes->addItem(QStringLiteral("Selecteer..."));
        for (const TListenNode& node : lists.ListenNodes)
            FListenNodes->addItem(node.NodeName + QStringLiteral(" (") + node.NodeNumber + QLatin1Char(')'), node.NodeNumber);
        FListenNodes->setCurrentIndex(0);
    }
}

void TNodeOptionPage::Fill(TZEPNode& node)
{
    ui->lblProxNodeNumber->setText(TrFormat("Node number: %s", {node.NodeNumber}));
    ui->txtProxNodeName->setText(node.NodeName);
    ui->lblProxHardware->setText(TrFormat("Hardware version: %d", {QString::number(node.HardwareVersion)}));
    ui->lblProxSoftware->setText(TrFormat("Software version: %d", {QString::number(node.SoftwareVersion)}));
    ui->lblProxNodeType->setText(
        TrFormat("Node type: %s (%s)", {NodeModelName(node.HardwareVersion), NodeTypeName(node.HardwareVersion)}));

    // A relay time of 0 means 1 s.
    if (node.Option(1) == 0)
        node.Option(1) = 4;
    // Byte value v selects item v - 1: 4 selects index 3, "1.00".
    ui->cboProxNodeRelaisTime->setCurrentIndex(node.Option(1) - 1);

    const int profile = node.Option(2);
    // A profile number beyond the list, say 9 when there are five profiles and six items, shows as
    // no selection (index -1). It is kept below, so Apply writes it back unchanged.
    const bool profileShown = profile < ui->cboProxNodeTimedOpenProfile->count();
    ui->cboProxNodeTimedOpenProfile->setCurrentIndex(profileShown ? profile : -1);

    for (const TOptionBit& bit : OptionBits(*ui))
        bit.Box->setChecked(((node.Option(bit.Option) & bit.Mask) != 0) != bit.Inverted);
    ui->cboProxNodeReadContactTimer->setEnabled(ui->chkProxNodeReportReadContact->isChecked());

    // Values 0 and 1 both select the first item, 21. Apply then writes 1, so a stored 0 is saved
    // as 1.
    ui->cboProxNodeReadContactTimer->setCurrentIndex(node.Option(4) == 0 ? 0 : node.Option(4) - 1);

    // Bytes 5 and 6 hold the delay in units of 2 s, high byte first: 1 and 44 give (256 + 44) * 2
    // = 600 s, shown as 0 h 10 min 0 s.
    const int seconds = (node.Option(5) * 256 + node.Option(6)) * 2;
    const int hours = seconds / 3600;
    const int minutes = (seconds - hours * 3600) / 60;
    ui->udProxNodeAPBHour->setValue(hours);
    ui->udProxNodeAPBMinute->setValue(minutes);
    ui->udProxNodeAPBSecond->setValue(seconds - hours * 3600 - minutes * 60);

    ShowStatus(node.StatusFlags);

    if (FListenNodes)
        FListenNodes->setCurrentIndex(ListenNodeIndex(node.Option(13), node.Option(14)));

    // Set last: filling the lists above counts as no choice of the operator.
    FKeptOpenProfile.reset();
    // Each setCurrentIndex above emits currentIndexChanged, and those handlers clear both kept
    // values, so the kept values can only be set after every index change is done.
    if (!profileShown)
        FKeptOpenProfile = uint8_t(profile);
    FKeptListenNode.reset();
    // A value is kept only when a non-zero number matched no entry. Index 0 with both bytes 0
    // means no listen node and needs no keeping.
    if (FListenNodes && FListenNodes->currentIndex() == 0 && (node.Option(13) || node.Option(14)))
        FKeptListenNode = std::pair(node.Option(13), node.Option(14));
}

int TNodeOptionPage::ListenNodeIndex(uint8_t high, uint8_t low) const
{
    // Both bytes 0: no listen node. Node numbers are hexadecimal, so their letter case does not matter.
    if (high == 0 && low == 0)
        return 0;
    // Bytes 0x1A and 0x05 give "1A05", which is compared with each entry's item data from index 1
    // on; with no match the no-choice entry is selected.
    const QString number = HexPair(high) + HexPair(low);
    for (int i = 1; i < FListenNodes->count(); ++i)
        if (FListenNodes->itemData(i).toString().compare(number, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void TNodeOptionPage::ShowStatus(uint8_t status)
{
    ui->lblProxNodeStatus->setText(NodeStatusText(status));
}

int TNodeOptionPage::AntiPassbackSeconds() const
{
    // Reverses Fill's split: 0 h 10 min 1 s gives 601.
    return ui->udProxNodeAPBHour->value() * 3600 + ui->udProxNodeAPBMinute->value() * 60 + ui->udProxNodeAPBSecond->value();
}

QString TNodeOptionPage::NodeName() const
{
    return ui->txtProxNodeName->text();
}

QString TNodeOptionPage::ListenNodeProblem() const
{
    // When there is no list, no choice, or a kept stored value, there is nothing to check.
    if (!FListenNodes || FListenNodes->currentIndex() <= 0 || FKeptListenNode)
        return {};
    const QString number = FListenNodes->currentData().toString();
    TNodeNumberBytes bytes;
    if (ListenNodeBytes(number, bytes))
        return {};
    return TrFormat("The listen node number \"%s\" is not a hexadecimal number. Nothing was saved or sent.", {number});
}

void TNodeOptionPage::AntiPassbackBytes(int seconds, uint8_t& high, uint8_t& low)
{
    // Odd seconds lose one here: 601 s becomes 300 units, high byte 1 and low byte 44.
    const int units = seconds / 2;
    high = uint8_t(units >> 8);
    low = uint8_t(units & 0xFF);
}

void TNodeOptionPage::Apply(TZEPNode& node) const
{
    node.NodeName = NodeName().left(20);
    // Starts all zero, so bytes the page does not edit are cleared on every save.
    std::array<uint8_t, 32> options{};
    auto option = [&options](int k) -> uint8_t& { return options[size_t(k - 1)]; };
    // With no relay item selected, the record's own byte 1 is kept.
    option(1) = ui->cboProxNodeRelaisTime->currentIndex() >= 0 ? uint8_t(ui->cboProxNodeRelaisTime->currentIndex() + 1)
                                                               : node.Option(1);
    // A kept profile wins; otherwise index -1 writes 0, no timed open.
    option(2) = FKeptOpenProfile ? *FKeptOpenProfile : uint8_t(std::max(0, ui->cboProxNodeTimedOpenProfile->currentIndex()));
    for (const TOptionBit& bit : OptionBits(*ui))
        if (bit.Box->isChecked() != bit.Inverted)
            option(bit.Option) |= bit.Mask;
    // Index i writes i + 1, so byte 4 ranges from 1 to 255.
    option(4) = uint8_t(std::max(0, ui->cboProxNodeReadContactTimer->currentIndex()) + 1);
    AntiPassbackBytes(AntiPassbackSeconds(), option(5), option(6));
    if (FListenNodes) {
        if (FKeptListenNode) {
            option(13) = FKeptListenNode->first;
            option(14) = FKeptListenNode->second;
        } else if (FListenNodes->currentIndex() > 0) {
            TNodeNumberBytes bytes;
            // A chosen entry that cannot be converted leaves bytes 13 and 14 at 0, which is why
            // ListenNodeProblem must be empty before this runs.
            if (ListenNodeBytes(FListenNodes->currentData().toString(), bytes)) {
                option(13) = bytes.N1;
                option(14) = bytes.N2;
            }
        }
    }
    node.NodeOptions = options;
}

QPushButton* TNodeOptionPage::SaveButton() const
{
    // The Prox member name stays valid after RenameControls, which changes only object names.
    return ui->cmdSaveProx;
}

QPushButton* TNodeOptionPage::OpenButton() const
{
    return ui->cmdProxOpenNode;
}

QPushButton* TNodeOptionPage::ContinuousOpenButton() const
{
    return ui->cmdProxContinuousOpen;
}

QPushButton* TNodeOptionPage::ContinuousResetButton() const
{
    return ui->cmdProxContinuousReset;
}
