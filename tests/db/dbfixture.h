#pragma once
#include "db/mydbconnector.h"
#include "db/mymsaccess.h"
#include "db/mymysql.h"
#include "support/mariadbserver.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <memory>

enum class TEngine { Access, MySQL };

// The first field of the first row (an invalid QVariant when the query fails or is empty).
inline QVariant DbScalar(TMyDBConnector& db, const QString& sql)
{
    std::unique_ptr<TMyQuery> query;
    QVariant value;
    if (db.Query(sql, query) && query->RecordCount() > 0)
        value = query->Field(0);
    db.FreeQuery(query);
    return value;
}

// One fresh, empty database per test on the engine of the parameter: an encrypted file in a
// temporary program folder, or a database of its own on the private MariaDB server.
class TDbTest : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == TEngine::MySQL) {
            TMariaDBServer& server = TMariaDBServer::Instance();
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            FDatabase = server.CreateDatabase();
            ASSERT_FALSE(FDatabase.isEmpty()) << server.Error().toStdString();
        } else {
            FDatabase = QStringLiteral("test.accdb");
            QString error;
            ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(Home.File(FDatabase), error)) << error.toStdString();
        }
        Db = NewConnector();
    }

    // Another connector to the same database (not connected).
    std::unique_ptr<TMyDBConnector> NewConnector() const
    {
        if (GetParam() == TEngine::MySQL)
            return std::make_unique<TMyMySQL>(TMariaDBServer::Instance().Settings(FDatabase));
        // Relative: resolved against the program folder.
        return std::make_unique<TMyMSAccess>(FDatabase);
    }

    // A fresh empty database of the same engine, replacing Db.
    void NewDatabase()
    {
        Db.reset();
        if (GetParam() == TEngine::MySQL) {
            FDatabase = TMariaDBServer::Instance().CreateDatabase();
        } else {
            FDatabase = QStringLiteral("test%1.accdb").arg(++FFiles);
            QString error;
            ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(Home.File(FDatabase), error)) << error.toStdString();
        }
        Db = NewConnector();
    }

    QVariant Scalar(const QString& sql) const { return DbScalar(*Db, sql); }
    int Count(const QString& sql) const { return TMyQuery::ToInteger(Scalar(sql)); }
    bool Runs(const QString& sql) const
    {
        std::unique_ptr<TMyQuery> query;
        return Db->Query(sql, query);
    }
    void Run(const QString& sql) const { ASSERT_TRUE(Db->ExecuteAny(sql)) << sql.toStdString() << ": " << Db->GetLastError().toStdString(); }

    TProgramHome Home;
    std::unique_ptr<TMyDBConnector> Db;
    QString FDatabase;
    int FFiles = 0;
};

inline std::string EngineName(const ::testing::TestParamInfo<TEngine>& info)
{
    return info.param == TEngine::MySQL ? "MySQL" : "Access";
}

#define ZEP_INSTANTIATE_ENGINES(suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(TEngine::Access, TEngine::MySQL), EngineName)
