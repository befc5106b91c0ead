// The simulator's command parser fed any script: each line of the input is run as a command on
// a fresh controller (not linked, trace silent), as scenario files and standard input are. A
// line that cannot run must say why.
#include "fuzzsupport.h"

#include "simcontroller.h"
#include "simlog.h"
#include "simscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    TSimLog log(QString(), true);
    TSimController controller(log, 500, 1, 0);
    TSimScript script(controller, log);
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString error;
        if (!script.Execute(line, error))
            FUZZ_CHECK(!error.isEmpty(), QStringLiteral("a refused line without a reason: ") + line);
    }
    return 0;
}
