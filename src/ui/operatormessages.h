#pragma once
#include "link/linkinput.h"

class QWidget;

// Shows the controller link's complaints about input it cannot send as error boxes.
class TDialogOperatorMessages : public TOperatorMessages {
public:
    explicit TDialogOperatorMessages(QWidget* parent) : FParent(parent) {}
    void ShowError(const QString& text) override;

private:
    QWidget* FParent;
};
