#pragma once
#include <QList>
#include <QWidget>
#include <QString>

#include <functional>

class QMdiSubWindow;
class QMetaObject;
class TWorkstation;

// What a view may ask of the window that hosts it. Views are given the workstation and this,
// never the main window itself, so each can be built and tested without the frame.
class TViewHost {
public:
    virtual ~TViewHost() = default;

    // The window the views' own dialogs and message boxes belong to.
    virtual QWidget* DialogParent() = 0;
    // The first open view of the type (or of a type derived from it), else null. With
    // bringToFront it comes to the front in its normal state (restored when minimised or
    // maximised).
    virtual QWidget* FindView(const QMetaObject& type, bool bringToFront) = 0;
    // Shows a view in a new child window (freed when closed) and returns that window.
    virtual QMdiSubWindow* AddChildView(QWidget* view) = 0;
    // The open views, oldest first.
    virtual QList<QWidget*> Views() const = 0;
    // From now on the toolbar button or menu item of that objectName opens the view, once: an
    // open view of the type comes to the front instead of a second one.
    virtual void RegisterView(const QString& actionName, const QMetaObject& type, std::function<QWidget*()> create) = 0;
    // From now on the toolbar button or menu item of that objectName runs the command (a modal
    // dialog, say) and is enabled.
    virtual void RegisterCommand(const QString& actionName, std::function<void()> run) = 0;
};

// The one instance of a view: brought to the front when open, else created.
template <class TView>
TView* OpenView(TWorkstation& workstation, TViewHost& host)
{
    if (auto* open = qobject_cast<TView*>(host.FindView(TView::staticMetaObject, true)))
        return open;
    auto* view = new TView(workstation, host);
    host.AddChildView(view);
    return view;
}
