// The audit trail as the operator leaves it: changes made in the views are recorded with their
// values before and after, and the audit trail view lists, filters and exports them.
#include "policyfixture.h"

#include "support/worksheetreader.h"

#include "views/security/frmaudittrail.h"
#include "views/security/frmoptions.h"
#include "views/security/frmsecurity.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QScopeGuard>

#include "common/translation.h"

namespace {

// Adds two helpers to PolicyTest: one that reads the whole audit table back as text and one that
// opens a card holder editor and waits until it is ready to use.
class AuditTrailTest : public PolicyTest {
protected:
    // Every audit row: operator|kind|key|field|before|after, oldest first.
    QStringList Trail()
    {
        std::unique_ptr<TMyQuery> q;
        QStringList out;
        // Ordering by AuditID gives insertion order, which the expected lists rely on.
        if (!Db().Query("SELECT AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter FROM AuditTrail "
                        "ORDER BY AuditID",
                        q)) {
            // On a query failure the list comes back empty, so the comparison that follows fails
            // as well, with the database error already reported.
            ADD_FAILURE() << Db().GetLastError().toStdString();
            return out;
        }
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << q->Field(c).toString();
            // Empty values leave adjacent bars, as in "admin|Card
            // holder|12345678|LocalNodes||0a1f" where the before value is empty.
            out << cells.join('|');
        }
        return out;
    }

    TfrmCardHolder* OpenEditor(TTestStation& w, const QString& card)
    {
        OpenCardHolder(w.Workstation(), w, card);
        TfrmCardHolder* editor = nullptr;
        // If several editors are open, the last one in ChildViews() is the one used.
        for (QMdiSubWindow* sub : w.ChildViews())
            if (auto* e = qobject_cast<TfrmCardHolder*>(sub->widget()))
                editor = e;
        if (editor)
            Eventually([&] {
                const QString status = editor->findChild<QLabel*>("lblCardStatusVal")->text();
                return !status.isEmpty() && status != "Checking status...";
            });
        return editor;
    }
};

// The bool parameter is passed to Start(); the instantiation below names false "Embedded" and true
// "MySQL".
class AuditTrailEngineTest : public AuditTrailTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AuditTrailEngineTest, RenamedCardHolderAndChangedGroupRuleAreRecordedWithBeforeAndAfter)
{
    // The access group rule starts as NGID 3, ProfileID 1, AGOptions1 0, which becomes the before
    // value of the rule row.
    Setup << LocalNode("0a1f", "Front desk") << Holder(0, 1, "12345678", "Piet")
          << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(2, 3, 1, 0)";
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    Controller.Known["12345678"] = 1;

    TfrmCardHolder* editor = OpenEditor(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    Child<QLineEdit>(editor, "txtCardHolder")->setText("Piet \"de\" Jong");
    // Checking the first node makes LocalNodes go from empty to 0a1f in the trail.
    Child<QListWidget>(editor, "lstLocalNodes")->item(0)->setCheckState(Qt::Checked);
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders WHERE CardNumber = \"12345678\""), QStringList{"Piet \"de\" Jong"});
    // The controller hears of it after the database has it.
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x50).isEmpty(); }));
    EXPECT_EQ(Controller.Packets(0x60).size(), 1);

    auto* groups = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(groups, nullptr);
    // Row 1 of the groups list is the group with key 2. Its first rule is selected so that the add
    // replaces it as "Rule 1".
    SelectRows(groups->findChild<QTreeWidget*>("VSTAccessgroups"), {1});
    SelectRows(groups->findChild<QTreeWidget*>("lstAGRules"), {0});
    // Index 4 ends up as NGID 5, and the anti-passback box as AGOptions1 1, in the rule's after
    // value.
    groups->findChild<QComboBox*>("cboNodeGroup")->setCurrentIndex(4);
    groups->findChild<QCheckBox*>("chkAGAPB")->setChecked(true);
    Click(groups, "cmdAGRuleAdd");
    Click(groups, "cmdSaveAG");

    // A plain field is recorded one row per field, while a rule is recorded as one row with all
    // its values joined.
    EXPECT_EQ(Trail(), (QStringList{
                           "admin|Card holder|12345678|CardHolder|Piet|Piet \"de\" Jong",
                           "admin|Card holder|12345678|LocalNodes||0a1f",
                           "admin|Access group|2|Rule 1|NGID 3, ProfileID 1, AGOptions1 0|NGID 5, ProfileID 1, AGOptions1 1",
                       }));
    // Saving again without a change records nothing.
    Click(groups, "cmdSaveAG");
    // Three rows means the second save added none.
    EXPECT_EQ(Trail().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, AuditTrailEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

TEST_F(AuditTrailTest, PasswordsAreRecordedOnlyAsChanged)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmSecurity>();
    SelectRows(view->findChild<QTreeWidget*>("VSTUsers"), {0});
    Child<QLineEdit>(view, "txtTitle")->setText("Head of security");
    Child<QLineEdit>(view, "txtPass1")->setText("s3cret-typed");
    Child<QLineEdit>(view, "txtPass2")->setText("s3cret-typed");
    Click(view, "cmdSaveUser");
    const QStringList trail = Trail();
    EXPECT_EQ(trail, (QStringList{"admin|Operator|1|SecurityTitle|Administrator|Head of security", "admin|Operator|1|SecPassword||changed"}));
    // The stored hash is read so the loop can check that neither the typed password nor its hash
    // reached the trail.
    const QString hash = Column("SELECT SecPassword FROM Security WHERE SecurityGroup = 1").value(0);
    for (const QString& row : trail) {
        EXPECT_FALSE(row.contains("s3cret")) << row.toStdString();
        EXPECT_FALSE(row.contains(hash)) << row.toStdString();
    }
}

