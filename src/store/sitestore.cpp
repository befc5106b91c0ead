/*
 * Builds every per-concept store on the one shared session, so they all reach the same database
 * and controller; Connected reports whether that database can be used now.
 */
#include "sitestore.h"

#include "storesession.h"

#include "db/mydbconnector.h"

TSiteStore::TSiteStore(TStoreSession& session)
    : FSession(session), FCardHolders(session), FDepartments(session), FAccessGroups(session), FTimeProfiles(session),
      FNodes(session), FOperators(session), FOptions(session), FMaps(session), FAlarmNodes(session),
      FAuditTrail(session), FReports(session), FMutations(session)
{
}

bool TSiteStore::Connected() const
{
    TMyDBConnector* db = FSession.Database();
    return db && db->IsConnected();
}
