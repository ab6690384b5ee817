#include "support/testsettings.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Runs before main(): QSettings and QStandardPaths read these variables lazily,
// so they must be in place before any Qt object looks at them.
struct IsolatedHome
{
    std::string dir;

    IsolatedHome()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrixtest-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        std::filesystem::create_directories(dir + "/config");
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        // The simulated modules' state shared with the update tool stand-in stays private too.
        setenv("KESTO_SIM_STATE_DIR", (dir + "/kestosim").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }

    ~IsolatedHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

IsolatedHome s_home;

} // namespace

// Named by the support library's link options, so that every test pulls this
// file (and with it the isolated home) out of the static library.
extern "C" const int tavrixTestIsolation = 1;

namespace TavrixTest {

QString homeDir()
{
    return QString::fromStdString(s_home.dir);
}

void setAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Sonivar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.2"));
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace TavrixTest

namespace {
void identityOnStartup()
{
    TavrixTest::setAppIdentity();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(identityOnStartup)
