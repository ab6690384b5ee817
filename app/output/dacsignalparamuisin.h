/*
 * Declares the sine's form editor, which keeps its boxes between createUi and createSignal.
 */
#pragma once

#include "output/dacsignalparamui.h"

// Editor of the sine: frequency, amplitude, offset and phase in degrees.
class DacSignalParamUiSin : public DacSignalParamUi
{
    Q_OBJECT

public:
    using DacSignalParamUi::DacSignalParamUi;

    QString showName() const override;
    QString typeName() const override;
    void createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout) override;
    QSharedPointer<Tavrix::DacSignal> createSignal() const override;

private:
    // These point to widgets that the dialog deletes along with the rows; they are null before the
    // first createUi.
    QDoubleSpinBox *m_freq = nullptr;
    QDoubleSpinBox *m_amplitude = nullptr;
    QDoubleSpinBox *m_offset = nullptr;
    QDoubleSpinBox *m_phase = nullptr;
};
