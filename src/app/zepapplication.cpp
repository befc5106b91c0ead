/*
 * Wraps QApplication so that an exception escaping any event handler is shown in an error box over
 * the active window, and the event counts as unhandled (false) instead of ending the program. A
 * TTerminationSignal's request is forwarded as TerminationRequested.
 */
#include "zepapplication.h"

#include "ui/dialogservice.h"

#include "common/terminationsignal.h"

#include <exception>

TZepApplication::TZepApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , FTermination(new TTerminationSignal(this))
{
    connect(FTermination, &TTerminationSignal::Requested, this, &TZepApplication::TerminationRequested);
}

TZepApplication::~TZepApplication() = default;

bool TZepApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(activeWindow(), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(activeWindow(), QStringLiteral("Unexpected error"));
    }
    return false;
}
