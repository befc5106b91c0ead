#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAlarmNodes;
}
class TWorkstation;

// The nodes at which a refused card raises an alarm: one check box per node of the node list;
// OK saves the marks for every workstation.
class TfrmAlarmNodes : public QDialog {
    Q_OBJECT
public:
    TfrmAlarmNodes(TWorkstation& workstation, QWidget* parent = nullptr);
    ~TfrmAlarmNodes() override;

    void accept() override;

private:
    std::unique_ptr<Ui::TfrmAlarmNodes> ui;
    TWorkstation& FWorkstation;
};
