/*
 * Turns the reports of the plugins' network browsers into table rows and passes the ticked
 * services to the resolver of their device type. A report arrives in onStateChanged, which updates
 * the row first and the resolver after it. m_records holds what is visible now, while
 * m_enabledNames holds the ticked instance names and outlasts the rows, so a service that comes
 * back is ticked again. m_browseEnabled is the user's stored wish, m_browsing whether the browsers
 * have been started.
 */
#include "devices/networkbrowsermodel.h"

#include "device/devicesresolver.h"
#include "device/devicesresolveripaddr.h"
#include "device/devicesvcrecord.h"
#include "device/settingsvalue.h"
#include "device/tavrixdevplugin.h"
#include "devices/devicetree.h"
#include "shell/framework/runcontext.h"

#include <QSettings>

#include <algorithm>

namespace TavrixStudio {

namespace {

// These names are the layout of the settings store; changing one makes entries saved under the old
// name unreadable.
const QString groupName = QStringLiteral("NetworkBrowserModel");
const QString enabledKey = QStringLiteral("Enabled");
const QString arrayName = QStringLiteral("EnabledDevs");
const QString nameKey = QStringLiteral("InstanceName");

// Far more services than a bench network holds; a damaged store must not
// make start-up wait for thousands of names.
constexpr int MaxStoredNames = 256;

bool isUnsafeChar(QChar c)
{
    const ushort u = c.unicode();
    const QChar::Category cat = c.category();
    if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
        return true;
    // Direction marks, embeddings, overrides and isolates can make a name
    // display as a different one.
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

} // namespace

NetworkBrowserModel::NetworkBrowserModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Without a device tree the model has no browsers and stays empty.
    if (DeviceTree *tree = RunContext::instance()->deviceTree())
        setPlugins(tree->devPlugins());
}

NetworkBrowserModel::NetworkBrowserModel(const QList<TavrixDevPlugin *> &plugins, QObject *parent)
    : QAbstractTableModel(parent)
{
    setPlugins(plugins);
}

NetworkBrowserModel::~NetworkBrowserModel()
{
    // The browsers outlive the model; they must not keep browsing for nobody.
    if (m_browsing)
        browseStop();
}

void NetworkBrowserModel::setPlugins(const QList<TavrixDevPlugin *> &plugins)
{
    for (TavrixDevPlugin *plugin : plugins) {
        // A plugin takes part only if its resolver works by IP address and has a network browser;
        // others are skipped.
        auto *resolver = dynamic_cast<Tavrix::DevicesResolverIpAddr *>(plugin->resolver());
        if (!resolver)
            continue;
        Tavrix::DeviceNetworkBrowser *browser = resolver->netBrowser();
        if (!browser)
            continue;
        connect(browser, &Tavrix::DeviceNetworkBrowser::stateChanged, this,
                &NetworkBrowserModel::onStateChanged);
        connect(browser, &Tavrix::DeviceNetworkBrowser::error, this,
                [this](Tavrix::Error err, QString) { emit error(err); });
        m_browsers.append(browser);
        const QStringList names = resolver->ipSupportedDevs();
        // Lets resolverFor find the resolver from the device name a service announces; an unknown
        // name gives null there.
        for (const QString &name : names)
            m_resolvers.insert(name, resolver);
    }
}

Tavrix::DevicesResolverIpAddr *
NetworkBrowserModel::resolverFor(const QSharedPointer<Tavrix::DeviceSvcRecord> &rec) const
{
    return rec ? m_resolvers.value(rec->deviceName()) : nullptr;
}

int NetworkBrowserModel::findRow(const QSharedPointer<Tavrix::DeviceSvcRecord> &rec) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        // Compares by isEqual and not by pointer, so a report that carries another record object
        // for the same service still finds its row.
        if (rec->isEqual(m_records.at(i).rec.data()))
            return i;
    }
    return -1;
}

