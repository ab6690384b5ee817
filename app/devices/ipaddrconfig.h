#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QVector>

class QSettings;
class TavrixDevPlugin;

namespace Tavrix {
class DevicesResolverIpAddr;
}

namespace TavrixStudio {

// The user's list of IPv4 addresses of network modules, each with the device
// type expected there and an on/off switch, as a two-column table (type with
// the switch as check box, address). Every enabled address is handed to the
// resolver of its device type, so the next device-list refresh finds it.
// Stored in "IpAddrConfig" (array "AddrList") of the environment's group.
// Threads: GUI thread only.
class IpAddrConfig : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Serves the families of the run context's device tree.
    explicit IpAddrConfig(QObject *parent = nullptr);
    IpAddrConfig(const QList<TavrixDevPlugin *> &plugins, QObject *parent);

    // Device type names that can be reached by address, sorted.
    QStringList supportedDevs() const;

    // Four dotted decimal octets (0 to 255, one to three digits each, leading
    // zeros allowed and read as decimal); a null address for anything else.
    static QHostAddress addressFromText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column 0's check box switches the record; always false, the row is
    // refreshed through dataChanged.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // Ignored for a type no resolver serves or an address that is not IPv4.
    void addRecord(QString devname, QHostAddress ip_addr, bool enabled = true);
    void remRecord(int idx);
    void enableRecord(int idx, bool enable);
    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

private:
    struct Record
    {
        bool enabled;
        QString devName;
        QHostAddress addr;
    };

    void setPlugins(const QList<TavrixDevPlugin *> &plugins);

    QHash<QString, Tavrix::DevicesResolverIpAddr *> m_resolvers;
    QVector<Record> m_records;
};

} // namespace TavrixStudio
