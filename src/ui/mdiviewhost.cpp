/*
 * Keeps two registries keyed by action objectName: one for commands and one for view factories. It
 * connects each action found under the owner to OpenRegistered. Opening a view first looks through
 * the area's child windows for one whose widget inherits the registered type and raises it; only
 * when none exists is the factory called and its widget wrapped in a sub-window that is deleted on
 * close. Attach must come before registration, because ConnectAction looks actions up under FOwner
 * and does nothing without it. PostToViews walks the same window list, in creation order.
 */
#include "mdiviewhost.h"

#include "viewmessageevent.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

void TMdiViewHost::Attach(QMdiArea* area, QWidget* owner)
{
    FArea = area;
    FOwner = owner;
}

QWidget* TMdiViewHost::FindView(const QMetaObject& type, bool bringToFront)
{
    for (QMdiSubWindow* sub : ChildWindows()) {
        QWidget* view = sub->widget();
        if (!view || !view->metaObject()->inherits(&type))
            continue;
        if (bringToFront) {
            // showNormal restores a minimised or maximised window before it is activated and
            // raised.
            sub->showNormal();
            FArea->setActiveSubWindow(sub);
            sub->raise();
        }
        return view;
    }
    return nullptr;
}

QMdiSubWindow* TMdiViewHost::AddChildView(QWidget* view)
{
    QMdiSubWindow* sub = FArea->addSubWindow(view);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(view->objectName());
    sub->show();
    return sub;
}

QList<QWidget*> TMdiViewHost::Views() const
{
    QList<QWidget*> views;
    for (QMdiSubWindow* sub : ChildWindows())
        if (QWidget* view = sub->widget())
            views << view;
    return views;
}

QList<QMdiSubWindow*> TMdiViewHost::ChildWindows() const
{
    return FArea ? FArea->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
}

void TMdiViewHost::RegisterView(const QString& actionName, const QMetaObject& type, std::function<QWidget*()> create)
{
    // known is taken before the insert, so registering a name again replaces its handler without
    // adding a second triggered connection; the lambda looks the name up each time it fires.
    const bool known = FViews.contains(actionName) || FCommands.contains(actionName);
    FViews.insert(actionName, TViewEntry{&type, std::move(create)});
    ConnectAction(actionName, known);
}

void TMdiViewHost::RegisterCommand(const QString& actionName, std::function<void()> run)
{
    const bool known = FViews.contains(actionName) || FCommands.contains(actionName);
    FCommands.insert(actionName, std::move(run));
    ConnectAction(actionName, known);
}

void TMdiViewHost::ConnectAction(const QString& actionName, bool known)
{
    QAction* action = FOwner ? FOwner->findChild<QAction*>(actionName) : nullptr;
    if (!action)
        return;
    action->setEnabled(true);
    if (!known)
        QObject::connect(action, &QAction::triggered, action, [this, actionName] { OpenRegistered(actionName); });
}

bool TMdiViewHost::OpenRegistered(const QString& actionName)
{
    // Commands are checked before views, so a name registered as both runs the command.
    if (const auto command = FCommands.constFind(actionName); command != FCommands.constEnd()) {
        (*command)();
        return true;
    }
    const auto it = FViews.constFind(actionName);
    if (it == FViews.constEnd())
        return false;
    if (!FindView(*it->Type, true))
        AddChildView(it->Create());
    return true;
}

void TMdiViewHost::PostToViews(const TViewMessageData& message)
{
    for (QWidget* view : Views())
        QCoreApplication::postEvent(view, new TViewMessageEvent(message));
}
