#pragma once
#include "policyviews.h"

#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class TfrmTimeProfiles;
}
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class TViewHost;
class TWorkstation;
class TZEPServer;
struct TTimeProfile;

// The access profiles and timed-open profiles of the controller model, one tab each: their
// names and weekly time windows, saved to the database and the controller. The view edits the
// model's records in place; the window list is rebuilt from the selected profile's ProfileData
// and written back after every change.
class TfrmTimeProfiles : public QWidget {
    Q_OBJECT
public:
    // Columns of the window lists; the last holds the day mask as two hexadecimal digits and is
    // not shown.
    enum { ColNumber, ColFrom, ColTo, ColDays, ColDayMask, WindowColumnCount };

    TfrmTimeProfiles(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmTimeProfiles() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls and records of one tab.
    struct TTab {
        QTreeWidget* Profiles;
        QWidget* Panel;
        QLabel* ProfileID;
        QLineEdit* Name;
        QTimeEdit* From;
        QTimeEdit* To;
        QListWidget* Days;
        QTreeWidget* Windows;
        QPushButton* Add;
        QPushButton* Save;
        QVector<TTimeProfile>* Records;
        const char* ChangedLine;
        // The access profiles clear the window selection after an add or edit; the timed-open
        // profiles keep it, so the edited window can be edited again at once.
        bool KeepSelection;
        TPolicyKind Kind;
    };

    void TabChanged(int index);
    void ProfileSelectionChanged(TTab& tab);
    void NameChanged(TTab& tab, const QString& text);
    void WindowSelectionChanged(TTab& tab);
    void AddRuleClick(TTab& tab);
    void RemoveRuleClick(TTab& tab);
    void SaveClick(TTab& tab);

    void FillProfileList(TTab& tab);
    // The record of the one selected profile row, else null.
    TTimeProfile* SelectedProfile(const TTab& tab) const;
    // Rebuilds the selected profile's ProfileData from the window rows.
    void WriteWindowsBack(TTab& tab);
    // "Edit rule" while exactly one window is selected, else "Add rule".
    void ShowAddCaption(TTab& tab);

    std::unique_ptr<Ui::TfrmTimeProfiles> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    TZEPServer* FServer;
    std::array<TTab, 2> FTabs;
};
