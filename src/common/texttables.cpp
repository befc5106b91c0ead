/*
 * Builds the translated text tables and maps stored one-based codes onto their entries, giving an
 * empty text for codes outside a table.
 */
#include "texttables.h"
#include "translation.h"

QString TTextTables::MutationTypeText(int type) const
{
    // Codes count from 1. Type 1 gives the first entry and 6 the last, while 0 or 7 gives an empty
    // text. Before Fill runs, every code gives an empty text.
    return type >= 1 && type <= MutationTypeTexts.size() ? MutationTypeTexts.at(type - 1) : QString();
}

QString TTextTables::MutationReasonText(int reason) const
{
    return reason >= 1 && reason <= MutationReasonTexts.size() ? MutationReasonTexts.at(reason - 1) : QString();
}

void TTextTables::Fill()
{
    // The lists hold the texts as they were looked up at this moment, so a later language switch
    // shows here only after Fill runs again.
    MutationTypeTexts = {Tr("No access"), Tr("Access granted"), Tr("Local"), Tr("Fire message"),
                         Tr("Payment accepted"), Tr("Door contact alert!")};
    MutationReasonTexts = {Tr("Not in database"), Tr("Invalid group"), Tr("Out of date"),
                           Tr("Accessprofile not active"), Tr("Antipassback active")};
    const QString unknown = QStringLiteral("Unknown"); // shown as it stands, not translated
    // Entry 0 and entries 6 to 10 all hold the same untranslated word.
    NodeTypeTexts = {unknown, Tr("Clock/data node"), Tr("DOW node"), Tr("Pay node"), Tr("Showcase node"),
                     Tr("I/O node"), unknown, unknown, unknown, unknown, unknown};
    DayTexts = {Tr("Monday"), Tr("Tuesday"), Tr("Wednesday"), Tr("Thursday"), Tr("Friday"),
                Tr("Saturday"), Tr("Sunday"), Tr("All days"), Tr("Week days"), Tr("Weekend")};
}
