#pragma once
#include "mutationlistmodel.h"

#include "events/eventinterfaces.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfrmMutations;
}
class QMdiSubWindow;
class QMenu;
class TMutationListMenu;
class QProgressBar;
class TNodeList;
struct TTextTables;

// The live mutation list: every event of the controller as it arrives, newest at the bottom,
// at most MaxMutations rows. It exists once for the whole run; closing it minimises it.
class TfrmMutations : public QWidget, public TMutationSink {
    Q_OBJECT
public:
    TfrmMutations(TNodeList* nodes, const TTextTables* texts, int maxMutations, QWidget* parent = nullptr);
    ~TfrmMutations() override;

    // Lets the window paint, then fills the list with the stored mutations `read` gives (the
    // newest, oldest first, with their names) and their texts; progress (may be null) follows
    // the rows.
    void LoadInitial(const std::function<std::vector<TMutationRow>()>& read, QProgressBar* progress);
    // Keeps the frame's child window from closing: it is minimised instead.
    void AttachTo(QMdiSubWindow* window);

    std::shared_ptr<const TMutationRow> AddMutationRow(const TMutationRow& row) override;
    // Puts the rows added since the last refresh into the list now (the refresh does it by itself).
    void Flush();
    TMutationListModel* Model() const { return FModel; }
    int MaxMutations() const { return FMaxMutations; }

    // Wired by the frame once the views exist.
    std::function<void(const QString&)> OpenCardHolder;
    std::function<void(const QString&)> OpenNode;
    std::function<void()> ManageMutations;

    // Window state and column widths into the per-user store (at shutdown).
    void SaveLayout();
    // The popup menu as it would open for the current selection (tests read it).
    void UpdatePopupMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ScrollToLast();
    QString NodeText(const QString& nodeNr) const;

    std::unique_ptr<Ui::TfrmMutations> ui;
    TMutationListModel* FModel;
    TNodeList* FNodes;
    const TTextTables* FTexts;
    int FMaxMutations;
    TMutationListMenu* FMenu;
    QMdiSubWindow* FWindow = nullptr;
    // Rows are collected and put into the list, painted and scrolled at most once per RefreshMs,
    // so a burst of events does not spend its time laying out and drawing every single row.
    static constexpr int RefreshMs = 50;
    QTimer FRefresh;
    std::vector<std::shared_ptr<const TMutationRow>> FPending;
};