void NetworkBrowserModel::onStateChanged(QSharedPointer<Tavrix::DeviceSvcRecord> svcRec,
                                         Tavrix::DeviceNetworkBrowser::Event event)
{
    // Reports still queued from before discovery was switched off would bring
    // the rows back.
    if (!svcRec || !m_browsing)
        return;
    Tavrix::DevicesResolverIpAddr *resolver = resolverFor(svcRec);

    if (event == Tavrix::DeviceNetworkBrowser::EventAdded) {
        // The tick comes from the remembered names, so a service enabled earlier is handed to its
        // resolver as soon as it shows up.
        const bool enabled = m_enabledNames.contains(svcRec->instanceName());
        const int row = m_records.size();
        beginInsertRows(QModelIndex(), row, row);
        m_records.append(svcRecState{svcRec, enabled});
        endInsertRows();
        if (enabled && resolver)
            resolver->addSvcRec(svcRec);
        return;
    }

    const int row = findRow(svcRec);
    if (row < 0)
        return;
    if (event == Tavrix::DeviceNetworkBrowser::EventRemoved) {
        // The row goes even without a resolver: it would name a service that is gone.
        beginRemoveRows(QModelIndex(), row, row);
        // Only the row goes. The name stays in m_enabledNames, which is what notPresentDevs relies
        // on to report it as missing.
        m_records.removeAt(row);
        endRemoveRows();
        if (resolver)
            resolver->remSvcRec(svcRec);
    } else if (event == Tavrix::DeviceNetworkBrowser::EventChanged) {
        m_records[row].rec = svcRec;
        // All four columns are taken from the record, so the whole row is announced as changed.
        emit dataChanged(index(row, 0), index(row, 3));
        if (resolver)
            resolver->updateSvcRec(svcRec);
    }
}

void NetworkBrowserModel::browseStart()
{
    if (!m_browseEnabled)
        return;
    for (const QPointer<Tavrix::DeviceNetworkBrowser> &browser : qAsConst(m_browsers)) {
        if (browser)
            browser->start();
    }
    m_browsing = true;
}

void NetworkBrowserModel::browseStop()
{
    // Two passes, so that every browser has been asked to stop before the first wait and their
    // closing times can overlap instead of adding up.
    for (const QPointer<Tavrix::DeviceNetworkBrowser> &browser : qAsConst(m_browsers)) {
        if (browser)
            browser->stopRequest();
    }
    for (const QPointer<Tavrix::DeviceNetworkBrowser> &browser : qAsConst(m_browsers)) {
        if (browser)
            browser->stopWiat();
    }
    m_browsing = false;
}

void NetworkBrowserModel::browseClearResult()
{
    if (m_records.isEmpty())
        return;
    // The last row is given inclusively: three records are rows 0 to 2. An empty list would give
    // -1, hence the early return above.
    beginRemoveRows(QModelIndex(), 0, m_records.size() - 1);
    // The copy keeps the records alive for the resolver calls below, which run once the views
    // already know the rows are gone. The remembered names are left alone, so ticks return when
    // discovery is switched on again.
    const QList<svcRecState> removed = m_records;
    m_records.clear();
    endRemoveRows();
    for (const svcRecState &state : removed) {
        if (!state.enabled)
            continue;
        if (Tavrix::DevicesResolverIpAddr *resolver = resolverFor(state.rec))
            resolver->remSvcRec(state.rec);
    }
}

void NetworkBrowserModel::browseEnable(bool en)
{
    // Set first, because browseStart does nothing while this is false.
    m_browseEnabled = en;
    if (!en) {
        // Stopping comes before clearing: with m_browsing false, late reports are dropped and
        // cannot refill the emptied table.
        if (m_browsing)
            browseStop();
        browseClearResult();
    } else if (!m_browsing) {
        browseStart();
    }
}

