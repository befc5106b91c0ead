#pragma once
// Shared by the fuzz targets: a failed check ends the run the way a sanitizer does, so
// libFuzzer keeps the input and the corpus replay fails.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                 \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "fuzz check failed: %s\n  %s\n", #condition, fuzz::Printable(what).constData()); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

namespace fuzz {

// A message with its control characters (NUL included) written as \xNN, so all of it shows.
inline QByteArray Printable(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (uint8_t(c) < 0x20 && c != '\n')
            out += QByteArray("\\x") + QByteArray::number(uint8_t(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The application object the Qt classes expect (timers, file names), made once; Qt's own
// warnings about the junk it is given are not findings and stay quiet.
inline void StartQt()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(text));
            std::abort();
        }
    });
    new QCoreApplication(argc, argv);
}

} // namespace fuzz
