/*
 * Finds a usable interpreter by running the import itself in each candidate, the fixed system path
 * before the one found on PATH.
 */
#include "support/h5python.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace TavrixTest {

QString pythonWithH5py()
{
    const QStringList candidates = {QStringLiteral("/usr/bin/python3"),
                                    QStandardPaths::findExecutable(QStringLiteral("python3"))};
    for (const QString &py : candidates) {
        if (py.isEmpty() || !QFileInfo(py).isExecutable())
            continue;
        QProcess p;
        p.start(py, {QStringLiteral("-c"), QStringLiteral("import h5py, numpy")});
        // A failed start or 60 s without an end moves on to the next candidate.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return py;
    }
    return QString();
}

} // namespace TavrixTest
