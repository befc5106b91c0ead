/*
 * Drives the card holder import dialog around one TCardHolderImport, which holds the read table,
 * the column-to-field mapping and the split into accepted and refused rows. LoadFile hands a read
 * table to FImport. MappingChanged copies the combo and check box choices into FImport. Recheck
 * then refills the combos from FImport, asks the store to check the import, and redraws the
 * summary, buttons, preview and refusal table. FFilling keeps the signals that these refills raise
 * from looping back into MappingChanged. ImportRows writes only when accepted rows exist, then
 * offers the upload dialog.
 */
#include "frmimportcardholders.h"

#include "cardholderviews.h"
#include "frmuploadcardholders.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "store/sitestore.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/viewhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// FillPreview shows at most this many data rows, counted after the title row when there is one.
constexpr int PreviewRows = 10;

// These are the names of the server's access groups, handed to FImport. The list is empty when the
// workstation has no ZEPServer.
QStringList AccessGroupNames(TWorkstation& workstation)
{
    QStringList names;
    if (const TZEPServer* server = workstation.ZEPServer())
        for (const TAccessGroup& group : server->AccessGroups)
            names << group.AGName;
    return names;
}

// This is the card holder limit given to FImport: the server's limit, or the first CapacityLimits
// entry when there is no server.
int Capacity(TWorkstation& workstation)
{
    const TZEPServer* server = workstation.ZEPServer();
    return server ? server->Limits().CardHolders : CapacityLimits[0].CardHolders;
}

// Holds the captions of free fields 1 to 8, in the order of TCardHolderImport's free fields.
QStringList CustomCaptions()
{
    QStringList captions;
    for (int n = 1; n <= 8; ++n)
        captions << CustomFieldCaption(n);
    return captions;
}

// Object names of the field combos, indexed by TField value, so their order must follow the enum
// and their count must equal FieldCount.
const char* const FieldObjectNames[TCardHolderImport::FieldCount] = {
    "cboCardNumber", "cboName", "cboDepartment", "cboAccessGroup", "cboCustom1", "cboCustom2",
    "cboCustom3", "cboCustom4", "cboCustom5", "cboCustom6", "cboCustom7", "cboCustom8"};

