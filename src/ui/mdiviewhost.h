#pragma once
#include "viewhost.h"

#include "events/eventinterfaces.h"

#include <QHash>

class QMdiArea;

// Hosts the views in the child windows of one QMdiArea: the main window's, or a bare area in
// the tests of a view. Toolbar buttons and menu items are found by objectName under the owner.
class TMdiViewHost : public TViewHost {
public:
    TMdiViewHost() = default;
    TMdiViewHost(QMdiArea* area, QWidget* owner) { Attach(area, owner); }
    void Attach(QMdiArea* area, QWidget* owner);

    QWidget* DialogParent() override { return FOwner; }
    QWidget* FindView(const QMetaObject& type, bool bringToFront) override;
    QMdiSubWindow* AddChildView(QWidget* view) override;
    QList<QWidget*> Views() const override;
    void RegisterView(const QString& actionName, const QMetaObject& type, std::function<QWidget*()> create) override;
    void RegisterCommand(const QString& actionName, std::function<void()> run) override;

    // Opens the view registered for the button or menu item, or brings it to the front, or runs
    // its command; false when nothing is registered under that name.
    bool OpenRegistered(const QString& actionName);
    // Posts a message of the event path to every open view, oldest first.
    void PostToViews(const TViewMessageData& message);
    // The child windows, oldest first.
    QList<QMdiSubWindow*> ChildWindows() const;

private:
    struct TViewEntry {
        const QMetaObject* Type;
        std::function<QWidget*()> Create;
    };
    QMdiArea* FArea = nullptr;
    QWidget* FOwner = nullptr;
    QHash<QString, TViewEntry> FViews;
    QHash<QString, std::function<void()>> FCommands;
    // Connects the button or menu item once and enables it.
    void ConnectAction(const QString& actionName, bool known);
};
