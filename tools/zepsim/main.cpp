// zepsim: a stand-in for the controller (ZEP server) with its nodes, for tests, demos and
// training. It is reached over TCP, or as a USB HID device through the workstation's socket
// backend, decides on presented cards from the tables the workstation uploads, and is driven
// by commands on standard input and from a scenario file (see "zepsim --help-commands").
#include "common/commandline.h"
#include "simcontroller.h"
#include "simdemo.h"
#include "simfronts.h"
#include "simlog.h"
#include "simscript.h"

#include "link/hidservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

void SignalArrived(int)
{
    const char byte = 1;
    if (::write(SignalPipe[1], &byte, 1) < 0) {
        // nothing more can be done inside a signal handler
    }
}

// SIGTERM and SIGINT end the event loop, so the device socket and the log are closed in order.
void QuitOnSignals(QCoreApplication& app)
{
    if (::pipe(SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, SignalArrived);
    std::signal(SIGINT, SignalArrived);
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "zepsim: %s\n", qPrintable(message));
    return 2;
}

// "002a:2,002b:5:3": node number, type (default 2) and software version (default 1).
bool ParseNodes(const QString& text, QStringList& lines, QString& error)
{
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char(':'));
        uint16_t address = 0;
        bool typeOk = true, softwareOk = true;
        const int type = parts.size() > 1 ? parts[1].toInt(&typeOk) : 2;
        const int software = parts.size() > 2 ? parts[2].toInt(&softwareOk) : 1;
        if (!ParseNodeNumber(parts[0], address) || !typeOk || !softwareOk || parts.size() > 3) {
            error = QStringLiteral("--nodes: \"%1\" is not NODE[:TYPE[:SOFTWARE]]").arg(item);
            return false;
        }
        lines << QStringLiteral("node add %1 %2 %3").arg(parts[0]).arg(type).arg(software);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zepsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controller simulator for Zepcentral."));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen for the workstation on HOST:PORT (port 0: any free port)."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption hid(QStringLiteral("hid-socket"), QStringLiteral("Appear as a USB device on this local socket (default: $ZEPCENTRAL_HID_SOCKET)."), QStringLiteral("PATH"));
    const QCommandLineOption vendor(QStringLiteral("vendor-id"), QStringLiteral("USB vendor ID (0)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption productId(QStringLiteral("product-id"), QStringLiteral("USB product ID (2)."), QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption version(QStringLiteral("version-number"), QStringLiteral("USB device version number (0)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption product(QStringLiteral("product"), QStringLiteral("USB product string (ZEP500)."), QStringLiteral("TEXT"), QStringLiteral("ZEP500"));
    const QCommandLineOption manufacturer(QStringLiteral("manufacturer"), QStringLiteral("USB manufacturer string (Larkspur Electronica)."), QStringLiteral("TEXT"), QStringLiteral("Larkspur Electronica"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Controller model, 500 or 600 (500)."), QStringLiteral("MODEL"), QStringLiteral("500"));
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("Firmware version MAJOR.MINOR (2.0 for model 500, 2.5 for 600)."), QStringLiteral("X.Y"));
    const QCommandLineOption nodes(QStringLiteral("nodes"), QStringLiteral("Nodes on the bus: NODE[:TYPE[:SOFTWARE]],... (type 2, software 1)."), QStringLiteral("LIST"));
    const QCommandLineOption scenario(QStringLiteral("scenario"), QStringLiteral("Run the commands of this file, then those on standard input."), QStringLiteral("FILE"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Write the packet log to this file instead of standard error."), QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Write no packet log at all."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("The demo installation: its doors and cards, and live events."));
    const QCommandLineOption commands(QStringLiteral("help-commands"), QStringLiteral("List the commands of standard input and scenario files."));
    parser.addOptions({tcp, hid, vendor, productId, version, product, manufacturer, model, firmware, nodes, scenario, log, quiet, demo, commands});
    if (const int exit = ParseProgramArguments(parser, QCoreApplication::arguments()); exit >= 0)
        return exit;

    if (parser.isSet(commands)) {
        std::printf("%s\n", qPrintable(TSimScript::Help()));
        return 0;
    }
    const int modelNumber = parser.value(model).toInt();
    if (modelNumber != 500 && modelNumber != 600)
        return Fail(QStringLiteral("--model must be 500 or 600"));
    const QString firmwareText = parser.isSet(firmware) ? parser.value(firmware) : modelNumber == 600 ? QStringLiteral("2.5") : QStringLiteral("2.0");
    const QStringList firmwareParts = firmwareText.split(QLatin1Char('.'));
    bool majorOk = false, minorOk = firmwareParts.size() == 2;
    const int firmwareMajor = firmwareParts[0].toInt(&majorOk);
    const int firmwareMinor = minorOk ? firmwareParts[1].toInt(&minorOk) : 0;
    if (!majorOk || !minorOk || firmwareMajor < 0 || firmwareMajor > 255 || firmwareMinor < 0 || firmwareMinor > 255)
        return Fail(QStringLiteral("--firmware must be MAJOR.MINOR"));

    TSimHidAttributes attributes;
    bool ok = true;
    const auto integer = [&parser, &ok](const QCommandLineOption& option) {
        bool good = false;
        const int value = parser.value(option).toInt(&good, 0);
        ok = ok && good;
        return value;
    };
    attributes.VendorId = integer(vendor);
    attributes.ProductId = integer(productId);
    attributes.Version = integer(version);
    attributes.Product = parser.value(product);
    attributes.Manufacturer = parser.value(manufacturer);
    if (!ok)
        return Fail(QStringLiteral("--vendor-id, --product-id and --version-number take numbers"));

    QStringList nodeLines;
    QString error;
    if (parser.isSet(nodes) && !ParseNodes(parser.value(nodes), nodeLines, error))
        return Fail(error);

    TSimLog simLog(parser.value(log), parser.isSet(quiet));
    TSimController controller(simLog, modelNumber, firmwareMajor, firmwareMinor);
    TSimScript script(controller, simLog);
    QObject::connect(&script, &TSimScript::QuitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    std::unique_ptr<TSimTcpFront> tcpFront;
    std::unique_ptr<TSimHidFront> hidFront;
    QStringList listening;
    if (parser.isSet(tcp)) {
        const QString address = parser.value(tcp);
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const uint port = address.mid(colon + 1).toUInt(&portOk);
        const QHostAddress host(address.left(colon));
        if (colon < 0 || !portOk || port > 65535 || host.isNull())
            return Fail(QStringLiteral("--tcp must be HOST:PORT with a numeric host address"));
        tcpFront = std::make_unique<TSimTcpFront>(simLog);
        if (!tcpFront->Listen(host, quint16(port), error))
            return Fail(QStringLiteral("cannot listen on %1: %2").arg(address, error));
        controller.AddFront(tcpFront.get());
        listening << QStringLiteral("tcp %1:%2").arg(host.toString()).arg(tcpFront->Port());
    }
    const QString socketPath = parser.isSet(hid) ? parser.value(hid) : qEnvironmentVariable(HidSocketVariable);
    if (!socketPath.isEmpty()) {
        hidFront = std::make_unique<TSimHidFront>(attributes, simLog);
        if (!hidFront->Listen(socketPath, error))
            return Fail(QStringLiteral("cannot listen on %1: %2").arg(socketPath, error));
        controller.AddFront(hidFront.get());
        listening << QStringLiteral("usb %1").arg(socketPath);
    }
    if (listening.isEmpty())
        return Fail(QStringLiteral("give --tcp HOST:PORT and/or --hid-socket PATH (or set %1)").arg(QLatin1String(HidSocketVariable)));

    TSimDemo life(controller);
    if (parser.isSet(demo)) {
        script.AddLines(TSimDemo::InstallationLines(), QStringLiteral("demo"));
        life.Start();
    }
    script.AddLines(nodeLines, QStringLiteral("--nodes"));
    if (parser.isSet(scenario) && !script.AddFile(parser.value(scenario), error))
        return Fail(QStringLiteral("cannot read %1: %2").arg(parser.value(scenario), error));
    script.ReadStandardInput();

    QuitOnSignals(app);
    // The first lines on standard output tell where the controller can be reached.
    for (const QString& line : listening)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    simLog.Line(QStringLiteral("zepsim model %1, firmware %2.%3").arg(modelNumber).arg(firmwareMajor).arg(firmwareMinor));
    return app.exec();
}
