#pragma once
#include "store/mapstore.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QVector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TWorkstation;

// The modal dialog that keeps the list of maps: adds and deletes maps, renames them and chooses
// their pictures, which the map store copies into maps/ beside the program together with the row.
class TfrmMapManage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMapManage(TWorkstation& workstation, QWidget* parent = nullptr);
    ~TfrmMapManage() override;

    void LoadMaps();
    const QVector<TRoadMap>& Maps() const { return FMaps; }
    void SelectRow(int row);
    // The chosen picture as the dialog shows it (null when none).
    const QImage& Picture() const { return FImage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChanged();
    void ChoosePicture();
    void cmdSaveMapClick();
    void mnuAddClick();
    void mnuDeleteClick();
    int SelectedRow() const;
    // Shows the picture file's contents (empty contents show none).
    void ShowPicture(const QByteArray& contents);

    TWorkstation& FWorkstation;
    QVector<TRoadMap> FMaps; // one per row, in row order
    QTreeWidget* VSTMaps;
    QMenu* PopupMenu;
    QAction* mnuDelete;
    QAction* mnuAdd;
    QWidget* pnlMap;
    QLineEdit* txtMapName;
    QLabel* Label2;
    QLabel* imgMap;
    QLineEdit* txtMapImageFileName;
    QPushButton* cmdSaveMap;
    QPushButton* cmdClose;
    QByteArray FContents; // the picture file as shown: written as it stands when saved
    QImage FImage;
};
