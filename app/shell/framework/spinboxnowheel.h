#pragma once

#include <QSpinBox>

// Spin box that leaves wheel events to the surrounding scroll area, so
// scrolling a long form never changes a value by accident. GUI thread only.
class SpinBoxNoWheel : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
