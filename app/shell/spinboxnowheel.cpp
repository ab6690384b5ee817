/*
 * Ignores wheel events: the value stays, the parent widget gets them.
 */
#include "spinboxnowheel.h"

#include <QWheelEvent>

void SpinBoxNoWheel::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