// Builds a read-only table that selects whole rows and shows no row numbers. Each row is the font
// height plus 6 pixels tall, and the last column stretches.
QTableWidget* NewTable(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

// FImport is built in the initializer list, before any widget, because the field labels and the
// refusal table header are read from it further down.
TfrmImportCardHolders::TfrmImportCardHolders(TWorkstation& workstation, TViewHost& host)
    : QDialog(host.DialogParent()), FWorkstation(workstation), FHost(host),
      FImport(AccessGroupNames(workstation), Capacity(workstation), CustomCaptions())
{
    setObjectName(QStringLiteral("frmImportCardHolders"));
    setWindowTitle(Tr("Import cardholders"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* lblFile = new QLabel(Tr("File:"), this);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setReadOnly(true);
    lblFile->setBuddy(txtFile);
    cmdBrowse = new QPushButton(Tr("Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    fileRow->addWidget(lblFile);
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdBrowse);
    layout->addLayout(fileRow);
    lblFileInfo = new QLabel(this);
    lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    layout->addWidget(lblFileInfo);

    auto* grpColumns = new QGroupBox(Tr("Columns"), this);
    auto* grid = new QGridLayout(grpColumns);
    chkHeader = new QCheckBox(Tr("First row holds column titles"), grpColumns);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));
    grid->addWidget(chkHeader, 0, 0, 1, 4);
    for (int f = 0; f < TCardHolderImport::FieldCount; ++f) {
        auto* label = new QLabel(FImport.FieldName(TCardHolderImport::TField(f)) + QLatin1Char(':'), grpColumns);
        cboField[f] = new QComboBox(grpColumns);
        cboField[f]->setObjectName(QLatin1String(FieldObjectNames[f]));
        cboField[f]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(cboField[f]);
        // Two columns of fields: the four main ones left, the free fields right.
        const int row = 1 + (f < TCardHolderImport::Custom1 ? f : (f - TCardHolderImport::Custom1) % 4);
        // Worked example: free field f - Custom1 = 5 goes in row 1 + 5 % 4 = 2 and column 2 + 2 *
        // (5 / 4) = 4. Its label sits in grid column 4 and its combo in column 5.
        const int column = f < TCardHolderImport::Custom1 ? 0 : 2 + 2 * ((f - TCardHolderImport::Custom1) / 4);
        grid->addWidget(label, row, column);
        grid->addWidget(cboField[f], row, column + 1);
        // Every combo change reaches MappingChanged, which ignores it while FFilling is set.
        connect(cboField[f], &QComboBox::currentIndexChanged, this, &TfrmImportCardHolders::MappingChanged);
    }
    chkCreateDepartments = new QCheckBox(Tr("Create departments that do not exist"), grpColumns);
    chkCreateDepartments->setObjectName(QStringLiteral("chkCreateDepartments"));
    // Row 5 lies below the field rows 1 to 4 that both column pairs use.
    grid->addWidget(chkCreateDepartments, 5, 0, 1, 4);
    layout->addWidget(grpColumns);

    auto* lblPreview = new QLabel(Tr("Preview of the first rows:"), this);
    tblPreview = NewTable(this, "tblPreview", Tr("Preview of the first rows"));
    lblPreview->setBuddy(tblPreview);
    layout->addWidget(lblPreview);
    layout->addWidget(tblPreview, 2);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(lblSummary);
    auto* lblRefused = new QLabel(Tr("Refused rows:"), this);
    tblRefused = NewTable(this, "tblRefused", Tr("Refused rows"));
    tblRefused->setColumnCount(3);
    // The header comes from the same report that FillRefused shows and the export writes, so the
    // screen and the file have matching columns.
    tblRefused->setHorizontalHeaderLabels(FImport.RefusalReport().Header);
    lblRefused->setBuddy(tblRefused);
    layout->addWidget(lblRefused);
    layout->addWidget(tblRefused, 2);

    auto* buttons = new QHBoxLayout;
    cmdExportReport = new QPushButton(Tr("Export report..."), this);
    cmdExportReport->setObjectName(QStringLiteral("cmdExportReport"));
    cmdImport = new QPushButton(Tr("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);
    cmdClose = new QPushButton(Tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdExportReport);
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdBrowse, &QPushButton::clicked, this, &TfrmImportCardHolders::cmdBrowseClick);
    connect(chkHeader, &QCheckBox::toggled, this, &TfrmImportCardHolders::MappingChanged);
    connect(chkCreateDepartments, &QCheckBox::toggled, this, &TfrmImportCardHolders::MappingChanged);
    // The report is built when the button is clicked, so it follows the mapping and check in force
    // at that moment.
    connect(cmdExportReport, &QPushButton::clicked, this,
            [this] { RunExport(this, cmdExportReport, Tr("Export report"), [this] { return FImport.RefusalReport(); }); });
    // The dialog closes as accepted only when ImportRows wrote rows. After a failure it stays open
    // in its rechecked state.
    connect(cmdImport, &QPushButton::clicked, this, [this] {
        if (ImportRows())
            accept();
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 640);
    // With no file loaded yet, this shows combos that hold only "(not imported)" and are disabled,
    // a prompt to choose a file, and Import and Export both disabled.
    Recheck();
}

// Gives true only when the Import button led to a successful write. Close gives false.
bool TfrmImportCardHolders::Execute(TWorkstation& workstation, TViewHost& host)
{
    TfrmImportCardHolders dialog(workstation, host);
    return Dialogs().Exec(dialog) == QDialog::Accepted;
}

void TfrmImportCardHolders::cmdBrowseClick()
{
    // The dialog starts in the folder of the last loaded file.
    const QString path = Dialogs().OpenFileName(this, Tr("Import cardholders"), QFileInfo(FFile).path(),
                                                Tr("Personnel lists (*.csv *.txt *.xlsx);;All files (*)"));
    // Cancelling the file dialog leaves the current file and mapping unchanged.
    if (!path.isEmpty())
        LoadFile(path);
}

bool TfrmImportCardHolders::LoadFile(const QString& path)
{
    TTableFile table;
    QString error;
    // When the read fails, FFile, the table and the mapping keep their earlier state.
    if (!ReadTableFile(path, table, error)) {
        ShowError(this, TrFormat("%s cannot be read: %s", {QDir::toNativeSeparators(path), error}));
        return false;
    }
    FFile = path;
    txtFile->setText(QDir::toNativeSeparators(path));
    // SetTable runs before FirstRowIsHeader is read, so chkHeader shows the value FImport holds
    // for the new table.
    FImport.SetTable(table);
    const QString rows = QString::number(table.Rows.size());
    // An empty Encoding marks a workbook. Text files report the encoding and separator; a tab is
    // shown by name, and any other separator is shown in quotes, such as ";".
    if (table.Encoding.isEmpty())
        lblFileInfo->setText(TrFormat("Workbook, %d rows", {rows}));
    else
        lblFileInfo->setText(TrFormat("%d rows, %s, separator %s",
                                      {rows, table.Encoding,
                                       table.Separator == QLatin1Char('\t') ? Tr("tab") : QStringLiteral("\"%1\"").arg(table.Separator)}));
    // Without FFilling, the toggled signal would reach MappingChanged, set the header flag again
    // and recheck twice. Recheck runs once below instead.
    FFilling = true;
    chkHeader->setChecked(FImport.FirstRowIsHeader());
    FFilling = false;
    Recheck();
    return true;
}

void TfrmImportCardHolders::MappingChanged()
{
    // Skips the signals raised by Recheck refilling the combos, or by LoadFile setting the header
    // box.
    if (FFilling)
        return;
    // Only a toggle of chkHeader changes the title row setting. Changes from the combos or from
    // chkCreateDepartments leave FImport's header flag as it is.
    if (sender() == chkHeader)
        FImport.SetFirstRowIsHeader(chkHeader->isChecked());
    FImport.SetCreateDepartments(chkCreateDepartments->isChecked());
    for (int f = 0; f < TCardHolderImport::FieldCount; ++f)
        FImport.SetColumn(TCardHolderImport::TField(f), cboField[f]->currentIndex() - 1);
    Recheck();
}

void TfrmImportCardHolders::Recheck()
{
    // The drop-down lists follow the file's columns (their titles change with the title row).
    FFilling = true;
    // This is zero before any file is loaded, which disables every combo below.
    const int columns = FImport.Table().ColumnCount();
    for (int f = 0; f < TCardHolderImport::FieldCount; ++f) {
        QComboBox* combo = cboField[f];
        // Clearing a combo loses its selection, so the selection is restored from FImport, which
        // holds the mapping.
        combo->clear();
        combo->addItem(Tr("(not imported)"));
        for (int c = 0; c < columns; ++c)
            combo->addItem(FImport.ColumnTitle(c));
        // A column of -1 selects entry 0, "(not imported)".
        combo->setCurrentIndex(FImport.Column(TCardHolderImport::TField(f)) + 1);
        combo->setEnabled(columns > 0);
    }
    FFilling = false;

    QString error;
    // The store check is skipped until a file is loaded. The counts below read Accepted and
    // Refused after this call, and error holds the reason when the check fails.
    const bool checked = !FFile.isEmpty() && FWorkstation.Store().CardHolders().CheckImport(FImport, error);
    // There are three cases: a file is loaded but the check failed, the check passed, or no file
    // is loaded yet.
    if (!FFile.isEmpty() && !checked)
        lblSummary->setText(TrFormat("The database cannot be read: %s", {error}));
    else if (checked)
        lblSummary->setText(TrFormat("%d cardholders can be imported, %d rows are refused.",
                                     {QString::number(FImport.Accepted().size()), QString::number(FImport.Refused().size())}));
    else
        lblSummary->setText(Tr("Choose the file to import."));
    // Import is enabled only after a passed check with at least one accepted row, and its caption
    // then carries the count, such as "Import 25 cardholders".
    cmdImport->setEnabled(checked && !FImport.Accepted().isEmpty());
    cmdImport->setText(checked && !FImport.Accepted().isEmpty()
                           ? TrFormat("Import %d cardholders", {QString::number(FImport.Accepted().size())})
                           : Tr("Import"));
    // Export is enabled only when there are refused rows to report.
    cmdExportReport->setEnabled(checked && !FImport.Refused().isEmpty());
    // The preview and refusal table are redrawn on every Recheck, even after a failed check.
    FillPreview();
    FillRefused();
}

void TfrmImportCardHolders::FillPreview()
{
    // Only mapped fields get a preview column, placed in field order rather than file column
    // order.
    QList<TCardHolderImport::TField> fields;
    QStringList titles;
    for (int f = 0; f < TCardHolderImport::FieldCount; ++f)
        if (FImport.Column(TCardHolderImport::TField(f)) >= 0) {
            fields << TCardHolderImport::TField(f);
            titles << FImport.FieldName(TCardHolderImport::TField(f));
        }
    const QList<QStringList>& rows = FImport.Table().Rows;
    const int first = FImport.FirstRowIsHeader() ? 1 : 0;
    // Counts data rows after the optional title row, capped at PreviewRows and never below zero.
    // For example, 25 rows with a title row show min(10, 24) = 10; 1 row with a title row shows
    // max(0, 0) = 0.
    const int count = std::max(0, std::min(PreviewRows, int(rows.size()) - first));
    // clear() drops the old items and header labels, so the headers are set again right after.
    tblPreview->clear();
    tblPreview->setColumnCount(int(fields.size()));
    tblPreview->setHorizontalHeaderLabels(titles);
    tblPreview->setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < fields.size(); ++c)
            tblPreview->setItem(r, c, new QTableWidgetItem(rows.at(first + r).value(FImport.Column(fields.at(c))).trimmed()));
}

void TfrmImportCardHolders::FillRefused()
{
    const TExportTable report = FImport.RefusalReport();
    // setRowCount drops rows left over from the previous check. Its three columns were fixed in
    // the constructor.
    tblRefused->setRowCount(report.RowCount);
    for (int r = 0; r < report.RowCount; ++r) {
        const QStringList cells = report.Cells(r);
        for (int c = 0; c < cells.size(); ++c)
            tblRefused->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // Only the first two columns are fitted to their contents; the third is the stretched last
    // section.
    tblRefused->resizeColumnToContents(0);
    tblRefused->resizeColumnToContents(1);
}

bool TfrmImportCardHolders::ImportRows()
{
    // A guard for callers outside the button, which is already disabled when nothing is accepted.
    if (FImport.Accepted().isEmpty())
        return false;
    const TStoreResult result = FWorkstation.Store().CardHolders().Import(FImport, FFile);
    if (!result) {
        ShowError(this, TrFormat("Nothing was imported: %s", {result.Reason()}));
        // Rechecking after a failed write brings the summary and buttons in line with the database
        // as it now reads.
        Recheck();
        return false;
    }
    const int count = int(FImport.Accepted().size());
    // Declining the upload still returns true, because the import has already been written.
    if (AskYesNo(this, TrFormat("%d cardholders were imported.\nUpload all cardholders to the controller now?", {QString::number(count)})))
        TfrmUploadCardHolders::Execute(FWorkstation, FHost);
    return true;
}
