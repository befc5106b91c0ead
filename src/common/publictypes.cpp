/*
 * Reads rights text as hexadecimal: "0280" gives 0x280; blank or unreadable text gives 0.
 */
#include "publictypes.h"

unsigned RightsValue(const QString& rights)
{
    const QString text = rights.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const unsigned value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}
