/*
 * Forwards each complaint to the shared error box, parented to the widget given at construction.
 */
#include "operatormessages.h"

#include "dialogservice.h"

void TDialogOperatorMessages::ShowError(const QString& text)
{
    ::ShowError(FParent, text);
}
