#pragma once
#include <QApplication>

class TTerminationSignal;

// The application object: a general error handler that shows what an event handler could not
// do instead of ending the program, and an orderly shutdown on SIGTERM/SIGINT.
class TZepApplication : public QApplication {
    Q_OBJECT
public:
    TZepApplication(int& argc, char** argv);
    ~TZepApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void TerminationRequested();

private:
    TTerminationSignal* FTermination;
};
