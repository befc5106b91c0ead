#pragma once
#include <QDateTime>
#include <QString>

#include <cstdint>

// One row of any mutation list: an access event, fire message, payment, door contact alert
// or node report as the operator sees it.
struct TMutationRow {
    QString CardNumber;   // "00000000" for fire messages and door contact alerts; empty for node reports
    QString CardHolder;   // empty until known
    QDateTime MutDate;
    uint8_t MutType = 0;  // 1..6 as stored; 0 for a node report (never stored)
    QString MutText;      // the type text, or the node report's text
    uint8_t MutDirection = 0; // 1 = in, anything else = out
    uint8_t MutReason = 0;    // 0 = none, 1..5
    QString NodeNr;
    QString NodeText;
    QString AlertText;
};

// Stored mutation codes.
enum TMutType : uint8_t {
    MutNoAccess = 1,
    MutGranted = 2,
    MutLocal = 3,
    MutFire = 4,
    MutPayment = 5,
    MutDoorContact = 6,
};
