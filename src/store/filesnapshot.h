#pragma once
#include <QByteArray>
#include <QString>

// A file as it was before a change, to put back when the change is undone: its contents, or that
// it was not there.
class TFileSnapshot {
public:
    explicit TFileSnapshot(const QString& path);

    // Puts the file back as it was; false when it cannot (also when it could not be read before).
    bool Restore() const;

private:
    QString FPath;
    bool FExisted = false;
    bool FRead = false;
    QByteArray FContents;
};

// Writes the file whole under a temporary name and puts it in place; false, with the reason in
// error, when it cannot (the file is then as it was).
bool WriteWholeFile(const QString& path, const QByteArray& contents, QString* error = nullptr);
