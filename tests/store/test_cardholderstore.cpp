// Card holders through their store: fields as typed, saves that leave nothing behind when a
// statement fails, cards that change number, and the controller told only what was committed.
#include "storefixture.h"

#include "events/cardholdersync.h"
#include "events/eventfixture.h"
#include "common/exporttable.h"
#include "common/tablefile.h"
#include "db/cardholderimport.h"

#include <QDir>
#include <QFile>

namespace {

// Fixture whose session has a card-holder sync on a recording link, so whatever a store call sends
// ends up in Link.Sent, which Sent() turns into readable hex.
class TCardHolderStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        // The link is started and reported connected before the sync is built on the context that
        // points to it, and Session.LinkUp is set as well, because a deletion is refused while it
        // is false.
        Link.Clock.start();
        Link.NotifyConnected();
        Context.Link = &Link;
        Sync = std::make_unique<TCardHolderSync>(Context, nullptr);
        Session.Sync = Sync.get();
        Session.LinkUp = true;
    }

    TCardHolderStore& CardHolders() { return Store->CardHolders(); }

    // Writes straight to the table, past the store, both to set up rows and to act as another
    // workstation; each row gets department 0, access group 1 and the given Deleted flag.
    void AddRow(const QString& card, const QString& name, int deleted = 0)
    {
        ASSERT_TRUE(Db->Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) "
                                               "VALUES (?, ?, 0, 1, ?)"),
                                {card, name, deleted}))
            << Db->GetLastError().toStdString();
    }
    // Like AddRow, a local node row written past the store.
    void AddLocal(const QString& card, const QString& node)
    {
        ASSERT_TRUE(Db->Execute(QStringLiteral("INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (?, ?)"), {card, node}));
    }
    // The editor's save of a card holder as loaded from the database, with the local nodes
    // (number, kept when loaded, kept now).
    TCardHolderSave Edit(const QString& card, const QVector<TLocalNodeChoice>& nodes = {})
    {
        TCardHolderSave save;
        EXPECT_TRUE(CardHolders().Find(card, save.Holder)) << card.toStdString();
        // OriginalNumber is the number as loaded; giving Holder.CardNumber a different value
        // afterwards is how these tests ask for a card to be replaced.
        save.OriginalNumber = save.Holder.CardNumber;
        save.LocalNodes = nodes;
        return save;
    }

    QStringList HolderRows() const
    {
        return Rows(QStringLiteral("SELECT CardNumber, CardHolder, AGID, CardCustom1, Deleted FROM CardHolders ORDER BY CardNumber"));
    }
    QStringList LocalRows() const
    {
        return Rows(QStringLiteral("SELECT CardNumber, NodeNumber FROM LocalCardHolders ORDER BY CardNumber, NodeNumber"));
    }
    // Each packet as lowercase hex bytes separated by spaces, for example "4a 0a 1b 2c 3d 00 00
    // 00".
    QStringList Sent() const
    {
        QStringList out;
        for (const TZEPPacket& p : Link.Sent)
            out << QString::fromLatin1(p.ToByteArray().toHex(' '));
        return out;
    }

    TRecordingLink Link;
    TEventContext Context;
    std::unique_ptr<TCardHolderSync> Sync;
};