TEST_F(AuditTrailTest, OptionsAreRecordedWhenSaved)
{
    auto w = Start();
    ASSERT_TRUE(w);
    // The options dialog is the one made at start, found as a child of the main window rather than
    // opened.
    auto* options = w->Window().findChild<TfrmOptions*>();
    ASSERT_NE(options, nullptr);
    Child<QLineEdit>(options, "txtCustom2")->setText("Licence plate");
    Click(options, "cmdOK");
    // The before value "Custom 2" is the label's default, and the key names the settings section
    // and the custom2 entry.
    EXPECT_EQ(Trail(), QStringList{"admin|Option|settings|custom2|Custom 2|Licence plate"});
}

TEST_F(AuditTrailTest, ViewFiltersByOperatorKindKeyAndDateAndExports)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Builds a trail row with a chosen date, so dates and operators can be set that the views
    // would not produce.
    const auto row = [](const QString& when, const char* op, const char* kind, const char* key, const char* field,
                        const char* before, const char* after) {
        return QString("INSERT INTO AuditTrail (AuditDate, AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, "
                       "AuditAfter) VALUES(\"%1\", \"%2\", \"%3\", \"%4\", \"%5\", \"%6\", \"%7\")")
            .arg(when, op, kind, key, field, before, after);
    };
    Setup << row("2024-01-02 10:00:00", "admin", "Department", "1", "DepName", "Sales", "Sales north")
          << row("2024-02-03 11:00:00", "anna", "Card holder", "0a1b2c3d", "CardHolder", "Anna", "Anna Smit")
          << row(today + " 08:00:00", "anna", "Card holder", "12345678", "AGID", "1", "2")
          << row(today + " 09:00:00", "admin", "Node", "002a", "NodeName", "Door", "Front door");
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmAuditTrail>();
    EXPECT_EQ(ControlsWithoutAccessibleName(view), QStringList{});
    auto* list = view->findChild<QTreeWidget*>("VSTAuditTrail");
    const auto keys = [&] {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out << list->topLevelItem(r)->text(3);
        return out;
    };
    // Newest first.
    EXPECT_EQ(keys(), (QStringList{"002a", "12345678", "0a1b2c3d", "1"}));
    auto* operators = view->findChild<QComboBox*>("cboOperator");
    EXPECT_EQ(operators->count(), 3); // (all), admin, anna

    // An empty string means no filter for that field. The date range is used only when From is
    // valid.
    const struct {
        const char* Operator;
        const char* Kind;
        const char* Key;
        QDate From, To;
        QStringList Keys;
    } cases[] = {
        {"anna", "", "", {}, {}, {"12345678", "0a1b2c3d"}},
        {"", "Card holder", "0a1b", {}, {}, {"0a1b2c3d"}},
        {"", "", "%", {}, {}, {}}, // typed text is no pattern
        {"", "", "", QDate(2024, 1, 1), QDate(2024, 2, 3), {"0a1b2c3d", "1"}},
        {"admin", "Node", "", QDate::currentDate(), QDate::currentDate(), {"002a"}},
    };
    // Each case starts from reset filters, so one case's settings do not carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(c.Operator, c.Kind, c.Key).toStdString());
        Click(view, "cmdFilterReset");
        // findData gives -1 for an empty or unknown value; std::max turns that into index 0, the
        // "(all)" entry.
        operators->setCurrentIndex(std::max(0, operators->findData(QString(c.Operator))));
        auto* kinds = view->findChild<QComboBox*>("cboKind");
        kinds->setCurrentIndex(std::max(0, kinds->findData(QString(c.Kind))));
        Child<QLineEdit>(view, "txtKey")->setText(c.Key);
        // The 2024-01-01 to 2024-02-03 case keeps the row at 11:00 on 2024-02-03, so the To date
        // counts the whole day.
        if (c.From.isValid()) {
            Child<QCheckBox>(view, "chkDate")->setChecked(true);
            Child<QDateEdit>(view, "dtpFrom")->setDate(c.From);
            Child<QDateEdit>(view, "dtpTo")->setDate(c.To);
        }
        Click(view, "cmdFilterApply");
        EXPECT_EQ(keys(), c.Keys);
    }

    // With the filters reset, the export holds all four rows; the last entry is the oldest,
    // because the list is newest first.
    Click(view, "cmdFilterReset");
    const QString file = Home.File("audit.xls");
    Dialogs.FileNames << file;
    Click(view, "cmdExport");
    const QStringList sheet = ReadWorksheet(file);
    ASSERT_EQ(sheet.size(), 4);
    EXPECT_TRUE(sheet.last().contains("2024-01-02 10:00:00")) << sheet.last().toStdString();
    EXPECT_TRUE(sheet.last().contains("Sales north")) << sheet.last().toStdString();
}

} // namespace

