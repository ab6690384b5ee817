#pragma once

#include "core/error.h"
#include "device/devicenetworkbrowser.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>

class QSettings;
class TavrixDevPlugin;

namespace Tavrix {
class DeviceSvcRecord;
class DevicesResolverIpAddr;
} // namespace Tavrix

namespace TavrixStudio {

// The services the device families' network browsers see, one row each
// (instance name with the user's tick, device name, serial, address). A
// ticked service is handed to its family's resolver, which then offers the
// module as a device. Remembers the ticked instance names and whether
// discovery is on ("NetworkBrowserModel" in the environment's group).
// Threads: GUI thread; the browsers' reports arrive through queued signals.
class NetworkBrowserModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Serves the families of the run context's device tree.
    explicit NetworkBrowserModel(QObject *parent = nullptr);
    NetworkBrowserModel(const QList<TavrixDevPlugin *> &plugins, QObject *parent);
    ~NetworkBrowserModel() override;

    void browseStart();
    // Stops every browser and waits for it.
    void browseStop();
    // Drops every row and withdraws the ticked services from their resolvers.
    void browseClearResult();
    void browseEnable(bool en);
    bool browseEnabled() const { return m_browseEnabled; }
    bool browsing() const { return m_browsing; }

    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

    // Remembered instance names not seen (yet).
    QStringList notPresentDevs() const;
    bool allEnabledDevsPresent() const;
    void removeNotPresentDevs();
    QStringList enabledNames() const { return m_enabledNames; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Text as shown in the table: control, line-break and direction-override
    // characters of names announced on the network become U+FFFD.
    static QString displayText(const QString &text);

signals:
    void error(Tavrix::Error err);

private slots:
    void onStateChanged(QSharedPointer<Tavrix::DeviceSvcRecord> svcRec,
                        Tavrix::DeviceNetworkBrowser::Event event);

private:
    struct svcRecState
    {
        QSharedPointer<Tavrix::DeviceSvcRecord> rec;
        bool enabled;
    };

    void setPlugins(const QList<TavrixDevPlugin *> &plugins);
    Tavrix::DevicesResolverIpAddr *resolverFor(const QSharedPointer<Tavrix::DeviceSvcRecord> &rec) const;
    int findRow(const QSharedPointer<Tavrix::DeviceSvcRecord> &rec) const;

    QList<svcRecState> m_records;
    QList<QPointer<Tavrix::DeviceNetworkBrowser>> m_browsers;
    QStringList m_enabledNames;
    bool m_browseEnabled = false;
    bool m_browsing = false;
    QHash<QString, Tavrix::DevicesResolverIpAddr *> m_resolvers;
};

} // namespace TavrixStudio
