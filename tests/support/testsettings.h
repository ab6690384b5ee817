#pragma once

#include <QString>

// Test isolation. Linking the helper gives every test executable a private
// configuration home (XDG_CONFIG_HOME, HOME and the simulated modules' state
// folder KESTO_SIM_STATE_DIR point into a temporary folder made before main()
// and removed at exit), so no test reads or writes the user's real settings.
namespace TavrixTest {

// The temporary home of this test run.
QString homeDir();

// Sets the application identity the code under test expects for its
// default-constructed QSettings; call after the application object exists.
void setAppIdentity();

// Removes every stored setting of the application identity.
void clearSettings();

} // namespace TavrixTest
