#pragma once
#include <QLocalServer>
#include <QObject>
#include <QSharedMemory>

// Keeps a second copy of the same executable from running for the same user. The guard is an
// 8-byte shared block named after the executable's full path and the operating-system user:
// the process id of the copy whose window is to be raised, and the number of running copies.
// A local server of the same name lets a second copy ask the first to restore and raise its
// window. Each user has names of their own, so the block and the server that one user made
// (private to that user) never keep another user out. A block left behind by a copy that died
// (nobody answers on the local server) is taken over, so a crash never locks the workstation out.
class TInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit TInstanceGuard(const QString& executablePath, QObject* parent = nullptr);
    ~TInstanceGuard() override; // the counterpart: gives this copy's count back

    // True when another copy owns the block and this copy must stop (the other copy has
    // been asked to come to the front). Throws std::runtime_error when the block cannot be made.
    bool CheckPrevious(int maxCopies);

    // Name of the block and of the local server for an executable path and a user id.
    static QString BlockName(const QString& executablePath, unsigned userId);

signals:
    void RaiseRequested();

private:
    void Listen();
    bool AskOwnerToRaise() const;
    void TakeCount(bool resetCount);

    QString FName;
    QSharedMemory FBlock;
    QLocalServer FServer;
    bool FHoldsCount = false;
};
