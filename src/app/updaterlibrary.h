#pragma once
#include <QLibrary>
#include <QString>

// The updater library as the update check calls it. Results are the library's own codes:
// InitLibrary answers 1 when ready, the two Check functions 11 when a newer updater is available,
// DownloadDllUpdate 1 when the new library lies in the temporary folder.
class TUpdaterLibrary {
public:
    static constexpr int Ready = 1;
    static constexpr int Available = 11;

    virtual ~TUpdaterLibrary() = default;
    virtual int InitLibrary(const QString& language, const QString& application, const QString& serviceAddress,
                            const QString& programFolder, const QString& tempFolder) = 0;
    virtual int CheckExeUpdate() = 0;
    virtual int DoExeUpdate() = 0;
    virtual int CheckDllUpdate() = 0;
    virtual int DownloadDllUpdate() = 0;
    virtual int LoadAppInfo() = 0;
    virtual int ProcessGlobalInfo() = 0;
    virtual int GetLatestVersion(int& major, int& minor, int& release, int& build) = 0;
    virtual int GetUpdateInformation() = 0;
    virtual int GetUpdateCount(int& count) = 0;
    virtual int GetUpdateDescription(int update, QString& text) = 0;
    virtual int GetFileCount(int update, int& count) = 0;
    virtual int GetUpdateFile(int update, int file) = 0;
    virtual int GetUpdateScript(int update, QString& text) = 0;
    virtual int FreeLibrary() = 0;
};

// The file names of the updater beside the program.
QString UpdaterLibraryFileName();  // "libvazizuzede2.so"
QString UpdaterProgramFileName();  // "vazizuzede2"

// The updater library of the program folder, loaded when it is there. Its functions are plain C
// functions named Upd...; texts travel as zero-terminated UTF-8, texts coming back stay owned by
// the library. Without the library (or with one that lacks a function) every call answers 0, so
// the check stops at once.
class TSharedUpdaterLibrary : public TUpdaterLibrary {
public:
    explicit TSharedUpdaterLibrary(const QString& path);
    ~TSharedUpdaterLibrary() override;
    bool IsLoaded() const { return FLibrary.isLoaded(); }

    int InitLibrary(const QString& language, const QString& application, const QString& serviceAddress,
                    const QString& programFolder, const QString& tempFolder) override;
    int CheckExeUpdate() override;
    int DoExeUpdate() override;
    int CheckDllUpdate() override;
    int DownloadDllUpdate() override;
    int LoadAppInfo() override;
    int ProcessGlobalInfo() override;
    int GetLatestVersion(int& major, int& minor, int& release, int& build) override;
    int GetUpdateInformation() override;
    int GetUpdateCount(int& count) override;
    int GetUpdateDescription(int update, QString& text) override;
    int GetFileCount(int update, int& count) override;
    int GetUpdateFile(int update, int file) override;
    int GetUpdateScript(int update, QString& text) override;
    int FreeLibrary() override;

private:
    template <class TFunction>
    TFunction Function(const char* name);
    int Call(const char* name);

    QLibrary FLibrary;
};
