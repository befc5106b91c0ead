#pragma once
#include "accessgroupstore.h"
#include "alarmnodestore.h"
#include "audittrailstore.h"
#include "cardholderstore.h"
#include "departmentstore.h"
#include "mapstore.h"
#include "mutationstore.h"
#include "nodestore.h"
#include "operatorstore.h"
#include "optionstore.h"
#include "reportstore.h"
#include "timeprofilestore.h"

class TMyDBConnector;
class TStoreSession;

// The site's data as the views, the station without windows and anything later reach it: one
// store per administration concept, each write one unit of work that says done or why not. The
// workstation hands it out; nothing above it touches the database.
class TSiteStore {
public:
    explicit TSiteStore(TStoreSession& session);

    // Whether the database of the active profile is there to read and write.
    bool Connected() const;

    TCardHolderStore& CardHolders() { return FCardHolders; }
    TDepartmentStore& Departments() { return FDepartments; }
    TAccessGroupStore& AccessGroups() { return FAccessGroups; }
    TTimeProfileStore& TimeProfiles() { return FTimeProfiles; }
    TNodeStore& Nodes() { return FNodes; }
    TOperatorStore& Operators() { return FOperators; }
    TOptionStore& Options() { return FOptions; }
    TMapStore& Maps() { return FMaps; }
    TAlarmNodeStore& AlarmNodes() { return FAlarmNodes; }
    TAuditTrailStore& AuditTrail() { return FAuditTrail; }
    TReportStore& Reports() { return FReports; }
    TMutationStore& Mutations() { return FMutations; }

private:
    TStoreSession& FSession;
    TCardHolderStore FCardHolders;
    TDepartmentStore FDepartments;
    TAccessGroupStore FAccessGroups;
    TTimeProfileStore FTimeProfiles;
    TNodeStore FNodes;
    TOperatorStore FOperators;
    TOptionStore FOptions;
    TMapStore FMaps;
    TAlarmNodeStore FAlarmNodes;
    TAuditTrailStore FAuditTrail;
    TReportStore FReports;
    TMutationStore FMutations;
};
