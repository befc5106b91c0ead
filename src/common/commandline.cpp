/*
 * Adds the standard help and version options to the caller's parser, parses the arguments and
 * answers help, version or a parse error directly on standard output or standard error, returning
 * the exit code or -1 to go on.
 */
#include "commandline.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int ParseProgramArguments(QCommandLineParser& parser, const QStringList& arguments)
{
    // ZEP_VERSION is used only when the program has not set a version itself.
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral(ZEP_VERSION));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QString program = QFileInfo(arguments.value(0)).fileName();
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", qPrintable(program),
                     qPrintable(parser.errorText()), qPrintable(program));
        return 2;
    }
    // Help is checked first, so with both options given only the help is printed.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(program), qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return -1;
}
