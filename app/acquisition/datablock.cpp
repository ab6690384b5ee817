#include "acquisition/datablock.h"

namespace TavrixStudio {

void registerDataBlockTypes()
{
    static const bool done = [] {
        qRegisterMetaType<DataBlockList>("QList<QSharedPointer<DataBlock> >");
        qRegisterMetaType<DataBlockList>();
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace TavrixStudio
