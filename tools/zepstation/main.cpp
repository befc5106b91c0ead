// The workstation without windows: logs in on a profile of the program folder and handles the
// controller's events (stored, journaled, acknowledged) until SIGTERM or SIGINT. For sites that
// run the event path as a service, and for several workstations on one server.
//   zepstation --profile NAME --user USER    (the password comes from $ZEPSTATION_PASSWORD)
// It writes "logged in", "controller connected", "controller disconnected", the event store's
// warnings and "stopped" on standard output, one line each.
#include "workstation/workstation.h"
#include "common/commandline.h"
#include "common/programfolder.h"
#include "common/terminationsignal.h"
#include "common/translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zepstation"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zepcentral's event path without windows."));
    parser.addOption({QStringLiteral("profile"), QStringLiteral("The profile to log in on (its name)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("The operator's user name."), QStringLiteral("USER")});
    if (const int exit = ParseProgramArguments(parser, QCoreApplication::arguments()); exit >= 0)
        return exit;
    QString folderError;
    PrepareUserProgramFolder(folderError);
    if (!folderError.isEmpty()) {
        Say(folderError);
        return 1;
    }

    TTerminationSignal termination;
    QObject::connect(&termination, &TTerminationSignal::Requested, &app, &QCoreApplication::quit);

    TWorkstation workstation;
    QObject::connect(&workstation, &TWorkstation::ControllerConnected, [] { Say(QStringLiteral("controller connected")); });
    QObject::connect(&workstation, &TWorkstation::ControllerDisconnected, [] { Say(QStringLiteral("controller disconnected")); });
    QObject::connect(&workstation, &TWorkstation::EventStoreChanged, [&workstation] {
        const QString warning = workstation.EventStoreDetail();
        Say(warning.isEmpty() ? QStringLiteral("events stored") : warning);
    });
    workstation.StartUp();
    if (!workstation.LoadProfiles()) {
        Say(QStringLiteral("no profiles"));
        return 2;
    }
    int index = -1;
    const TProfileList& profiles = workstation.ProfileList();
    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i]->Name == parser.value(QStringLiteral("profile")))
            index = int(i);
    if (index < 0 && profiles.size() == 1)
        index = 0;
    if (index < 0) {
        Say(QStringLiteral("no such profile"));
        return 2;
    }
    if (!workstation.StartSession(index, parser.value(QStringLiteral("user")), qEnvironmentVariable("ZEPSTATION_PASSWORD"))) {
        Say(QStringLiteral("login refused"));
        return 3;
    }
    workstation.CompleteStartup(nullptr);
    Say(QStringLiteral("logged in"));
    const int result = app.exec();
    workstation.Shutdown();
    Say(QStringLiteral("stopped"));
    return result;
}
