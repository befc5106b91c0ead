#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// A private X server (Xvfb) for end-to-end tests that drive the real program with typed
// keystrokes (xdotool). Started on a free display number, stopped when destroyed.
class TXvfbDisplay {
public:
    TXvfbDisplay();
    ~TXvfbDisplay();
    bool IsRunning() const { return FServer.state() == QProcess::Running; }
    QString Display() const { return FDisplay; } // ":93"
    QString Error() const { return FError; }

    // Starts a window manager (openbox) on the display, as an operator's desktop has one: it stacks
    // windows and gives them frames. False when it does not come up.
    bool StartWindowManager();
    // The window ids from bottom to top as the window manager stacks them (_NET_CLIENT_LIST_STACKING).
    QStringList StackingOrder() const;
    // Runs xdotool with the arguments on this display; its standard output, trimmed.
    QString XDoTool(const QStringList& args) const;
    // Id of the first visible window whose title matches the pattern, waiting up to timeoutMs.
    QString WaitForWindow(const QString& titlePattern, int timeoutMs = 20000) const;
    // Types the text into the window that has the keyboard focus.
    void Type(const QString& text) const;
    void Key(const QString& key) const;

private:
    QProcess FServer;
    QProcess FWindowManager;
    QString FDisplay;
    QString FError;
};
