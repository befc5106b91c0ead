#pragma once
#include "link/linkinput.h"

class QWidget;

// Shows what the controller link cannot send (a node number that is not hexadecimal, say) to the
// operator as an error box over a view.
class TDialogMessages : public TOperatorMessages {
public:
    explicit TDialogMessages(QWidget* parent)
        : FParent(parent)
    {
    }
    void ShowError(const QString& text) override;

private:
    QWidget* FParent;
};
