/*
 * Chooses the folder that holds the program's writable files and builds paths inside it.
 * ProgramFolder takes ZEPCENTRAL_HOME when set, else the executable's folder when it holds the
 * template database and may be written, else a per-user folder under the XDG data home; the other
 * path helpers build on it. PrepareUserProgramFolder fills that per-user folder once from the
 * shared data folder.
 */
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString TemplateDatabase = QStringLiteral("default.accdb");

QString UserProgramFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("zepcentral"));
}

bool ExecutableFolderHoldsProgramFiles()
{
    const QString folder = ExecutableFolder();
    // Both are needed: a folder holding the database but not writable sends the program to the
    // user's folder.
    return QFileInfo::exists(QDir(folder).filePath(TemplateDatabase)) && QFileInfo(folder).isWritable();
}

// A portable or built program keeps its files beside the executable. Decided once per run (every
// file the program opens asks for its folder), once the executable's folder is known.
bool ExecutableFolderIsProgramFolder()
{
    // Before the application object exists the executable's folder is unknown and ExecutableFolder
    // falls back to the current directory, so the answer is worked out on every call then and
    // cached only afterwards.
    if (!QCoreApplication::instance())
        return ExecutableFolderHoldsProgramFiles();
    static const bool beside = ExecutableFolderHoldsProgramFiles();
    return beside;
}

bool CopyTree(const QString& from, const QString& to, QString& error)
{
    // Only files are visited, so empty folders in the source are not recreated.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) {
            error = QStringLiteral("Cannot copy %1 to %2").arg(source, target);
            return false;
        }
        // Copies of read-only shared files get owner write permission so the user can change them.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace

QString ExecutableFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir;
}

QString SharedDataFolder()
{
    return QDir::cleanPath(ExecutableFolder() + QStringLiteral("/../share/zepcentral"));
}

QString TemplateDatabaseFile()
{
    for (const QString& folder : {ProgramFolder(), ExecutableFolder(), SharedDataFolder()}) {
        const QString file = QDir(folder).filePath(TemplateDatabase);
        if (QFileInfo::exists(file))
            return file;
    }
    // With no copy anywhere, the path in the program folder is returned anyway, so the failure
    // shows when the caller opens it.
    return ProgramFile(TemplateDatabase);
}

bool UsesUserProgramFolder()
{
    return qEnvironmentVariableIsEmpty("ZEPCENTRAL_HOME") && !ExecutableFolderIsProgramFolder();
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ZEPCENTRAL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (ExecutableFolderIsProgramFolder())
        return ExecutableFolder();
    return UserProgramFolder();
}

QString ProgramFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

QString ProgramSettingsFile()
{
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Executables named test_… or bench_…, and one without a name, share zepcentral.ini.
    if (base.isEmpty() || base.startsWith(QLatin1String("test_")) || base.startsWith(QLatin1String("bench_")))
        base = QStringLiteral("zepcentral");
    return ProgramFile(base + QStringLiteral(".ini"));
}

bool PrepareUserProgramFolder(QString& error)
{
    error.clear();
    // Nothing to do is not a failure: error stays empty.
    if (!UsesUserProgramFolder())
        return false;
    const QString folder = UserProgramFolder();
    // An existing folder is taken as prepared and never refreshed; the rename below means it only
    // ever appears complete.
    if (QFileInfo::exists(folder))
        return false;
    const QString shared = SharedDataFolder();
    if (!QFileInfo::exists(QDir(shared).filePath(TemplateDatabase))) {
        error = QStringLiteral("The program's shared files are missing: %1 not found").arg(QDir(shared).filePath(TemplateDatabase));
        return false;
    }
    // Made under a temporary name and renamed when complete: a start cut short leaves no
    // half-filled folder that would be taken for a prepared one.
    const QString work = folder + QStringLiteral(".new");
    // Clears what an earlier interrupted attempt left, so the copies below find no file already in
    // place.
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work + QStringLiteral("/profiles")) || !QDir().mkpath(work + QStringLiteral("/data"))) {
        error = QStringLiteral("Cannot create %1").arg(folder);
        return false;
    }
    // The catalogues stay in the shared folder, so a newer package's translations take effect.
    QDirIterator top(shared, QDir::AllEntries | QDir::NoDotAndDotDot);
    while (top.hasNext()) {
        const QFileInfo entry(top.next());
        if (entry.fileName() == QLatin1String("locale"))
            continue;
        const QString target = QDir(work).filePath(entry.fileName());
        const bool ok = entry.isDir() ? CopyTree(entry.filePath(), target, error)
                                      : (QFile::copy(entry.filePath(), target)
                                         && QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner));
        if (!ok) {
            // CopyTree has already described its own failure; a plain file copy has not.
            if (error.isEmpty())
                error = QStringLiteral("Cannot copy %1 to %2").arg(entry.filePath(), target);
            QDir(work).removeRecursively();
            return false;
        }
    }
    if (!QDir().rename(work, folder)) {
        error = QStringLiteral("Cannot create %1").arg(folder);
        QDir(work).removeRecursively();
        return false;
    }
    return true;
}
