#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QVector>

#include "shell/framework/datablockprocessplugin.h"

namespace TavrixStudio {

// Windowed amplitude spectrum, peak and the dynamic figures (SNR, THD, SINAD,
// SFDR, ENOB) of every block. blockProcess runs in the block worker thread, the
// rest in the main thread.
class SpectrumPlugin : public DataBlockProcessPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "SpectrumPlugin";

    static constexpr int WindowCode = 7;
    static constexpr int Harmonics = 6;

    explicit SpectrumPlugin(QObject *parent = nullptr);

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;

protected:
    void procProtSetEnabled(bool enabled) override;

private:
    const int m_windowCode = WindowCode;
    QVector<int> m_paramIds;
};

} // namespace TavrixStudio

Q_DECLARE_METATYPE(QSharedPointer<QVector<double>>)