// Renders the audit trail view for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='AuditTrailScreenshots*'
using AuditTrailScreenshots = AuditTrailTest;

TEST_F(AuditTrailScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 1, "1000a000", "Anna de Vries")
          << LocalNode("0010", "Main entrance");
    auto w = Start();
    ASSERT_TRUE(w);
    w->Window().resize(1100, 700);
    TMyDBConnector* db = w->Workstation().DBConnector();
    // Rows are written directly, each giving kind, key, field, before and after, so the picture
    // has several kinds without editing them in views.
    ASSERT_TRUE(TAuditTrail::Write(*db, "admin",
                                   {{"Department", "1", "DepName", "Sales", "Sales north"},
                                    {"Card holder", "1000a000", "CardHolder", "Anna de Vries", "Anna Smit"},
                                    {"Card holder", "1000a000", "AGID", "1", "3"}}));
    // Compare builds rows from the before and after values of operator 2, whose title and password
    // differ between the two maps.
    ASSERT_TRUE(TAuditTrail::Write(*db, "desk",
                                   TAuditTrail::Compare("Operator", {{"2", {{"SecurityTitle", "Front desk"}}}},
                                                        {{"2", {{"SecurityTitle", "Reception"}, {"SecPassword", "x"}}}}, {"SecPassword"})));
    auto* view = w->OpenView<TfrmAuditTrail>();
    view->parentWidget()->resize(900, 420);
    EXPECT_TRUE(view->grab().save(QDir(folder).absoluteFilePath("audittrail.png")));
    // The guard switches back to English even if a later assertion leaves the test early.
    SetLanguage("nl");
    auto english = qScopeGuard([] { SetLanguage("en"); });
    // Waiting for the translated header makes sure the language change has reached the view before
    // the second picture.
    EXPECT_TRUE(Eventually([&] { return Child<QLabel>(view, "lblHeader")->text() == "Audittrail"; }));
    // The longer texts take their room once the layout has run.
    Eventually([&] { return Child<QLabel>(view, "lblKey")->width() >= Child<QLabel>(view, "lblKey")->sizeHint().width(); });
    EXPECT_TRUE(view->grab().save(QDir(folder).absoluteFilePath("audittrail-nl.png")));
}
