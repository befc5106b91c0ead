/*
 * Behaviour shared by the transports: the Notify methods record the connection state and then
 * raise the owner's callback, each only when one is set, and every trace line goes through
 * LogData.
 */
#include "zepconnector.h"

#include "common/zepdatalog.h"

TZEPConnector::TZEPConnector(TZEPDataLog* dataLog, QObject* parent)
    : QObject(parent)
    , FDataLog(dataLog)
{
}

TZEPConnector::~TZEPConnector() = default;

void TZEPConnector::NotifyConnected()
{
    // The flag is set before the callback, so a handler calling IsConnected already sees the new
    // state.
    Connected = true;
    if (OnConnect)
        OnConnect();
}

void TZEPConnector::NotifyDisconnected()
{
    Connected = false;
    if (OnDisconnect)
        OnDisconnect();
}

void TZEPConnector::NotifyPacket(const TZEPPacket& packet)
{
    LogData(QStringLiteral("ZEPCon: Rec. packet: ") + packet.ToLogText());
    if (OnPacket) {
        const TZEPPacket copy = packet;
        OnPacket(copy);
    }
}

void TZEPConnector::LogData(const QString& line) const
{
    if (FDataLog)
        FDataLog->Log(line);
}
