#pragma once
#include "db/cardholderimport.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TViewHost;
class TWorkstation;

// Imports card holders from a personnel list (CSV or workbook): the operator picks the file,
// says which column holds which field, sees the first rows and every refused row with its reason
// before anything is written, and imports the accepted rows at once. Afterwards it offers to
// upload all card holders to the controller.
class TfrmImportCardHolders : public QDialog {
    Q_OBJECT
public:
    TfrmImportCardHolders(TWorkstation& workstation, TViewHost& host);

    // Shows the dialog modally; true when card holders were imported.
    static bool Execute(TWorkstation& workstation, TViewHost& host);

    // Reads the file and shows it; false (the reason shown) when it cannot be read.
    bool LoadFile(const QString& path);
    const TCardHolderImport& Import() const { return FImport; }
    // Writes the accepted rows; true when they were written.
    bool ImportRows();

private:
    void cmdBrowseClick();
    void MappingChanged();
    void Recheck();
    void FillPreview();
    void FillRefused();

    TWorkstation& FWorkstation;
    TViewHost& FHost;
    TCardHolderImport FImport;
    QString FFile;
    bool FFilling = false;

    QLineEdit* txtFile;
    QPushButton* cmdBrowse;
    QLabel* lblFileInfo;
    QCheckBox* chkHeader;
    std::array<QComboBox*, TCardHolderImport::FieldCount> cboField;
    QCheckBox* chkCreateDepartments;
    QTableWidget* tblPreview;
    QLabel* lblSummary;
    QTableWidget* tblRefused;
    QPushButton* cmdExportReport;
    QPushButton* cmdImport;
    QPushButton* cmdClose;
};
