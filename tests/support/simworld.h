#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace TavrixTest {

// The simulated modules a test runs on, set up in one place: the world (its
// modules, their inputs and faults, in the simulator's world-file format), the
// settings the code under test should find, and the faults a case adds. The
// test's home, settings and simulator state are private to the test program
// already (testsettings.h); a SimWorld starts every world from empty settings
// and removes its faults again, so no case sees what an earlier one left.
//
//     QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
//     QVERIFY(m_world.addFault("Kesto_Recv after=20") >= 0);
//
// Main thread only.
class SimWorld
{
public:
    SimWorld() = default;
    // Removes the faults that are left.
    ~SimWorld();
    SimWorld(const SimWorld &) = delete;
    SimWorld &operator=(const SimWorld &) = delete;

    // Clears the stored settings, then replaces the simulated world by the one
    // described in text (empty: a world without modules) and writes the given
    // settings ("group/key" to value). False, with error() naming the line,
    // when the simulator refuses the text.
    bool load(const QByteArray &text, const QVariantMap &settings = {});
    QString error() const { return m_error; }

    // Adds a fault ("<call> [code=<n>] [after=<calls>] [times=<n>] [serial=<s>]");
    // its id, or a negative code with error() set.
    int addFault(const QString &desc);
    // How often the fault has struck so far.
    static int faultHits(int id);
    // Removes every fault; the next case starts from the world as loaded.
    void clearFaults();

private:
    QString m_error;
};

} // namespace TavrixTest
