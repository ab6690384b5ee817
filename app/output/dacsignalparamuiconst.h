#pragma once

#include "output/dacsignalparamui.h"

// Editor of the constant signal: one value within the channel's range.
class DacSignalParamUiConst : public DacSignalParamUi
{
    Q_OBJECT

public:
    using DacSignalParamUi::DacSignalParamUi;

    QString showName() const override;
    QString typeName() const override;
    void createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout) override;
    QSharedPointer<Tavrix::DacSignal> createSignal() const override;

private:
    QDoubleSpinBox *m_value = nullptr;
};
