#pragma once

#include <QString>

namespace TavrixTest {

// A Python that can import h5py and numpy, or "" (Debian's python3-h5py
// belongs to the system's interpreter, which another python3 on the path may hide).
QString pythonWithH5py();

} // namespace TavrixTest
