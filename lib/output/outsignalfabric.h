#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QSettings;

namespace Tavrix {

class OutSignal;
class DacSignal;
class DigSignal;

// The one place that knows the signal type names: writes signals to the
// settings store, recreates them from it and describes them in one line.
//
// Threads: stateless; any thread (settings access itself belongs to the GUI thread).
// An empty group means the caller has already positioned the settings object.
class OutSignalFabric : public QObject
{
    Q_OBJECT

public:
    static OutSignalFabric *instance();

    // An empty pointer when the stored type is not an analog signal type.
    QSharedPointer<DacSignal> createDacSignal(QSettings &set, const QString &group) const;
    // Digital signals are not restored: always an empty pointer.
    QSharedPointer<DigSignal> createDigSignal(QSettings &set, const QString &group) const;
    void saveSignal(const QSharedPointer<OutSignal> &signal, QSettings &set, const QString &group) const;
    // An empty string for digital signals and unknown types.
    QString createSignalDescription(const QSharedPointer<OutSignal> &signal) const;

private:
    OutSignalFabric() = default;
};

} // namespace Tavrix
