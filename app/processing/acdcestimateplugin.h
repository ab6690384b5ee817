#pragma once

#include "shell/framework/datablockprocessplugin.h"

namespace TavrixStudio {

// Estimates the DC and AC level of every block and shows them in the parameter
// panel. blockProcess runs in the block worker thread, the rest in the main thread.
class ACDCEstimatePlugin : public DataBlockProcessPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "ACDCEstimatePlugin";

    explicit ACDCEstimatePlugin(QObject *parent = nullptr);

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;

private:
    int m_dcId = -1;
    int m_acId = -1;
};

} // namespace TavrixStudio
