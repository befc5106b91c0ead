#pragma once
#include <QStringList>

// The translated text tables that event handlers and views index by stored codes.
struct TTextTables {
    QStringList MutationTypeTexts;   // 6 entries
    QStringList MutationReasonTexts; // 5 entries
    QStringList NodeTypeTexts;       // 11 entries
    QStringList DayTexts;            // 10 entries

    // Fills all four through the current catalogue.
    void Fill();

    // The text of a stored MutType (1..6) or MutReason (1..5); empty outside the table.
    QString MutationTypeText(int type) const;
    QString MutationReasonText(int reason) const;
};
