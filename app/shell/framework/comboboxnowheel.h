#pragma once

#include <QComboBox>

// Combo box that leaves wheel events to the surrounding scroll area, so
// scrolling a long form never changes a value by accident. GUI thread only.
class ComboBoxNoWheel : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
