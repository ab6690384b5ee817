#pragma once

#include "processing/blockgraphplugin.h"

namespace TavrixStudio {

// Shows the latest block of every channel over time (ms) in its chart. The curve
// is built in the block worker thread (prepareCurve); the rest runs in the main thread.
class BlockTimeGraphPlugin : public BlockGraphPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "BlockTimeGraphPlugin";

    explicit BlockTimeGraphPlugin(QObject *parent = nullptr);

    void retranslate() override;

protected:
    void prepareCurve(const QSharedPointer<DataBlock> &block) override;
    void procProtLoadSettings(QSettings &settings) override;
    void procProtSaveSettings(QSettings &settings) override;
};

} // namespace TavrixStudio