TEST_P(TCardHolderStoreTest, EveryTextFieldComesBackExactlyAsTyped)
{
    const QStringList names = AwkwardNames();
    // Each field its own name, so that fields swapped on the way are seen; added, then edited.
    auto fill = [&](TCardHolder& holder, int shift) {
        // The shift rotates through the names: with shift 0 CardHolder gets names[0] and
        // CardCustom[0..7] get names[1..8], wrapping modulo the list size; the edit shifts by 3,
        // so every field gets a different text.
        holder.CardHolder = names.at(shift % names.size());
        for (int n = 0; n < 8; ++n)
            holder.CardCustom[n] = names.at((shift + n + 1) % names.size());
    };
    auto expectStored = [&](const TCardHolder& expected) {
        TCardHolder found;
        ASSERT_TRUE(CardHolders().Find(expected.CardNumber, found));
        EXPECT_EQ(found.CardHolder, expected.CardHolder);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(found.CardCustom[n], expected.CardCustom[n]) << "CardCustom" << n + 1;
        // The list's filter finds the texts literally: every row it finds holds them.
        TCardHolderFilter filter;
        // The stored texts themselves are the search terms, so a name that holds % or _ must still
        // match only rows that contain it literally, ignoring case.
        filter.Name = expected.CardHolder;
        filter.Custom1 = expected.CardCustom[0];
        filter.Custom2 = expected.CardCustom[1];
        bool listed = false;
        for (const TCardHolder& row : CardHolders().List(filter)) {
            listed = listed || row.CardNumber == expected.CardNumber;
            EXPECT_TRUE(row.CardHolder.contains(filter.Name, Qt::CaseInsensitive)) << row.CardHolder.toStdString();
            EXPECT_TRUE(row.CardCustom[0].contains(filter.Custom1, Qt::CaseInsensitive)) << row.CardCustom[0].toStdString();
            EXPECT_TRUE(row.CardCustom[1].contains(filter.Custom2, Qt::CaseInsensitive)) << row.CardCustom[1].toStdString();
        }
        EXPECT_TRUE(listed);
    };
    Session.Sync = nullptr; // the controller is not the point here
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        TCardHolderSave save;
        // The card number comes from the index, eight hex digits in upper case: i = 26 gives 27,
        // which is "0000001B".
        save.Holder.CardNumber = QStringLiteral("%1").arg(i + 1, 8, 16, QLatin1Char('0')).toUpper();
        fill(save.Holder, i);
        ASSERT_TRUE(CardHolders().Save(save));
        expectStored(save.Holder);

        // The second save is loaded through Edit, so it carries OriginalNumber and is stored as an
        // update of the existing row, not as a new card holder.
        save = Edit(save.Holder.CardNumber);
        fill(save.Holder, i + 3);
        ASSERT_TRUE(CardHolders().Save(save));
        expectStored(save.Holder);
    }
    // One active name per card holder added shows that no edit left a second row behind.
    EXPECT_EQ(CardHolders().ActiveNames().size(), names.size());
}

TEST_P(TCardHolderStoreTest, ASaveWhoseLocalNodeStatementFailsLeavesEverythingAsItWas)
{
    // A live holder with one local node, plus a deleted row whose number the "replaced" case takes
    // over.
    AddRow(QStringLiteral("11111111"), QStringLiteral("Piet"));
    AddRow(QStringLiteral("22222222"), QStringLiteral("Gone"), 1);
    AddLocal(QStringLiteral("11111111"), QStringLiteral("0a1f"));
    const QStringList holders = HolderRows();
    const QStringList locals = LocalRows();
    const int audited = AuditRowCount();

    TCardHolderSave added;
    added.Holder.CardNumber = QStringLiteral("33333333");
    added.LocalNodes = {{QStringLiteral("0a1f"), false, true}};
    // The edited save keeps 0a1f and adds 0b20; the replaced one keeps 0a1f while moving to the
    // deleted row's number 22222222.
    TCardHolderSave edited = Edit(QStringLiteral("11111111"), {{QStringLiteral("0a1f"), true, true}, {QStringLiteral("0b20"), false, true}});
    edited.Holder.CardHolder = QStringLiteral("Piet Jansen");
    TCardHolderSave replaced = Edit(QStringLiteral("11111111"), {{QStringLiteral("0a1f"), true, true}});
    replaced.Holder.CardNumber = QStringLiteral("22222222");
    const struct {
        const char* What;
        TCardHolderSave Save;
    } cases[] = {{"new", added}, {"edited", edited}, {"replaced", replaced}};
    // Each case is taken by value because the photograph fields are set on it before saving.
    for (auto c : cases) {
        SCOPED_TRACE(c.What);
        c.Save.Photograph = TPhotographChange::Replace;
        c.Save.PhotographJpeg = "jpeg";
        // Every case asks for at least one local node row, so the refused INSERT comes during each
        // of the three saves.
        FailNext(QStringLiteral("INSERT INTO LocalCardHolders"));
        const TStoreResult result = CardHolders().Save(c.Save);
        EXPECT_TRUE(result.IsFailure());
        EXPECT_TRUE(result.Reason().contains(QStringLiteral("refused by the test"))) << result.Reason().toStdString();
        EXPECT_EQ(HolderRows(), holders);
        EXPECT_EQ(LocalRows(), locals);
        EXPECT_EQ(AuditRowCount(), audited);
        EXPECT_TRUE(Link.Sent.empty());
        // The save asked for a photograph too, and no image file remains after the failure.
        EXPECT_TRUE(QDir(Session.DataFolder + QStringLiteral("/userimages")).entryList(QDir::Files).isEmpty());
    }
}

