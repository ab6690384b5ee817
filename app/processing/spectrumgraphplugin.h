#pragma once

#include "processing/blockgraphplugin.h"

namespace TavrixStudio {

// Shows the latest amplitude spectrum of every channel in dB of the channel's
// range. Depends on the spectrum plugin; its chart is hidden while inactive.
// prepareCurve runs in the block worker thread, the rest in the main thread.
class SpectrumGraphPlugin : public BlockGraphPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "SpectrumGraphPlugin";

    explicit SpectrumGraphPlugin(QObject *parent = nullptr);

    QStringList procPluginDependencyNames() const override;
    void retranslate() override;

protected:
    void prepareCurve(const QSharedPointer<DataBlock> &block) override;
    void procProtSetEnabled(bool enabled) override;
    void procProtLoadSettings(QSettings &settings) override;
    void procProtSaveSettings(QSettings &settings) override;
};

} // namespace TavrixStudio
