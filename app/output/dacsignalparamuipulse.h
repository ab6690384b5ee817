#pragma once

#include "output/dacsignalparamui.h"

// Editor of the pulse: frequency, duty cycle in percent, pulse and pause levels.
class DacSignalParamUiPulse : public DacSignalParamUi
{
    Q_OBJECT

public:
    using DacSignalParamUi::DacSignalParamUi;

    QString showName() const override;
    QString typeName() const override;
    void createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout) override;
    QSharedPointer<Tavrix::DacSignal> createSignal() const override;

private:
    QDoubleSpinBox *m_freq = nullptr;
    QDoubleSpinBox *m_duty = nullptr;
    QDoubleSpinBox *m_ampPulse = nullptr;
    QDoubleSpinBox *m_ampPause = nullptr;
};
