#pragma once
// The stores with a controller model loaded from the test's database, as a workstation loads it
// at login, and a link that records what the stores send; the link counts as up.
#include "storefixture.h"

#include "link/linktestutil.h"
#include "link/zepserver.h"

class TControllerStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        Server = std::make_unique<TZEPServer>(&Link, Db.get(), nullptr, &Messages);
        Server->LoadSettings();
        Session.Server = Server.get();
        Session.LinkUp = true;
    }

    // Another workstation on the same database.
    std::unique_ptr<TMyDBConnector> OtherStation() const
    {
        std::unique_ptr<TMyDBConnector> other = NewConnector();
        EXPECT_TRUE(other->Connect()) << other->GetLastError().toStdString();
        return other;
    }

    TPacketRecorder Link;
    TRecordedMessages Messages;
    std::unique_ptr<TZEPServer> Server;
};
