#pragma once
#include "common/exporttable.h"
#include "common/publictypes.h"
#include "common/tablefile.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class TMyDBConnector;

// The import of card holders from a table (a personnel list): which column holds which field,
// the check of every row against the file itself and the database before anything is written,
// and the writing of the accepted rows in one transaction. No widgets: the import dialog shows
// what this class decides.
class TCardHolderImport {
public:
    enum TField { CardNumber, Name, Department, AccessGroup, Custom1, Custom8 = Custom1 + 7, FieldCount };

    // A row that is not imported, with the reason for the operator.
    struct TRefusal {
        int Row = 0;    // row number in the file, from 1 (the title row counts)
        QString Card;   // the card number as given
        QString Reason;
    };
    struct TAccepted {
        int Row = 0;
        TCardHolder Holder;
        QString DepartmentName; // empty: no department (DepID 0)
    };

    // accessGroups: the names of the controller's access groups, AGID 1 first; capacity: the
    // number of card holders the controller holds; customCaptions: the operator's names of the
    // eight free fields (used to recognise column titles).
    TCardHolderImport(QStringList accessGroups, int capacity, QStringList customCaptions);

    // Takes the table and guesses the mapping and whether the first row holds column titles.
    void SetTable(const TTableFile& table);
    const TTableFile& Table() const { return FTable; }

    // The column (from 0) of each field, -1 when the field is not imported.
    int Column(TField field) const { return FColumns[field]; }
    void SetColumn(TField field, int column) { FColumns[field] = column; }
    bool FirstRowIsHeader() const { return FHeader; }
    void SetFirstRowIsHeader(bool header) { FHeader = header; }
    // Departments that do not exist yet are made (true) or their rows refused (false).
    bool CreateDepartments() const { return FCreateDepartments; }
    void SetCreateDepartments(bool create) { FCreateDepartments = create; }
    // The title of column c: its header cell, or "Column n" without a title row.
    QString ColumnTitle(int column) const;
    // The operator's name of a field.
    QString FieldName(TField field) const;

    // Checks every data row (blank rows are skipped) against the mapping, the other rows and the
    // database. False with the reason when the database cannot be read; the results are then empty.
    bool Check(TMyDBConnector& db, QString& error);
    const QVector<TAccepted>& Accepted() const { return FAccepted; }
    const QVector<TRefusal>& Refused() const { return FRefused; }
    // Names of the departments the accepted rows need that do not exist yet.
    const QStringList& NewDepartments() const { return FNewDepartments; }
    // The refused rows as an export: row, card number, reason.
    TExportTable RefusalReport() const;

    // Writes the accepted rows of the last Check inside the caller's transaction (new departments
    // first; a deleted row of the same card number is replaced). False when anything fails: reason
    // says why when a card was added meanwhile, else the engine's last error tells; the caller's
    // transaction then undoes everything.
    bool WriteRows(TMyDBConnector& db, QString& reason);
    // The same as one transaction of its own under the administration lock, for a program
    // without a session; false with the reason, nothing written.
    bool Write(TMyDBConnector& db, QString& error);

private:
    void Refuse(int row, const QString& card, const QString& reason);

    QStringList FAccessGroups;
    int FCapacity;
    QStringList FCustomCaptions;
    TTableFile FTable;
    std::array<int, FieldCount> FColumns;
    bool FHeader = false;
    bool FCreateDepartments = false;
    QVector<TAccepted> FAccepted;
    QVector<TRefusal> FRefused;
    QStringList FNewDepartments;
};
