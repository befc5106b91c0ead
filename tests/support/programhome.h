#pragma once
#include <QString>
#include "qtprint.h"

#include <QTemporaryDir>

// A fresh program folder for one test: sets $ZEPCENTRAL_HOME for its lifetime.
class TProgramHome {
public:
    TProgramHome();
    ~TProgramHome();
    QString Path() const { return FDir.path(); }
    QString File(const QString& name) const { return FDir.filePath(name); }
    // Lines of a text file in the folder, without line ends.
    QStringList Lines(const QString& name) const;
    // The message parts ("Application start") of a log file's entries.
    QStringList LogMessages(const QString& name) const;
    void WriteText(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir FDir;
    QByteArray FPrevious;
    bool FHadPrevious;
};
