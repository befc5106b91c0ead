/*
 * Shows the audit trail of changes made through the views, filtered by operator, kind, key and,
 * when asked, a date range. Filter turns the controls into a TAuditFilter. Reload reads at most
 * RowLimit entries through the store and replaces the whole list with them. On a language change,
 * the choices and the list are rebuilt while the filter selection is kept. Export writes exactly
 * the rows the list currently shows.
 */
#include "frmaudittrail.h"
#include "ui_frmaudittrail.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "store/sitestore.h"
#include "ui/exportfile.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLocale>

namespace {
const QString FormName = QStringLiteral("frmAuditTrail");

// The kinds the views record, in the order the filter offers them.
const char* const Kinds[] = {
    TrNoop("Card holder"),    TrNoop("Department"), TrNoop("Access group"), TrNoop("Access profile"),
    TrNoop("Timed-open profile"), TrNoop("Node group"), TrNoop("Node"),        TrNoop("Operator"),
    TrNoop("Option"),
};

// The list's columns. ExportTable exports ColDate through ColAfter in this order.
enum { ColDate, ColOperator, ColKind, ColKey, ColField, ColBefore, ColAfter };

// A kind as stored, in the operator's language when it is one of ours.
QString KindText(const QString& kind)
{
    // Stored kinds are the untranslated Kinds texts. A known kind is shown translated, and any
    // other text is shown as stored.
    for (const char* known : Kinds)
        if (kind == QLatin1String(known))
            return Tr(known);
    return kind;
}
} // namespace

TfrmAuditTrail::TfrmAuditTrail(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmAuditTrail>()), FWorkstation(workstation)
{
    Q_UNUSED(host);
    FWorkstation.ActionLog().Log(QStringLiteral("Audit trail form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    ui->dtpFrom->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    ui->dtpTo->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // The date range starts at the last 30 days. It takes effect only when chkDate is checked.
    ui->dtpFrom->setDate(QDate::currentDate().addDays(-30));
    ui->dtpTo->setDate(QDate::currentDate());
    ui->VSTAuditTrail->header()->resizeSection(ColDate, 140);
    FillChoices();

    connect(ui->chkDate, &QCheckBox::toggled, ui->dtpFrom, &QWidget::setEnabled);
    connect(ui->chkDate, &QCheckBox::toggled, ui->dtpTo, &QWidget::setEnabled);
    connect(ui->cmdFilterApply, &QPushButton::clicked, this, &TfrmAuditTrail::Reload);
    connect(ui->txtKey, &QLineEdit::returnPressed, this, &TfrmAuditTrail::Reload);
    connect(ui->cmdFilterReset, &QPushButton::clicked, this, &TfrmAuditTrail::cmdFilterResetClick);
    connect(ui->cmdExport, &QToolButton::clicked, this, &TfrmAuditTrail::cmdExportClick);
    Reload();
}

TfrmAuditTrail::~TfrmAuditTrail() = default;

void TfrmAuditTrail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmAuditTrail::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Audit trail form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmAuditTrail::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The filter is read before FillChoices clears the combo boxes, so the selection can be
        // found again afterwards.
        const TAuditFilter filter = Filter();
        FillChoices();
        // The selection is found by item data, which does not change with the language. A choice
        // that is gone gives -1, so it falls back to "(all)".
        ui->cboOperator->setCurrentIndex(std::max(0, ui->cboOperator->findData(filter.Operator)));
        ui->cboKind->setCurrentIndex(std::max(0, ui->cboKind->findData(filter.Kind)));
        Reload();
    }
    QWidget::changeEvent(event);
}

void TfrmAuditTrail::FillChoices()
{
    ui->cboOperator->clear();
    // "(all)" carries an empty string as its data, which Filter passes on as no operator
    // restriction.
    ui->cboOperator->addItem(Tr("(all)"), QString());
    // The operators that ever changed something, also those removed since.
    for (const QString& name : FWorkstation.Store().AuditTrail().Operators())
        ui->cboOperator->addItem(name, name);
    ui->cboKind->clear();
    ui->cboKind->addItem(Tr("(all)"), QString());
    for (const char* kind : Kinds)
        ui->cboKind->addItem(Tr(kind), QString::fromLatin1(kind));
}

TAuditFilter TfrmAuditTrail::Filter() const
{
    TAuditFilter filter;
    filter.Operator = ui->cboOperator->currentData().toString();
    filter.Kind = ui->cboKind->currentData().toString();
    filter.Key = ui->txtKey->text().trimmed();
    // With the date box unchecked, From and To keep the filter's default values.
    if (ui->chkDate->isChecked()) {
        filter.From = ui->dtpFrom->date();
        filter.To = ui->dtpTo->date();
    }
    return filter;
}

void TfrmAuditTrail::Reload()
{
    ui->VSTAuditTrail->clear();
    QVector<TAuditEntry> rows;
    const TStoreResult read = FWorkstation.Store().AuditTrail().Read(Filter(), RowLimit, rows);
    // A failed read is only logged. The list then shows whatever rows came back, so the operator
    // sees no error message.
    if (!read)
        FWorkstation.DataLog()->Log(QStringLiteral("Error: ") + read.Reason());
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TAuditEntry& row : std::as_const(rows))
        items << new QTreeWidgetItem(QStringList{row.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), row.Operator,
                                                 KindText(row.Kind), row.Key, row.Field, row.Before, row.After});
    ui->VSTAuditTrail->addTopLevelItems(items);
    // RowLimit is passed to the read, so a list that reaches it may not hold every match and is
    // labeled as the newest changes.
    ui->lblCount->setText(items.size() >= RowLimit ? TrFormat("The newest %d changes", {QString::number(items.size())})
                                                   : TrFormat("%d changes", {QString::number(items.size())}));
}

void TfrmAuditTrail::cmdFilterResetClick()
{
    ui->cboOperator->setCurrentIndex(0);
    ui->cboKind->setCurrentIndex(0);
    ui->txtKey->clear();
    // Unchecking the date box disables the pickers through the toggled connections but keeps their
    // dates.
    ui->chkDate->setChecked(false);
    Reload();
}

void TfrmAuditTrail::cmdExportClick()
{
    RunExport(this, ui->cmdExport, Tr("Export"), [this] { return ExportTable(); });
}

TExportTable TfrmAuditTrail::ExportTable() const
{
    TExportTable table;
    for (int c = ColDate; c <= ColAfter; ++c)
        table.Header << ui->VSTAuditTrail->headerItem()->text(c);
    table.RowCount = ui->VSTAuditTrail->topLevelItemCount();
    // Rows are read from the tree when the export asks for them. The table depends on this view
    // and shows its filtered rows.
    table.Cells = [this](int r) {
        const QTreeWidgetItem* item = ui->VSTAuditTrail->topLevelItem(r);
        QStringList cells;
        for (int c = ColDate; c <= ColAfter; ++c)
            cells << item->text(c);
        return cells;
    };
    return table;
}

bool TfrmAuditTrail::ExportAuditTrail(const QString& fileName, QString& error) const
{
    // Writes the same table without going through RunExport and its button. A failure is reported
    // through error.
    return WriteExportFile(fileName, ExportTable(), error);
}
