/*
 * Builds a main window whose central MDI area hosts the views and forwards the workstation's
 * ViewMessage signals to them. Start logs in and then opens the start views. Teardown runs in
 * reverse order: it detaches the live list, then closes and deletes the child windows, and only
 * then shuts down the workstation.
 */
#include "teststation.h"

#include "views/monitor/frmmutations.h"
#include "views/startviews.h"

#include <QMdiSubWindow>

TTestStation::TTestStation()
    : FArea(new QMdiArea)
{
    FWindow.setCentralWidget(FArea);
    FWindow.resize(1024, 768);
    Attach(FArea, &FWindow);
    QObject::connect(&FWorkstation, &TWorkstation::ViewMessage, &FWindow,
                     [this](const TViewMessageData& message) { PostToViews(message); });
}

TTestStation::~TTestStation()
{
    // The views go before the workstation they use.
    FWorkstation.SetLiveList(nullptr);
    FArea->closeAllSubWindows();
    for (QMdiSubWindow* sub : ChildWindows())
        delete sub;
    FWorkstation.Shutdown();
}

bool TTestStation::Start(int profileIndex, const QString& user, const QString& password)
{
    FWorkstation.StartUp();
    if (!FWorkstation.StartSession(profileIndex, user, password))
        return false;
    // StartViews runs only after a successful session, so Mutations() stays null when the login
    // fails.
    FMutations = StartViews(FWorkstation, *this, nullptr);
    return true;
}
