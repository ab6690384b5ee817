/*
 * Passes wheel events on to the parent by ignoring them.
 */
#include "shell/framework/spinboxnowheel.h"

#include <QWheelEvent>

void SpinBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
