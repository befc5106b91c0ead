#pragma once
#include <QCommandLineParser>
#include <QStringList>

// The options every program of the workstation answers: --help and --version. Parses the
// arguments (the first is the program); returns -1 to go on, else the exit code: 0 after the help
// or the version was printed, 2 for an unknown option or a missing value, with a message on
// standard error. Needs a QCoreApplication (or QApplication) instance.
int ParseProgramArguments(QCommandLineParser& parser, const QStringList& arguments);