TEST_P(TCardHolderStoreTest, ALoadedCardHolderWritesOnlyTheNodesTheOperatorChanged)
{
    AddRow(QStringLiteral("12345678"), QStringLiteral("Piet"));
    AddLocal(QStringLiteral("12345678"), QStringLiteral("0a1f"));
    // The choices are (node, kept when loaded, kept now): 0a1f is dropped and 0c30 is added, while
    // 0b20, added below by the other workstation, is not among them at all.
    TCardHolderSave save = Edit(QStringLiteral("12345678"), {{QStringLiteral("0a1f"), true, false}, {QStringLiteral("0c30"), false, true}});
    EXPECT_EQ(CardHolders().LocalNodes(QStringLiteral("12345678")), QStringList{QStringLiteral("0a1f")});
    // Another workstation has the card kept at a node meanwhile.
    AddLocal(QStringLiteral("12345678"), QStringLiteral("0b20"));

    save.Holder.AGID = 3;
    ASSERT_TRUE(CardHolders().Save(save));
    // 0a1f was removed and 0c30 inserted, and 0b20 survives because the save touched only the
    // nodes the operator changed.
    EXPECT_EQ(LocalRows(), (QStringList{QStringLiteral("12345678|0b20"), QStringLiteral("12345678|0c30")}));
    // Only the properties: the controller knows the card already.
    EXPECT_EQ(Sent(), (QStringList{"60 00 80 09 0a 1f 56 78", "60 00 80 08 0c 30 56 78", "50 03 00 00 00 00 00 00"}));
    EXPECT_TRUE(Session.Actions.contains(QStringLiteral("Updated cardholder 12345678")));

    // Deleted at another workstation meanwhile: the save is refused and nothing is sent.
    ASSERT_TRUE(Db->Execute(QStringLiteral("UPDATE CardHolders SET Deleted = 1 WHERE CardNumber = ?"), {QStringLiteral("12345678")}));
    Link.Sent.clear();
    // The same save again after another workstation marked the row deleted: a refusal, not a
    // failure, and nothing reaches the link.
    const TStoreResult result = CardHolders().Save(save);
    EXPECT_TRUE(result.IsRefusal());
    EXPECT_EQ(result.Reason(), QStringLiteral("Card holder 12345678 no longer exists."));
    EXPECT_TRUE(Link.Sent.empty());
}

