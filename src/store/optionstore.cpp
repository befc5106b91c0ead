/*
 * Keeps the site options in two files: the captions in the program settings file and the picture
 * beside the program. Saves are recorded in the audit trail through a unit of work. Save takes
 * snapshots of both files and lets the unit run Write inside its body. When the files were written
 * but the unit did not succeed, it puts the snapshots back, so the files and the trail agree.
 */
#include "optionstore.h"

#include "filesnapshot.h"
#include "storesession.h"
#include "unitofwork.h"

#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"

#include <QCryptographicHash>
#include <QFile>

#include <optional>

namespace {
const QString Kind = QStringLiteral("Option");
const QString Section = QStringLiteral("settings");
const QString PictureName = QStringLiteral("printimage.bmp");
// Captions are numbered from 1 (keys custom1 to custom4), so index n - 1 of a caption list belongs
// to key n.
constexpr int CaptionCount = 4;

QString CaptionKey(int n)
{
    return QStringLiteral("custom%1").arg(n);
}

// The options as stored, as the audit trail records them (key "settings").
TAuditRows StoredOptions()
{
    TAuditFields fields;
    const QStringList captions = TOptionStore::Captions();
    for (int n = 1; n <= CaptionCount; ++n)
        fields.push_back({CaptionKey(n), captions.value(n - 1)});
    // The picture is recorded as a SHA-256 hex digest of its bytes, so any change to the file
    // changes this field; a file that cannot be opened gives an empty value.
    QFile picture(TOptionStore::PictureFile());
    fields.push_back({PictureName, picture.open(QIODevice::ReadOnly)
                                       ? QString::fromLatin1(QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Sha256).toHex())
                                       : QString()});
    return {{Section, fields}};
}

} // namespace

// Both files, or neither: a picture that cannot be written puts the captions back.
TStoreResult TOptionStore::Write(const TSiteOptions& options)
{
    // Taken before any write, so that a failed picture write can put the settings file back as it
    // was.
    const TFileSnapshot settingsBefore(ProgramSettingsFile());
    TIniFile settings(ProgramSettingsFile());
    settings.BeginUpdate();
    // A list with fewer than four captions writes the missing ones as empty strings, since value
    // returns an empty string past the end.
    for (int n = 1; n <= CaptionCount; ++n)
        settings.WriteString(Section, CaptionKey(n), options.Captions.value(n - 1));
    // The batch reaches the disk only here; when it fails nothing has been written yet, and the
    // picture is not touched.
    if (!settings.UpdateFile())
        return TStoreResult::Failed(ProgramSettingsFile());
    if (!options.Picture.isEmpty() && !WriteWholeFile(PictureFile(), options.Picture)) {
        settingsBefore.Restore();
        return TStoreResult::Failed(TrFormat("The print image could not be saved as %s.", {PictureFile()}));
    }
    return TStoreResult::Done();
}

QStringList TOptionStore::Captions()
{
    const TIniFile settings(ProgramSettingsFile());
    QStringList captions;
    for (int n = 1; n <= CaptionCount; ++n)
        captions << settings.ReadString(Section, CaptionKey(n), QStringLiteral("Custom %1").arg(n));
    return captions;
}

QString TOptionStore::PictureFile()
{
    return ProgramFile(PictureName);
}

TStoreResult TOptionStore::Save(const TSiteOptions& options)
{
    // Both snapshots come before the unit runs, because its body writes the files and the restore
    // below needs them as they were.
    const TFileSnapshot settingsBefore(ProgramSettingsFile());
    const TFileSnapshot pictureBefore(PictureFile());
    TUnitOfWork work(FSession);
    work.Watch(Kind, [](TMyDBConnector&) { return StoredOptions(); }, {PictureName});
    std::optional<TStoreResult> written; // once the work ran
    const TStoreResult result = work.Run([&](TMyDBConnector&, QString&) {
        written = Write(options);
        return written->Saved();
    });
    // A saved result needs nothing more. When written is unset the body never ran, so no file was
    // touched and the unit's own result stands.
    if (result || !written)
        return result;
    // The files said why, not the database.
    if (!*written)
        return *written;
    // Written, but the record did not commit: the change is not made.
    settingsBefore.Restore();
    pictureBefore.Restore();
    return result;
}