void NetworkBrowserModel::loadSettings(QSettings &set)
{
    if (m_browsing)
        browseStop();
    browseClearResult();

    set.beginGroup(groupName);
    const bool enabled = Tavrix::SettingsValue::boolOr(set.value(enabledKey), true);
    m_enabledNames.clear();
    const int size = set.beginReadArray(arrayName);
    // Only the elements really stored, whatever "size" claims.
    QList<int> indices;
    const QStringList groups = set.childGroups();
    for (const QString &group : groups) {
        bool ok = false;
        // Array elements are stored in groups numbered from 1, while setArrayIndex counts from 0.
        // With a size of 5 and groups "1", "10" and "2", indices 0 and 1 are kept and "10" is left
        // out.
        const int i = group.toInt(&ok);
        if (ok && i >= 1 && i <= size)
            indices.append(i - 1);
    }
    // childGroups promises no numeric order, so sorting restores the order in which the names were
    // saved.
    std::sort(indices.begin(), indices.end());
    for (int i : qAsConst(indices)) {
        if (m_enabledNames.size() >= MaxStoredNames)
            break;
        set.setArrayIndex(i);
        const QVariant name = set.value(nameKey);
        // An entry that does not read as a plain string, such as a list, is skipped, and so is an
        // empty name; neither counts towards the limit.
        if (name.userType() == QMetaType::QString && !name.toString().isEmpty())
            m_enabledNames.append(name.toString());
    }
    set.endArray();
    set.endGroup();

    // Comes last, since services found from now on are ticked according to the names just loaded.
    browseEnable(enabled);
}

void NetworkBrowserModel::saveSettings(QSettings &set) const
{
    set.beginGroup(groupName);
    set.setValue(enabledKey, m_browseEnabled);
    // Writing an array does not delete older elements: saving two names over five would leave
    // elements 3 to 5 in the store.
    set.remove(arrayName);
    set.beginWriteArray(arrayName, m_enabledNames.size());
    for (int i = 0; i < m_enabledNames.size(); ++i) {
        set.setArrayIndex(i);
        set.setValue(nameKey, m_enabledNames.at(i));
    }
    set.endArray();
    set.endGroup();
}

QStringList NetworkBrowserModel::notPresentDevs() const
{
    // Starts from all remembered names and strikes out the visible ones: with A and B remembered
    // and A and C in the table, B is left. While discovery is off the table is empty, so every
    // remembered name counts as missing.
    QStringList names = m_enabledNames;
    for (const svcRecState &state : m_records)
        names.removeAll(state.rec->instanceName());
    return names;
}

bool NetworkBrowserModel::allEnabledDevsPresent() const
{
    return notPresentDevs().isEmpty();
}

void NetworkBrowserModel::removeNotPresentDevs()
{
    const QStringList missing = notPresentDevs();
    for (const QString &name : missing)
        m_enabledNames.removeAll(name);
}

int NetworkBrowserModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gives 0, as Qt expects of a table model.
    return parent.isValid() ? 0 : m_records.size();
}

int NetworkBrowserModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QString NetworkBrowserModel::displayText(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        // Replaces character by character and for display only; matching and storing use the name
        // as it was announced.
        if (isUnsafeChar(c))
            c = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

QVariant NetworkBrowserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const svcRecState &state = m_records.at(index.row());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return state.enabled ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return displayText(state.rec->instanceName());
    case 1:
        return displayText(state.rec->deviceName());
    case 2:
        return displayText(state.rec->deviceSerial());
    case 3: {
        const QHostAddress addr = state.rec->hostAddress();
        return addr.isNull() ? QString() : addr.toString();
    }
    default:
        return QVariant();
    }
}

bool NetworkBrowserModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || index.row() >= m_records.size())
        return false;
    // Other roles are accepted without changing anything.
    if (role != Qt::CheckStateRole)
        return true;
    const bool enable = value.toInt() == Qt::Checked;
    svcRecState &state = m_records[index.row()];
    // Leaving here when nothing changes keeps the resolver from getting the record twice and the
    // name from being listed twice.
    if (state.enabled == enable)
        return true;
    state.enabled = enable;
    // Held separately because a slot on dataChanged may alter m_records and leave the state
    // reference dangling.
    const QSharedPointer<Tavrix::DeviceSvcRecord> rec = state.rec;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (Tavrix::DevicesResolverIpAddr *resolver = resolverFor(rec)) {
        if (enable) {
            resolver->addSvcRec(rec);
            m_enabledNames.append(rec->instanceName());
        } else {
            resolver->remSvcRec(rec);
            m_enabledNames.removeAll(rec->instanceName());
        }
    }
    return true;
}

QVariant NetworkBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Instance name");
    case 1:
        return tr("Device name");
    case 2:
        return tr("Device serial");
    case 3:
        return tr("IP address");
    default:
        return QVariant();
    }
}

Qt::ItemFlags NetworkBrowserModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only this column carries a check box, matching setData, which refuses the others.
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

} // namespace TavrixStudio
