#pragma once
#include <QDate>
#include <QString>

class TMyDBConnector;

// How much an installation that has run for a while holds.
struct TBulkCounts {
    int CardHolders = 2048;
    int Nodes = 200;
    qint64 Mutations = 2000000;
    int Days = 730;          // the mutations spread over this many days up to LastDay
    QDate LastDay = QDate::currentDate();
};

// Fills a database made by CreateSchema with realistic bulk data in one transaction:
// departments, card holders, nodes, and mutations over the days, mostly granted ins and outs
// of card holders on their working days with a stay in TimeAttendance for each pair, some
// refusals, fire messages and door contact alerts; the card holders still in on the last day are
// in Attendance. The same counts give the same data. False with the reason when it fails.
bool CreateBulkData(TMyDBConnector& db, const TBulkCounts& counts, QString& error);
