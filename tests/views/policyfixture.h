#pragma once
// The access-policy views on a logged-in workstation whose controller is the recording
// stand-in of the card-holder tests.
#include "cardholderfixture.h"

#include "support/accessiblenames.h"

#include "link/zepserver.h"
#include "views/policy/frmaccessgroups.h"
#include "views/policy/frmtimeprofiles.h"

#include <QListWidget>
#include <QTimeEdit>
#include <QTreeWidget>

// The controls of one tab of the time profiles view.
struct TTabControls {
    QTreeWidget* Profiles;
    QLineEdit* Name;
    QTimeEdit* From;
    QTimeEdit* To;
    QListWidget* Days;
    QTreeWidget* Windows;
    QAbstractButton* Add;
    QAbstractButton* Remove;
    QWidget* Panel;
};
// kind: "Access" or "TimedOpen", the part of the control names that differs between the tabs.
inline TTabControls TimeProfileTab(TfrmTimeProfiles* view, const QString& kind)
{
    auto child = [&](const QString& pattern) { return pattern.arg(kind); };
    return {view->findChild<QTreeWidget*>(child("VST%1Profiles")),     view->findChild<QLineEdit*>(child("txt%1ProfileName")),
            view->findChild<QTimeEdit*>(child("txt%1TimeFrom")),        view->findChild<QTimeEdit*>(child("txt%1TimeTo")),
            view->findChild<QListWidget*>(child("lst%1ProfilesDays")),  view->findChild<QTreeWidget*>(child("lst%1ProfileRules")),
            view->findChild<QAbstractButton*>(child("cmd%1AddRule")),   view->findChild<QAbstractButton*>(child("cmd%1RemoveRule")),
            view->findChild<QWidget*>(child("pnl%1Profile"))};
}
// Sets the window controls as the operator would (days: 0 = Monday) and clicks the add button.
inline void AddWindow(const TTabControls& tab, QTime from, QTime to, std::initializer_list<int> days)
{
    tab.From->setTime(from);
    tab.To->setTime(to);
    for (int day : days)
        tab.Days->item(day)->setSelected(true);
    tab.Add->click();
}

class PolicyTest : public CardHolderTest {
protected:
    TZEPServer& Server(TTestStation& w) { return *w.Workstation().ZEPServer(); }

    // Opens the view through its toolbar button.
    template <class TView>
    TView* OpenByButton(TTestStation& w, const char* button)
    {
        if (!w.OpenRegistered(button))
            return nullptr;
        for (QMdiSubWindow* sub : w.ChildViews())
            if (auto* view = qobject_cast<TView*>(sub->widget()))
                return view;
        return nullptr;
    }

    // Selects exactly the given rows of a list, as a click (and ctrl-clicks) would.
    static void SelectRows(QTreeWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }
    // Every row of a list, its columns (hidden ones too) joined by "|".
    static QStringList Rows(QTreeWidget* list)
    {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->topLevelItem(r)->text(c);
            out << cells.join('|');
        }
        return out;
    }
    // The received packets of one type once count of them have arrived.
    QStringList WaitForPackets(uint8_t type, int count)
    {
        Eventually([&] { return Controller.Packets(type).size() >= count; });
        return Controller.Packets(type);
    }
    QStringList ActionLog() { return Home.LogMessages("actionlog.log"); }
};
