#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ExecutableFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ZEPCENTRAL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return ExecutableFolder();
}

QString ProgramFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

QString ProgramSettingsFile()
{
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (base.isEmpty() || base.startsWith(QLatin1String("test_")) || base.startsWith(QLatin1String("bench_")))
        base = QStringLiteral("zepcentral");
    return ProgramFile(base + QStringLiteral(".ini"));
}
