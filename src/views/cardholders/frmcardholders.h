#pragma once
#include "cardholderviews.h"

#include "common/exporttable.h"
#include "common/publictypes.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TfrmCardHolders;
}
class QMenu;
class TViewHost;
class TWorkstation;
class TZEPServer;

// The rows of the card holders list: one record per card holder, in display order.
class TCardHolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColCardNumber, ColName, ColDepartment, ColAccessGroup, ColCustom1, ColCustom2, ColumnCount };

    TCardHolderListModel(const QVector<TDepartment>* departments, const TZEPServer* server, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Texts compare with the user's locale ignoring case; Department and Accessgroup keep the order.
    void sort(int column, Qt::SortOrder order) override;

    void SetRows(std::vector<TCardHolder> rows);
    void RemoveRow(int row);
    const TCardHolder& Row(int row) const { return FRows[size_t(row)]; }
    void SetCustomCaptions(const QString& custom1, const QString& custom2);

private:
    std::vector<TCardHolder> FRows;
    const QVector<TDepartment>* FDepartments;
    const TZEPServer* FServer;
    QString FCaptions[2];
};

// The card holders of the database: filter, export, delete, and the way to the editor and the
// card identification view.
class TfrmCardHolders : public QWidget {
    Q_OBJECT
public:
    TfrmCardHolders(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmCardHolders() override;

    // Reloads the rows with the current filter.
    void LoadCardHolders();
    // The list's statement of the last load.
    QString LastStatement() const { return FLastStatement; }
    TCardHolderListModel* Model() const { return FModel; }
    // The rows in their current order as the export writes them; the file name's suffix
    // chooses the format. False (with the reason) when the file cannot be written.
    TExportTable ExportTable() const;
    bool ExportCardHolders(const QString& fileName, QString& error) const;

    // A header click: the sort column reverses its direction, another column keeps it.
    void SortByColumn(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdFilterApplyClick();
    void cmdFilterResetClick();
    void cmdExportClick();
    void mnuDeleteClick();
    void mnuPropertiesClick();
    void cmdCardHoldersNewClick();
    void cmdIdentifyClick();
    int SelectedRow() const;

    std::unique_ptr<Ui::TfrmCardHolders> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QVector<TDepartment> FDepartments;
    TCardHolderListModel* FModel;
    QMenu* FPopup;
    QString FLastStatement;
    int FSortColumn = TCardHolderListModel::ColName;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
