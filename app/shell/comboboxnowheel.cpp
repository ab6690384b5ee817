/*
 * Ignores wheel events, so scrolling passes to the parent widget instead of changing the choice.
 */
#include "comboboxnowheel.h"

#include <QWheelEvent>

void ComboBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
