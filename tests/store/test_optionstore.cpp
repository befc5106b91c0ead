// Options through their store: captions and print picture written together with their audit
// record, or not at all.
#include "storefixture.h"

#include "common/programfolder.h"

#include <QDir>
#include <QFile>

namespace {

// The helpers read the settings file, the picture file and the audit table directly, so each test
// checks what actually landed rather than what the store reports.
class TOptionStoreTest : public TStoreTest {
protected:
    TOptionStore& Options() { return Store->Options(); }
    // A file that cannot be opened gives the marker "(none)", so a missing file never compares
    // equal to written content, even empty content.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // Only the second caption varies and the third is always empty, so saves also clear it, which
    // the custom3 trail row checks.
    static TSiteOptions Typed(const QString& second, const QByteArray& picture = {})
    {
        return {{QStringLiteral("Custom 1"), second, QString(), QStringLiteral("Custom 4")}, picture};
    }
    // Each audit row comes back as one '|'-joined string in AuditID order, e.g.
    // "tester|Option|settings|custom3|Custom 3|".
    QStringList Trail() { return Rows(QStringLiteral("SELECT AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter "
                                                     "FROM AuditTrail ORDER BY AuditID")); }
};

TEST_P(TOptionStoreTest, ASaveIsRecordedAndTheCaptionsComeBackAsTyped)
{
    for (const QString& caption : AwkwardNames()) {
        SCOPED_TRACE(caption.toStdString());
        ASSERT_TRUE(Options().Save(Typed(caption)));
        // Captions() is static, so it reads what was stored rather than the object saved; index 2
        // is the emptied third caption.
        EXPECT_EQ(TOptionStore::Captions().value(1), caption);
        EXPECT_EQ(TOptionStore::Captions().value(2), QString());
    }
    ASSERT_TRUE(Options().Save(Typed(QStringLiteral("Licence plate"), "BM picture")));
    EXPECT_EQ(Contents(TOptionStore::PictureFile()), QByteArray("BM picture"));
    const QStringList trail = Trail();
    // The first row comes from the first save in the loop: caption 2 leaving its seeded value.
    EXPECT_EQ(trail.first(), QStringLiteral("tester|Option|settings|custom2|Custom 2|A%2"));
    EXPECT_TRUE(trail.contains(QStringLiteral("tester|Option|settings|custom3|Custom 3|"))) << trail.join('\n').toStdString();
    // The picture only as "changed".
    EXPECT_EQ(trail.last(), QStringLiteral("tester|Option|settings|printimage.bmp||changed"));
}

// Nothing of a save that is not whole stays: not the captions when the picture cannot be written,
// not the files when the audit trail cannot record them.
TEST_P(TOptionStoreTest, AFailedSaveLeavesTheFilesAsTheyWere)
{
    ASSERT_TRUE(Options().Save(Typed(QStringLiteral("Badge"), "BM first")));
    const QByteArray settings = Contents(ProgramSettingsFile());
    const int audited = AuditRowCount();

    // Only the audit insert is refused, after the captions and picture were prepared; the three
    // checks below prove neither file kept them.
    FailNext(QStringLiteral("^INSERT INTO AuditTrail"), 1);
    const TStoreResult unrecorded = Options().Save(Typed(QStringLiteral("Licence plate"), "BM second"));
    EXPECT_TRUE(unrecorded.IsFailure());
    EXPECT_TRUE(unrecorded.Reason().contains(QStringLiteral("refused by the test"))) << unrecorded.Reason().toStdString();
    EXPECT_EQ(Contents(ProgramSettingsFile()), settings);
    EXPECT_EQ(Contents(TOptionStore::PictureFile()), QByteArray("BM first"));
    EXPECT_EQ(AuditRowCount(), audited);

    // A folder in the picture's place.
    ASSERT_TRUE(QFile::remove(TOptionStore::PictureFile()));
    // A directory at the picture's path makes the picture unwritable, which must stop the captions
    // too.
    ASSERT_TRUE(QDir().mkpath(TOptionStore::PictureFile()));
    // Save records in the audit trail and the static Write runs without a session; both must fail
    // with the same reason and leave settings and trail unchanged.
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "with the record" : "without a session");
        const TSiteOptions typed = Typed(QStringLiteral("Licence plate"), "BM second");
        const TStoreResult unwritten = recorded ? Options().Save(typed) : TOptionStore::Write(typed);
        EXPECT_TRUE(unwritten.IsFailure());
        EXPECT_EQ(unwritten.Reason(), QStringLiteral("The print image could not be saved as %1.").arg(TOptionStore::PictureFile()));
        EXPECT_EQ(Contents(ProgramSettingsFile()), settings);
        EXPECT_EQ(AuditRowCount(), audited);
    }
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TOptionStoreTest);
