/*
 * Declares the ramp's form editor, whose boxes are filled by createUi and read by createSignal.
 */
#pragma once

#include "output/dacsignalparamui.h"

// Editor of the ramp: frequency, initial and end level.
class DacSignalParamUiRamp : public DacSignalParamUi
{
    Q_OBJECT

public:
    using DacSignalParamUi::DacSignalParamUi;

    QString showName() const override;
    QString typeName() const override;
    void createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout) override;
    QSharedPointer<Tavrix::DacSignal> createSignal() const override;

private:
    // The boxes are null until createUi runs; the dialog deletes them with their rows.
    QDoubleSpinBox *m_freq = nullptr;
    QDoubleSpinBox *m_ampInit = nullptr;
    QDoubleSpinBox *m_ampEnd = nullptr;
};
