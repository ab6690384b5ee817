#include "acquisition/datablock.h"

namespace TavrixStudio {

void registerDataBlockTypes()
{
    static const bool done = [] {
        // Both spellings of the signals' argument, for connections made by name
        // or queued without the argument types.
        qRegisterMetaType<DataBlockList>("QList<QSharedPointer<TavrixStudio::DataBlock> >");
        qRegisterMetaType<DataBlockList>("QList<QSharedPointer<DataBlock> >");
        qRegisterMetaType<DataBlockList>();
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace TavrixStudio