TEST_P(TCardHolderStoreTest, AnotherCardTakesTheHoldersPlaceWithItsNodesAndPhotograph)
{
    AddRow(QStringLiteral("11111111"), QStringLiteral("Piet"));
    AddRow(QStringLiteral("22222222"), QStringLiteral("Long gone"), 1);
    AddRow(QStringLiteral("33333333"), QStringLiteral("Anna"));
    AddLocal(QStringLiteral("11111111"), QStringLiteral("0a1f"));
    AddLocal(QStringLiteral("11111111"), QStringLiteral("0b20"));
    // The photograph is written at the path the store gives for the old card, so the move can be
    // checked below by its content.
    QDir().mkpath(Session.DataFolder + QStringLiteral("/userimages"));
    QFile photograph(CardHolders().PhotographFile(QStringLiteral("11111111")));
    ASSERT_TRUE(photograph.open(QIODevice::WriteOnly));
    photograph.write("piet");
    photograph.close();
    // 0a1f is kept, 0b20 dropped and 0c30 added, the same choices used for both attempts below.
    const QVector<TLocalNodeChoice> nodes{{QStringLiteral("0a1f"), true, true}, {QStringLiteral("0b20"), true, false},
                                          {QStringLiteral("0c30"), false, true}};

    // A card another card holder has is refused: that card holder stays.
    TCardHolderSave save = Edit(QStringLiteral("11111111"), nodes);
    save.Holder.CardNumber = QStringLiteral("33333333");
    const QStringList holders = HolderRows();
    // 33333333 belongs to Anna, who is not deleted, so the save is refused before anything is
    // written or sent.
    const TStoreResult taken = CardHolders().Save(save);
    EXPECT_TRUE(taken.IsRefusal());
    EXPECT_EQ(taken.Reason(), QStringLiteral("Card 33333333 already belongs to card holder \"Anna\"."));
    EXPECT_EQ(HolderRows(), holders);
    EXPECT_TRUE(Link.Sent.empty());

    // The number of a deleted card holder: its row goes, the nodes follow, the old card leaves the controller.
    save.Holder.CardNumber = QStringLiteral("22222222");
    // 22222222 is only a deleted row, so Piet's record takes it over.
    ASSERT_TRUE(CardHolders().Save(save));
    // The old 11111111 row is gone, Piet now holds 22222222 and Anna is untouched; the local nodes
    // follow the choices under the new number.
    EXPECT_EQ(HolderRows(), (QStringList{QStringLiteral("22222222|Piet|1||0"), QStringLiteral("33333333|Anna|1||0")}));
    EXPECT_EQ(LocalRows(), (QStringList{QStringLiteral("22222222|0a1f"), QStringLiteral("22222222|0c30")}));
    // Seven packets, compared byte for byte: the first carries the old card number and the sixth
    // the new one, with the node changes between them.
    EXPECT_EQ(Sent(), (QStringList{"4a 11 11 11 11 00 00 00", "60 00 80 09 0a 1f 11 11", "60 00 80 09 0b 20 11 11",
                                   "60 00 80 08 0a 1f 22 22", "60 00 80 08 0c 30 22 22", "49 22 22 22 22 00 00 00",
                                   "50 01 00 00 00 00 00 00"}));
    EXPECT_TRUE(Session.Actions.contains(QStringLiteral("Replacing card 11111111 -> 22222222")));
    // The photograph moved with the card: nothing is left under the old number and the same bytes
    // are found under the new one.
    EXPECT_EQ(CardHolders().FindPhotograph(QStringLiteral("11111111")), QString());
    QFile moved(CardHolders().FindPhotograph(QStringLiteral("22222222")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "piet");
}

TEST_P(TCardHolderStoreTest, DeletionIsCommittedBeforeTheControllerHearsOfIt)
{
    AddRow(QStringLiteral("0A1B2C3D"), QStringLiteral("Anna"));
    const QStringList holders = HolderRows();
    const int audited = AuditRowCount();

    // With the link down the deletion is refused; the checks below show it changed nothing.
    Session.LinkUp = false;
    const TStoreResult away = CardHolders().Delete(QStringLiteral("0A1B2C3D"));
    EXPECT_TRUE(away.IsRefusal());
    EXPECT_EQ(away.Reason(), QStringLiteral("The card holder was not deleted: the controller is not connected."));
    Session.LinkUp = true;

    // The holder's update being refused, and then its audit row being refused, each fail the whole
    // deletion: rows, audit count and link all stay unchanged.
    FailNext(QStringLiteral("^UPDATE CardHolders"));
    EXPECT_TRUE(CardHolders().Delete(QStringLiteral("0A1B2C3D")).IsFailure());
    FailNext(QStringLiteral("^INSERT INTO AuditTrail"));
    EXPECT_TRUE(CardHolders().Delete(QStringLiteral("0A1B2C3D")).IsFailure());
    EXPECT_EQ(HolderRows(), holders);
    EXPECT_EQ(AuditRowCount(), audited);
    EXPECT_TRUE(Link.Sent.empty());

    ASSERT_TRUE(CardHolders().Delete(QStringLiteral("0A1B2C3D")));
    // Deletion sets Deleted to 1 and keeps the row, and only after that is a single packet sent.
    EXPECT_EQ(HolderRows(), QStringList{QStringLiteral("0A1B2C3D|Anna|1||1")});
    EXPECT_EQ(Sent(), QStringList{"4a 0a 1b 2c 3d 00 00 00"});
    EXPECT_GT(AuditRowCount(), audited);

    // Removed for good at another workstation meanwhile.
    const TStoreResult gone = CardHolders().Delete(QStringLiteral("0A1B2C3E"));
    // A number with no row at all is refused with the store's "no longer exists" message.
    EXPECT_TRUE(gone.IsRefusal());
    EXPECT_EQ(gone.Reason(), QStringLiteral("Card holder 0A1B2C3E no longer exists."));
}

TEST_P(TCardHolderStoreTest, AnUnknownCardIsAddedInPlaceOfADeletedRowButNeverOverACardHolder)
{
    AddRow(QStringLiteral("0000ABCD"), QStringLiteral("Gone"), 1);
    AddRow(QStringLiteral("0000ABCE"), QStringLiteral("Bram"));

    // A card whose row is deleted reuses that row: the name becomes the card number and Deleted
    // goes back to 0.
    ASSERT_TRUE(CardHolders().AddCard(QStringLiteral("0000ABCD")));
    EXPECT_EQ(HolderRows(), (QStringList{QStringLiteral("0000ABCD|0000ABCD|1||0"), QStringLiteral("0000ABCE|Bram|1||0")}));
    TCardHolder found;
    // The lookup in lower case finds the number stored in upper case.
    EXPECT_TRUE(CardHolders().Find(QStringLiteral("0000abcd"), found));

    const struct {
        const char* Card;
        const char* Reason;
    } refused[] = {{"0000ABCE", "Card 0000ABCE already belongs to card holder \"Bram\"."},
                   {"0000ABC", "A card number consists of 8 hexadecimal digits (0-9, A-F)"},
                   {"0000ABCG", "A card number consists of 8 hexadecimal digits (0-9, A-F)"}};
    // A live holder's card, a card of seven digits and one with a non-hex digit are each refused
    // with their own reason.
    for (const auto& c : refused) {
        const TStoreResult result = CardHolders().AddCard(QString::fromLatin1(c.Card));
        EXPECT_TRUE(result.IsRefusal()) << c.Card;
        EXPECT_EQ(result.Reason(), QString::fromUtf8(c.Reason));
    }
    // None of the refused cards added a row or sent a packet.
    EXPECT_EQ(HolderRows().size(), 2);
    EXPECT_TRUE(Link.Sent.empty());
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TCardHolderStoreTest);

namespace {

// An imported list is one unit of work with its record in the audit trail; every name comes back
// exactly as the file had it, format markers and quotes included; a card added meanwhile at
// another workstation refuses the whole file.
TEST_P(TCardHolderStoreTest, AnImportIsStoredAsInTheFileAndAudited)
{
    // A semicolon-separated file with CRLF line ends: card numbers count up from a0000001 in lower
    // case, and the departments alternate between "Stores 0" and "Stores 1".
    QByteArray csv = "Cardnumber;Name;Department\r\n";
    const QStringList names = AwkwardNames();
    for (int i = 0; i < names.size(); ++i)
        csv += CsvRecord({QStringLiteral("%1").arg(0xA0000001 + i, 8, 16, QLatin1Char('0')), names[i],
                          QStringLiteral("Stores ") + QString::number(i % 2)},
                         QLatin1Char(';'))
                   .toUtf8()
            + "\r\n";
    TTableFile table;
    QString error;
    ASSERT_TRUE(ParseCsv(csv, table, error)) << error.toStdString();
    TCardHolderImport import({QStringLiteral("Everyone")}, 2048, {});
    import.SetTable(table);
    import.SetCreateDepartments(true);
    // CheckImport sorts the rows into Accepted and Refused; any refusal fails the test with its
    // row, card and reason.
    ASSERT_TRUE(CardHolders().CheckImport(import, error)) << error.toStdString();
    for (const auto& refusal : import.Refused())
        ADD_FAILURE() << refusal.Row << " " << refusal.Card.toStdString() << ": " << refusal.Reason.toStdString();
    ASSERT_EQ(import.Accepted().size(), names.size());

    // Another workstation takes one of the cards first: nothing of the file is written.
    const int audited = AuditRowCount();
    // a0000003 is the card of the third name (i = 2), so the import collides with it.
    AddRow(QStringLiteral("a0000003"), QStringLiteral("Meanwhile"));
    const TStoreResult refused = CardHolders().Import(import, QStringLiteral("list.csv"));
    EXPECT_TRUE(refused.IsRefusal());
    EXPECT_TRUE(refused.Reason().contains(QStringLiteral("a0000003"))) << refused.Reason().toStdString();
    // Only the "Meanwhile" row exists, and no Stores department was created although creating
    // departments is allowed.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department WHERE DepName LIKE \"Stores%\"")), 0);
    EXPECT_EQ(AuditRowCount(), audited);

    // The table is cleared so that the import already checked can now be stored in full.
    ASSERT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE * FROM CardHolders")));
    ASSERT_TRUE(CardHolders().Import(import, QStringLiteral("list.csv")));
    for (int i = 0; i < names.size(); ++i) {
        TCardHolder holder;
        ASSERT_TRUE(CardHolders().Find(QStringLiteral("%1").arg(0xA0000001 + i, 8, 16, QLatin1Char('0')), holder));
        EXPECT_EQ(holder.CardHolder, names[i]);
    }
    // One audit row per holder's name, and two department rows, one each for "Stores 0" and
    // "Stores 1".
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AuditTrail WHERE (AuditKind = \"Card holder\") AND (AuditField = \"CardHolder\")")),
              names.size());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AuditTrail WHERE AuditKind = \"Department\"")), 2);
}

} // namespace
