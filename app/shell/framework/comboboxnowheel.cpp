/*
 * Passes wheel events on to the parent by ignoring them.
 */
#include "shell/framework/comboboxnowheel.h"

#include <QWheelEvent>

void ComboBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
