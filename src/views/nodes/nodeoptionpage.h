#pragma once
#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Ui {
class TNodeOptionPage;
}
class QComboBox;
class QLabel;
class QPushButton;
struct TZEPNode;

// The option page a node type is edited on.
enum class TNodePageKind { ClockData, Dow, Pay, IO };

// A node of the listen-node list of the I/O page.
struct TListenNode {
    QString NodeNumber;
    QString NodeName;
};

// What the lists of every page offer, prepared once when the nodes view opens.
struct TNodePageLists {
    QStringList OpenProfiles;          // the controller model's timed-open profiles, in list order
    QVector<TListenNode> ListenNodes;  // the nodes that are not deleted, by name
};

// One option page: the node's identity and status, its name and its option bytes. The four
// pages are one design; each names its controls after its own prefix ("Prox", "Dow", "Pay",
// "ZEP150": chkProxNodeFireOpen, chkDowNodeFireOpen, ...). The page reads a node into its
// controls and writes its controls back into a node; saving, downloading and the live commands
// are the nodes view's.
class TNodeOptionPage : public QGroupBox {
    Q_OBJECT
public:
    TNodeOptionPage(TNodePageKind kind, const TNodePageLists& lists, QWidget* parent = nullptr);
    ~TNodeOptionPage() override;

    TNodePageKind Kind() const { return FKind; }
    // The page of a node type (2, 4 and 6 share the DOW page); none for 0 and 7 and above.
    static std::optional<TNodePageKind> PageOf(int nodeType);
    // The action-log prefix of a save from this page ("Saving DOW node ").
    QString LogPrefix() const;

    // Shows the node. A relay time of 0 counts as 1 s and is set so in the record.
    void Fill(TZEPNode& node);
    // The status line, as the status refresh sets it.
    void ShowStatus(uint8_t status);
    // The anti-passback time the page shows, in seconds.
    int AntiPassbackSeconds() const;
    // The name box's text.
    QString NodeName() const;
    // What keeps the page from being saved as it stands, for the operator: a chosen listen node
    // whose number is not hexadecimal. Empty when it can be saved.
    QString ListenNodeProblem() const;
    // Writes the page into the node: the name (at most 20 characters) and all 32 option bytes,
    // whatever the page does not edit as 0. A stored timed-open profile or listen node that no
    // entry of its list shows is kept unless the operator chose an entry. Call it only when
    // ListenNodeProblem is empty.
    void Apply(TZEPNode& node) const;

    QPushButton* SaveButton() const;
    QPushButton* OpenButton() const;
    QPushButton* ContinuousOpenButton() const;
    QPushButton* ContinuousResetButton() const;

    // Anti-passback seconds as the two option bytes (units of 2 s, odd seconds rounded down).
    static void AntiPassbackBytes(int seconds, uint8_t& high, uint8_t& low);

private:
    void FillLists(const TNodePageLists& lists);
    void RenameControls();
    int ListenNodeIndex(uint8_t high, uint8_t low) const;

    std::unique_ptr<Ui::TNodeOptionPage> ui;
    TNodePageKind FKind;
    QComboBox* FListenNodes = nullptr; // I/O page only
    // A stored value that the list cannot show, kept until the operator picks an entry.
    std::optional<uint8_t> FKeptOpenProfile;
    std::optional<std::pair<uint8_t, uint8_t>> FKeptListenNode;
};
