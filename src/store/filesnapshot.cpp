/*
 * Records a file's bytes, or that it was absent, when the snapshot is built. Restore puts that
 * state back, either by deleting the file or by rewriting it whole. WriteWholeFile goes through
 * QSaveFile, so a failed write leaves the old file in place.
 */
#include "filesnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TFileSnapshot::TFileSnapshot(const QString& path) : FPath(path), FExisted(QFileInfo::exists(path))
{
    if (!FExisted) {
        FRead = true;
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        FContents = file.readAll();
        // A read error leaves FRead false, so Restore refuses rather than writing back partial
        // contents.
        FRead = file.error() == QFileDevice::NoError;
    }
}

bool TFileSnapshot::Restore() const
{
    if (!FRead)
        return false;
    if (!FExisted)
        return !QFileInfo::exists(FPath) || QFile::remove(FPath);
    return WriteWholeFile(FPath, FContents);
}

bool WriteWholeFile(const QString& path, const QByteArray& contents, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
