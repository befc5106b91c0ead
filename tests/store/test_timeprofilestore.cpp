// Access profiles and timed-open profiles through their store: names as typed, a save all or
// nothing, only the profiles the operator changed written, and an upload the controller model
// refuses told apart from a save the database refused.
#include "controllerfixture.h"

namespace {

// One kind of profile: its table and the names it is seeded with, its records in the model, its
// save, and its upload packet and count.
struct TKind {
    const char* Table;
    const char* Seeded;
    QVector<TTimeProfile> TZEPServer::*Records;
    TPolicySaveResult (TTimeProfileStore::*Save)();
    uint8_t Packet;
    int Count;
};
const TKind Kinds[] = {
    {"AccessProfile", "Access profile", &TZEPServer::AccessProfiles, &TTimeProfileStore::SaveAccessProfiles, 0x57, 25},
    {"OpenProfile", "Timed-open profile", &TZEPServer::OpenProfiles, &TTimeProfileStore::SaveOpenProfiles, 0x59, 8},
};

class TTimeProfileStoreTest : public TControllerStoreTest {
protected:
    QVector<TTimeProfile>& Records(const TKind& kind) { return (*Server).*kind.Records; }
    TPolicySaveResult Save(const TKind& kind) { return (Store->TimeProfiles().*kind.Save)(); }
    QStringList ProfileRows(const TKind& kind) const
    {
        return Rows(QStringLiteral("SELECT ProfileID, ProfileName, ProfileData FROM %1 ORDER BY ProfileID").arg(kind.Table));
    }
};

TEST_P(TTimeProfileStoreTest, NamesComeBackExactlyAsTyped)
{
    for (const TKind& kind : Kinds)
        for (const QString& typed : AwkwardNames()) {
            SCOPED_TRACE(std::string(kind.Table) + ": " + typed.toStdString());
            const QString name = typed.left(20); // the most a profile's name field takes
            Records(kind)[2].ProfileName = name;
            ASSERT_TRUE(Save(kind));
            QVector<TTimeProfile> stored;
            ASSERT_TRUE(TZEPServer::ReadProfiles(*Db, QString::fromLatin1(kind.Table), kind.Count, stored));
            EXPECT_EQ(stored.value(2).ProfileName, name);
        }
}

TEST_P(TTimeProfileStoreTest, AFailedUpdateLeavesEveryProfileAsItWasAndSendsNothing)
{
    const TKind& kind = Kinds[0];
    const QStringList before = ProfileRows(kind);
    const int audited = AuditRowCount();
    Records(kind)[0].ProfileData = QStringLiteral("080017301F");
    Records(kind)[1].ProfileName = QStringLiteral("Cleaners");
    FailNext(QStringLiteral("^UPDATE AccessProfile"), 1);
    const TPolicySaveResult saved = Save(kind);
    EXPECT_TRUE(saved.Stored.IsFailure());
    EXPECT_TRUE(saved.Stored.Reason().contains(QStringLiteral("refused by the test"))) << saved.Stored.Reason().toStdString();
    EXPECT_EQ(ProfileRows(kind), before);
    EXPECT_EQ(AuditRowCount(), audited);
    EXPECT_TRUE(Link.Sent.isEmpty());
    EXPECT_EQ(Session.Actions.last(), QStringLiteral("Saving accessprofiles to database failed: ") + saved.Stored.Reason());
}

TEST_P(TTimeProfileStoreTest, OnlyTheChangedProfilesAreWrittenAndTheOthersTakeWhatAnotherStationStored)
{
    for (const TKind& kind : Kinds) {
        SCOPED_TRACE(kind.Table);
        std::unique_ptr<TMyDBConnector> other = OtherStation();
        ASSERT_TRUE(other->Execute(QStringLiteral("UPDATE %1 SET ProfileData = ? WHERE ProfileID = ?").arg(kind.Table),
                                   {QStringLiteral("0700080060"), 2}));
        const int audited = AuditRowCount();
        Link.Sent.clear();

        Records(kind)[0].ProfileData = QStringLiteral("080017301F");
        const TPolicySaveResult saved = Save(kind);
        ASSERT_TRUE(saved) << saved.Stored.Reason().toStdString();
        const QString seeded = QString::fromLatin1(kind.Seeded);
        EXPECT_EQ(ProfileRows(kind).mid(0, 3), (QStringList{"1|" + seeded + " 1|080017301F", "2|" + seeded + " 2|0700080060",
                                                            "3|" + seeded + " 3|"}));
        EXPECT_EQ(AuditRowCount(), audited + 1);
        // The model, and what the controller was sent, are what the database holds.
        EXPECT_EQ(Records(kind)[1].ProfileData, QStringLiteral("0700080060"));
        ASSERT_EQ(Link.Sent.size(), kind.Count * 7);
        EXPECT_EQ(Link.Sent[7], (TZEPPacket{kind.Packet, 2, 1, 0x07, 0x00, 0x08, 0x00, 0x60}));
    }
}

TEST_P(TTimeProfileStoreTest, AnUploadTheModelRefusesIsNoSuccessThoughTheDatabaseTookIt)
{
    for (const TKind& kind : Kinds) {
        SCOPED_TRACE(kind.Table);
        Link.Sent.clear();
        Records(kind)[0].ProfileData = QStringLiteral("08001700zz");
        const TPolicySaveResult saved = Save(kind);
        EXPECT_TRUE(saved.Stored);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(saved.Sent);
        EXPECT_TRUE(saved.NotSent.contains(QStringLiteral("08001700zz"))) << saved.NotSent.toStdString();
        EXPECT_TRUE(ProfileRows(kind).first().endsWith(QStringLiteral("|08001700zz")));
        EXPECT_TRUE(Link.Sent.isEmpty());
        // The caller tells the operator, once.
        EXPECT_TRUE(Messages.Errors.isEmpty());
    }
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TTimeProfileStoreTest);
