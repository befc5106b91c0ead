#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs a program to its end; its merged output, or "(failed: …)" when it did not end well.
QString RunToEnd(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("(failed: %1 %2) ").arg(program, arguments.join(' ')) + QString::fromLocal8Bit(process.readAll());
    return QString::fromLocal8Bit(process.readAll());
}

} // namespace

// The Debian package made from this build, unpacked into a private root and started for a user
// who never ran it: the program makes the user's program folder from the package's shared files
// and shows its first window. The package's dependencies come from its binaries.
TEST(Package, UnpackedProgramMakesTheUserFolderAndShowsItsFirstWindow)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString made = RunToEnd(QStringLiteral(ZEP_CPACK_COMMAND),
                             {"-G", "DEB", "-B", work.path(), "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip"}, ZEP_BUILD_DIR);
    ASSERT_FALSE(made.startsWith("(failed")) << made.toStdString();
    const QStringList debs = QDir(work.path()).entryList({"zepcentral_*_amd64.deb"});
    ASSERT_EQ(debs.size(), 1) << made.toStdString();
    const QString deb = work.filePath(debs.first());

    const QString info = RunToEnd("dpkg-deb", {"--info", deb});
    for (const char* dependency : {"libqt6widgets6", "libhidapi-hidraw0", "libmariadb3", "libsodium23"})
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Depends:.*%1").arg(dependency)))) << dependency << "\n"
                                                                                                    << info.toStdString();
    // The database engine is built into the programs: no library of the system's for it.
    for (const char* dependency : {"libsqlcipher", "libsqlite3"})
        EXPECT_FALSE(info.contains(QRegularExpression(QStringLiteral("Depends:.*%1").arg(dependency)))) << dependency << "\n"
                                                                                                     << info.toStdString();
    const QString root = work.filePath("root");
    ASSERT_EQ(RunToEnd("dpkg-deb", {"-x", deb, root}), QString());
    for (const char* file : {"usr/bin/zepcentral", "usr/bin/zepsim", "usr/bin/zepdb", "usr/bin/zepstation",
                             "usr/share/zepcentral/default.accdb", "usr/share/zepcentral/locale/nl/LC_MESSAGES/default.mo",
                             "usr/share/applications/zepcentral.desktop", "usr/share/icons/hicolor/48x48/apps/zepcentral.png",
                             "usr/lib/udev/rules.d/70-zepcentral.rules", "usr/share/doc/zepcentral/copyright"})
        EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(file))) << file;
    EXPECT_TRUE(RunToEnd(QDir(root).filePath("usr/bin/zepcentral"), {"--version"}).startsWith("zepcentral "));

    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    const QString home = work.filePath("home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ZEPCENTRAL_HOME", "XDG_DATA_HOME", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("DISPLAY", x.Display());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QDir(root).filePath("usr/bin/zepcentral"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The first window says where the files are and that the wizard makes the first profile.
    const QString first = x.WaitForWindow("^Information$", 60000);
    EXPECT_FALSE(first.isEmpty()) << QString::fromLocal8Bit(program.readAll()).toStdString();
    const QString folder = home + "/.local/share/zepcentral";
    EXPECT_TRUE(QFileInfo::exists(folder + "/default.accdb"));
    EXPECT_TRUE(QFileInfo(folder + "/profiles").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/data").isDir());
    if (!first.isEmpty()) {
        x.XDoTool({"windowfocus", "--sync", first});
        x.Key("Return");
        // Then the profile wizard; cancelled, it leaves the warning that nothing works without a
        // profile, and the program ends.
        const QString wizard = x.WaitForWindow("^Create new ZEP Profile$", 60000);
        ASSERT_FALSE(wizard.isEmpty());
        x.XDoTool({"windowfocus", "--sync", wizard});
        x.Key("Escape");
        const QString warning = x.WaitForWindow("^Warning$", 60000);
        EXPECT_FALSE(warning.isEmpty());
        x.XDoTool({"windowfocus", "--sync", warning});
        x.Key("Return");
    }
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_TRUE(QFileInfo::exists(folder + "/actionlog.log"));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << QString::fromLocal8Bit(program.readAll()).toStdString();
}

// Every program answers --help and --version without a display, and refuses an unknown option
// with a message and exit code 2.
TEST(Package, ProgramsAnswerHelpAndVersionAndRefuseUnknownOptions)
{
    for (const char* name : {"zepcentral", "zepstation", "zepsim", "zepdb"}) {
        SCOPED_TRACE(name);
        const QString program = QStringLiteral(ZEP_BUILD_DIR "/") + name;
        const struct {
            const char* Option;
            int Exit;
            const char* Says;
        } cases[] = {{"--help", 0, "Usage:"}, {"--version", 0, ZEP_VERSION}, {"--no-such-option", 2, "Unknown option 'no-such-option'"}};
        for (const auto& c : cases) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("DISPLAY");
            env.remove("QT_QPA_PLATFORM");
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, {c.Option});
            ASSERT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), c.Exit) << c.Option;
            EXPECT_TRUE(process.readAll().contains(c.Says)) << c.Option;
        }
    }
}
