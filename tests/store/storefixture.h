#pragma once
// The stores on a real database of either engine, without a workstation: a session of the test's
// own and a connector that can be made to refuse a statement in the middle of a unit of work.
#include "db/dbfixture.h"

#include "db/audittrail.h"
#include "db/dbschema.h"
#include "link/zepnode.h"
#include "store/sitestore.h"
#include "store/storesession.h"

#include <QRegularExpression>

// A connector of the engine that refuses, as the engine would, the first statement matching
// FailOn once armed: the fault that a unit of work must undo completely.
template <class TEngineConnector>
class TFaultyConnector : public TEngineConnector {
public:
    using TEngineConnector::TEngineConnector;
    QRegularExpression FailOn;
    bool Armed = false;
    int Skip = 0; // matching statements let through before the one refused
    int Refused = 0;

protected:
    bool Refuse(const QString& sql)
    {
        if (!Armed || !FailOn.isValid() || FailOn.pattern().isEmpty() || !FailOn.match(sql).hasMatch())
            return false;
        if (Skip > 0) {
            --Skip;
            return false;
        }
        Armed = false;
        ++Refused;
        this->SetLastError(QStringLiteral("refused by the test: ") + sql, false);
        return true;
    }
    bool DoExecute(const QString& sql, qint64& rowsChanged) override
    {
        return !Refuse(sql) && TEngineConnector::DoExecute(sql, rowsChanged);
    }
    bool DoExecuteValues(const QString& sql, const QVariantList& values, qint64& rowsChanged) override
    {
        return !Refuse(sql) && TEngineConnector::DoExecuteValues(sql, values, rowsChanged);
    }
};

class TTestStoreSession : public TStoreSession {
public:
    TMyDBConnector* DB = nullptr;
    QString Operator = QStringLiteral("tester");
    QString DataFolder;
    TZEPServer* Server = nullptr;
    bool LinkUp = false;
    TCardHolderSync* Sync = nullptr;
    TNodeList NodeList;
    TAlarmDesk* AlarmDesk = nullptr;
    QStringList Actions;

    TMyDBConnector* Database() override { return DB; }
    QString OperatorName() const override { return Operator; }
    QString ProfileDataFolder() const override { return DataFolder; }
    TZEPServer* Controller() override { return Server; }
    bool ControllerLinkUp() override { return LinkUp; }
    TCardHolderSync* CardHolderSync() override { return Sync; }
    TNodeList& Nodes() override { return NodeList; }
    TAlarmDesk* Alarms() override { return AlarmDesk; }
    void LogAction(const QString& line) override { Actions << line; }
};

// A database with the full schema (and the audit trail) on the engine of the parameter, a
// faulty connector to it, and the stores over it.
class TStoreTest : public TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        if (GetParam() == TEngine::MySQL) {
            auto faulty = std::make_unique<TFaultyConnector<TMyMySQL>>(TMariaDBServer::Instance().Settings(FDatabase));
            FFailOn = &faulty->FailOn;
            FArmed = &faulty->Armed;
            FSkip = &faulty->Skip;
            Db = std::move(faulty);
        } else {
            auto faulty = std::make_unique<TFaultyConnector<TMyMSAccess>>(FDatabase);
            FFailOn = &faulty->FailOn;
            FArmed = &faulty->Armed;
            FSkip = &faulty->Skip;
            Db = std::move(faulty);
        }
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        TAuditTrail::AddTable(*Db, Db->TableNames());
        Session.DB = Db.get();
        Session.DataFolder = Home.File(QStringLiteral("data/test"));
        Store = std::make_unique<TSiteStore>(Session);
    }

    // A statement matching the pattern is refused by the "engine": the first one, or the one after
    // skip others that match.
    void FailNext(const QString& pattern, int skip = 0)
    {
        *FFailOn = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
        *FSkip = skip;
        *FArmed = true;
    }

    // Every row of a table, columns joined, in key order: a picture to compare before and after.
    QStringList Rows(const QString& select) const
    {
        QStringList rows;
        std::unique_ptr<TMyQuery> query;
        if (Db->Query(select, query))
            for (query->First(); !query->Eof(); query->Next()) {
                QStringList fields;
                for (int c = 0; c < query->FieldCount(); ++c)
                    fields << TMyQuery::ToText(query->Field(c));
                rows << fields.join(QLatin1Char('|'));
            }
        return rows;
    }
    int AuditRowCount() const { return Count(QStringLiteral("SELECT COUNT(*) FROM AuditTrail")); }

    TTestStoreSession Session;
    std::unique_ptr<TSiteStore> Store;

private:
    QRegularExpression* FFailOn = nullptr;
    bool* FArmed = nullptr;
    int* FSkip = nullptr;
};

// Names an operator may type that must come back exactly: format markers, quotes, backslashes,
// SQL and the longest name a 50-character field takes.
inline QStringList AwkwardNames()
{
    return {QStringLiteral("A%2"),
            QStringLiteral("%1"),
            QStringLiteral("%1 %2 %3"),
            QStringLiteral("O'Brien \"the\" \\ one"),
            QStringLiteral("\\\"; DROP TABLE Department; --"),
            QStringLiteral("50%_ off *?#"),
            QString::fromUtf8("Zoë Ærøskøbing ☃"),
            QString(50, QLatin1Char('x'))};
}
