/*
 * Limits how many copies of the program run for one executable path and user. A shared memory
 * block holds the process id of the copy to raise and a count of running copies. A local server
 * under the same name takes raise requests from later copies. CheckPrevious creates or attaches
 * the block, takes a count while under the limit, or else asks the owner to raise and returns
 * true. The destructor gives the count back.
 */
#include "checkprevious.h"

#include <QCryptographicHash>
#include <QLocalSocket>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

struct TInstanceBlock {
    int32_t Owner; // process id of the copy whose window is raised
    int32_t Count; // running copies that hold a count
};
static_assert(sizeof(TInstanceBlock) == 8);

constexpr const char RaiseRequest[] = "raise\n";

} // namespace

// The name is the first 24 hex digits of the digest plus the user id, so user 1000 gets
// zepcentral-<24 hex>-1000.
QString TInstanceGuard::BlockName(const QString& executablePath, unsigned userId)
{
    // The path itself may hold characters a key cannot; its digest names the block uniquely.
    const QByteArray digest = QCryptographicHash::hash(executablePath.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("zepcentral-%1-%2").arg(QString::fromLatin1(digest.toHex().left(24))).arg(userId);
}

TInstanceGuard::TInstanceGuard(const QString& executablePath, QObject* parent)
    : QObject(parent)
    , FName(BlockName(executablePath, unsigned(getuid())))
    , FBlock(FName)
{
    // Any read containing "raise" emits RaiseRequested, and each socket deletes itself once
    // disconnected.
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("raise"))
                    emit RaiseRequested();
            });
        }
    });
}

TInstanceGuard::~TInstanceGuard()
{
    // Only a copy that took a count gives one back, under the lock, and the count never drops
    // below zero.
    if (FHoldsCount && FBlock.isAttached() && FBlock.lock()) {
        auto* block = static_cast<TInstanceBlock*>(FBlock.data());
        if (block->Count > 0)
            --block->Count;
        FBlock.unlock();
    }
    FServer.close();
    if (FBlock.isAttached())
        FBlock.detach();
}

// The caller holds the lock. This process becomes the owner, and resetCount starts the count again
// at 1.
void TInstanceGuard::TakeCount(bool resetCount)
{
    auto* block = static_cast<TInstanceBlock*>(FBlock.data());
    block->Owner = int32_t(getpid());
    block->Count = resetCount ? 1 : block->Count + 1;
    FHoldsCount = true;
}

// A second failure is ignored: this copy still runs, but nobody can ask it to raise.
void TInstanceGuard::Listen()
{
    if (FServer.listen(FName))
        return;
    // A socket left behind by a copy that died.
    QLocalServer::removeServer(FName);
    FServer.listen(FName);
}

bool TInstanceGuard::AskOwnerToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(FName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(RaiseRequest, qint64(std::strlen(RaiseRequest)));
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool TInstanceGuard::CheckPrevious(int maxCopies)
{
    // Only the first copy creates the block: it is zeroed and counts 1.
    if (FBlock.create(int(sizeof(TInstanceBlock)))) {
        FBlock.lock();
        std::memset(FBlock.data(), 0, sizeof(TInstanceBlock));
        TakeCount(true);
        FBlock.unlock();
        Listen();
        return false;
    }
    if (FBlock.error() != QSharedMemory::AlreadyExists)
        throw std::runtime_error(FBlock.errorString().toStdString());
    // A block that cannot be attached is taken as another running copy.
    if (!FBlock.attach())
        return true;
    FBlock.lock();
    const int count = static_cast<TInstanceBlock*>(FBlock.data())->Count;
    // With maxCopies 2 and count 1 this copy joins and the count becomes 2; with count 2 it asks
    // the owner instead.
    if (maxCopies > count) {
        TakeCount(false);
        FBlock.unlock();
        Listen();
        return false;
    }
    FBlock.unlock();
    if (AskOwnerToRaise())
        return true;
    // Nobody answers: the copies that held the block are gone.
    FBlock.lock();
    TakeCount(true);
    FBlock.unlock();
    Listen();
    return false;
}
