#pragma once
#include <QObject>
#include <QStringList>

#include <deque>

class QSocketNotifier;
class QTextStream;
class TSimController;
class TSimLog;

// Runs the simulator's commands, one per line, from a scenario file and from standard input,
// in the order they come. "wait" and "drain" hold back the lines after them; output of
// "dump" and "echo" goes to standard output. See Help() for the commands.
class TSimScript : public QObject {
    Q_OBJECT
public:
    TSimScript(TSimController& controller, TSimLog& log, QObject* parent = nullptr);
    ~TSimScript() override;

    // Queues the lines of a file; false when it cannot be read.
    bool AddFile(const QString& path, QString& error);
    // Queues lines given by the program itself (the demo installation's tables).
    void AddLines(const QStringList& lines, const QString& source);
    // Reads standard input from now on; its lines run after those already queued.
    void ReadStandardInput();

    // Runs one command at once; false, with a message, when it cannot be run.
    bool Execute(const QString& line, QString& error);

    static QString Help();
    static constexpr int MaxBurst = 100000;

signals:
    void QuitRequested();

private:
    struct TLine {
        QString Text;
        QString Source;
    };
    void RunQueued();
    void ReadInput();
    void Print(const QStringList& lines);
    void Resume();

    TSimController& FController;
    TSimLog& FLog;
    std::deque<TLine> FQueue;
    bool FHeld = false;     // a wait or drain is running
    bool FWaitDrain = false;
    bool FRunning = false;
    QSocketNotifier* FInput = nullptr;
    QByteArray FInputBuffer;
    int FInputLine = 0;
};
