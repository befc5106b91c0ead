#pragma once
// A workstation logged in without windows, and a bare area of child windows that hosts the
// views: what a view sees of the program, without the main window.
#include "workstation/workstation.h"
#include "ui/mdiviewhost.h"

#include <QMainWindow>
#include <QMdiArea>

class TfrmMutations;

class TTestStation : public TMdiViewHost {
public:
    TTestStation();
    ~TTestStation();

    // Start-up, login on the profile and the views' start (live list included); false when the
    // login fails.
    bool Start(int profileIndex, const QString& user, const QString& password);

    TWorkstation& Workstation() { return FWorkstation; }
    TfrmMutations* Mutations() { return FMutations; }
    QList<QMdiSubWindow*> ChildViews() const { return ChildWindows(); }
    template <class TView>
    TView* OpenView()
    {
        return ::OpenView<TView>(FWorkstation, *this);
    }
    QMainWindow& Window() { return FWindow; }
    void show() { FWindow.show(); }

private:
    TWorkstation FWorkstation;
    QMainWindow FWindow;
    QMdiArea* FArea;
    TfrmMutations* FMutations = nullptr;
};
