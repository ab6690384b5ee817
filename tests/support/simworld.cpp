/*
 * Wraps the simulator's free functions for tests; none takes a handle, so SimWorld objects share
 * one world and one set of faults, and only the error text is kept per object.
 */
#include "support/simworld.h"

#include "support/testsettings.h"

#include <kestosim.h>

#include <QSettings>

namespace TavrixTest {

SimWorld::~SimWorld()
{
    KestoSim_ClearFaults();
}

bool SimWorld::load(const QByteArray &text, const QVariantMap &settings)
{
    clearSettings();
    KestoSim_ClearFaults();
    // On refusal the old settings and faults are already gone, and the new settings are not
    // written.
    if (KestoSim_LoadWorld(text.constData()) != 0) {
        m_error = QStringLiteral("The simulated world was refused: %1")
                      .arg(QString::fromUtf8(KestoSim_LastError()));
        return false;
    }
    QSettings set;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        set.setValue(it.key(), it.value());
    set.sync();
    m_error.clear();
    return true;
}

int SimWorld::addFault(const QString &desc)
{
    const int id = KestoSim_AddFault(desc.toUtf8().constData());
    // Zero counts as a valid id, and success leaves an earlier error text in place.
    if (id < 0)
        m_error = QStringLiteral("The fault \"%1\" was refused: %2")
                      .arg(desc, QString::fromUtf8(KestoSim_LastError()));
    return id;
}

int SimWorld::faultHits(int id)
{
    return KestoSim_FaultHits(id);
}

void SimWorld::clearFaults()
{
    KestoSim_ClearFaults();
}

} // namespace TavrixTest
