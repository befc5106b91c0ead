/*
 * Binds each TUpdaterLibrary call to a plain C function that is looked up by name in a shared
 * library loaded through QLibrary. Function resolves a symbol and casts it to the signature the
 * caller names. It gives null when the library is not loaded or lacks that symbol, and Call and
 * the typed wrappers turn that null into a result of 0. Texts go out as UTF-8 buffers that live
 * only for the call, and texts coming back are copied into QString.
 */
#include "updaterlibrary.h"

#include <QFileInfo>

QString UpdaterLibraryFileName()
{
    return QStringLiteral("libvazizuzede2.so");
}

QString UpdaterProgramFileName()
{
    return QStringLiteral("vazizuzede2");
}

TSharedUpdaterLibrary::TSharedUpdaterLibrary(const QString& path)
    : FLibrary(path)
{
    // A missing file leaves FLibrary unloaded, so every later call answers 0 instead of failing.
    if (QFileInfo::exists(path))
        FLibrary.load();
}

TSharedUpdaterLibrary::~TSharedUpdaterLibrary()
{
    // After unload, any function pointer resolved earlier is no longer valid.
    if (FLibrary.isLoaded())
        FLibrary.unload();
}

template <class TFunction>
TFunction TSharedUpdaterLibrary::Function(const char* name)
{
    // The symbol is resolved anew on each call; the cast trusts that the library's function has
    // exactly the signature given in TFunction.
    return FLibrary.isLoaded() ? reinterpret_cast<TFunction>(FLibrary.resolve(name)) : nullptr;
}

int TSharedUpdaterLibrary::Call(const char* name)
{
    auto f = Function<int (*)()>(name);
    // A missing function gives 0, which is neither Ready (1) nor Available (11), so a caller
    // comparing with those codes reads it as a no.
    return f ? f() : 0;
}

int TSharedUpdaterLibrary::InitLibrary(const QString& language, const QString& application,
                                       const QString& serviceAddress, const QString& programFolder,
                                       const QString& tempFolder)
{
    auto f = Function<int (*)(const char*, const char*, const char*, const char*, const char*)>("UpdInitLibrary");
    if (!f)
        return 0;
    // The toUtf8 temporaries live until the end of this full expression, so the five pointers are
    // valid only while f runs.
    return f(language.toUtf8().constData(), application.toUtf8().constData(), serviceAddress.toUtf8().constData(),
             programFolder.toUtf8().constData(), tempFolder.toUtf8().constData());
}

int TSharedUpdaterLibrary::CheckExeUpdate() { return Call("UpdCheckExeUpdate"); }
int TSharedUpdaterLibrary::DoExeUpdate() { return Call("UpdDoExeUpdate"); }
int TSharedUpdaterLibrary::CheckDllUpdate() { return Call("UpdCheckDllUpdate"); }
int TSharedUpdaterLibrary::DownloadDllUpdate() { return Call("UpdDownloadDllUpdate"); }
int TSharedUpdaterLibrary::LoadAppInfo() { return Call("UpdLoadAppInfo"); }
int TSharedUpdaterLibrary::ProcessGlobalInfo() { return Call("UpdProcessGlobalInfo"); }
int TSharedUpdaterLibrary::GetUpdateInformation() { return Call("UpdGetUpdateInformation"); }
int TSharedUpdaterLibrary::FreeLibrary() { return Call("UpdFreeLibrary"); }

int TSharedUpdaterLibrary::GetLatestVersion(int& major, int& minor, int& release, int& build)
{
    auto f = Function<int (*)(int*, int*, int*, int*)>("UpdGetLatestVersion");
    return f ? f(&major, &minor, &release, &build) : 0;
}

int TSharedUpdaterLibrary::GetUpdateCount(int& count)
{
    auto f = Function<int (*)(int*)>("UpdGetUpdateCount");
    return f ? f(&count) : 0;
}

int TSharedUpdaterLibrary::GetFileCount(int update, int& count)
{
    auto f = Function<int (*)(int, int*)>("UpdGetFileCount");
    return f ? f(update, &count) : 0;
}

int TSharedUpdaterLibrary::GetUpdateFile(int update, int file)
{
    auto f = Function<int (*)(int, int)>("UpdGetUpdateFile");
    return f ? f(update, file) : 0;
}

namespace {

template <class TFunction>
int TextResult(TFunction f, int update, QString& text)
{
    if (!f)
        return 0;
    const char* result = nullptr;
    const int code = f(update, &result);
    // A null text from the library becomes an empty QString; the characters are copied, so the
    // library keeps ownership of its buffer.
    text = result ? QString::fromUtf8(result) : QString();
    return code;
}

} // namespace

int TSharedUpdaterLibrary::GetUpdateDescription(int update, QString& text)
{
    return TextResult(Function<int (*)(int, const char**)>("UpdGetUpdateDescription"), update, text);
}

int TSharedUpdaterLibrary::GetUpdateScript(int update, QString& text)
{
    return TextResult(Function<int (*)(int, const char**)>("UpdGetUpdateScript"), update, text);
}
