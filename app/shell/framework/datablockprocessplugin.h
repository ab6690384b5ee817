#pragma once

#include "shell/framework/processplugin.h"

#include <QSharedPointer>

namespace TavrixStudio {

struct DataBlock;

// A plugin that works on the processing blocks of a run. The block receiver
// calls the block hooks only of active plugins, in plugin-list order:
// blockProcess in its worker thread (read only the block and configuration
// fixed by procStartPrepare, never widgets), then blockShowResult and
// blockDropResult in the GUI thread.
class DataBlockProcessPlugin : public ProcessPlugin
{
    Q_OBJECT
public:
    using ProcessPlugin::ProcessPlugin;

    virtual void blockProcess(QSharedPointer<DataBlock> block) = 0;
    virtual void blockShowResult(QSharedPointer<DataBlock> block) = 0;
    virtual void blockDropResult(QSharedPointer<DataBlock>) {}
};

} // namespace TavrixStudio
