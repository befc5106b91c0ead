/*
 * Routes the link's messages to the shared error box, shown over the view given at construction.
 */
#include "dialogmessages.h"

#include "dialogservice.h"

void TDialogMessages::ShowError(const QString& text)
{
    ::ShowError(FParent, text);
}
