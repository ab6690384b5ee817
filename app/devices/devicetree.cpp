/*
 * Shows the found devices as a tree with tick boxes and keeps their ticks and configurations in
 * the settings. A refresh saves and closes the present devices, asks each plugin's resolver for
 * new ones and adds them depth first, opening each and loading its stored configuration. m_items
 * ties tree items to devices and m_devices holds the same devices in the order found, so the two
 * are filled and cleared together. The tick decides which devices selectedList() returns, while
 * the highlighted row decides which device the actions work on. Between procStart() and procStop()
 * the list cannot be refreshed.
 */
#include "devices/devicetree.h"

#include "device/device.h"
#include "device/devicesresolver.h"
#include "device/settingsvalue.h"
#include "devices/ipaddrconfig.h"
#include "kesto/kestodevplugin.h"
#include "shell/framework/runcontext.h"
#include "shell/framework/waitdialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QSettings>
#include <QTreeWidget>

namespace TavrixStudio {

namespace {

// Ticks are stored as Devices/<device key>/selected; changing either string orphans the ticks
// already saved.
const QString devicesGroup = QStringLiteral("Devices");
const QString selectedKey = QStringLiteral("selected");

// An interface without a case gets a null icon, so its row simply shows none.
QIcon ifaceIcon(int iface)
{
    switch (iface) {
    case Tavrix::DeviceInterfaceEthernet:
        return QIcon(QStringLiteral(":/icons/ipaddr.png"));
    case Tavrix::DeviceInterfaceUsb:
        return QIcon(QStringLiteral(":/icons/usb.png"));
    case Tavrix::DeviceInterfacePci:
        return QIcon(QStringLiteral(":/icons/pci.png"));
    default:
        return QIcon();
    }
}

} // namespace

DeviceTree::DeviceTree(QTreeWidget *tree, QWidget *parent)
    : ProcessPlugin(QLatin1String(PluginName), false, parent), m_tree(tree), m_parentWidget(parent)
{
    m_plugins.append(new KestoDevPlugin(this));
    setup();
}

// Takes ownership: the plugins become children of this object and are deleted with it, so the
// caller must not delete them.
DeviceTree::DeviceTree(QTreeWidget *tree, const QList<TavrixDevPlugin *> &plugins, QWidget *parent)
    : ProcessPlugin(QLatin1String(PluginName), false, parent), m_tree(tree), m_parentWidget(parent)
{
    for (TavrixDevPlugin *plugin : plugins) {
        plugin->setParent(this);
        m_plugins.append(plugin);
    }
    setup();
}

// Actions given to the tree by addAction() form its context menu through this policy. itemChanged
// is left out here because refreshDeviceList() connects it once the first list is built.
void DeviceTree::setup()
{
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The interface and address close a description; cutting in the middle keeps them in view.
    m_tree->setTextElideMode(Qt::ElideMiddle);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &DeviceTree::execDefaultAction);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceTree::onCurrentChanged);
}

bool DeviceTree::sameModule(const Tavrix::Device *a, const Tavrix::Device *b)
{
    return a->serial() == b->serial() && a->name() == b->name();
}

void DeviceTree::saveDevicesState(QSettings &set)
{
    set.beginGroup(devicesGroup);
    for (const QSharedPointer<Tavrix::Device> &dev : qAsConst(m_devices)) {
        // A device that did not open holds no configuration of its own (and
        // maybe not even its real key): writing it would overwrite what the
        // module stored when it last worked.
        if (!dev->isOpened())
            continue;
        const QString key = dev->devKey();
        set.setValue(key + QLatin1Char('/') + selectedKey, selected(dev));
        dev->saveConfig(set, key);
        // The copy under the plain name is the starting configuration for a module that has no
        // group of its own yet. With two open modules of one name, the one later in m_devices is
        // written last.
        dev->saveConfig(set, dev->name());
    }
    set.endGroup();
}

bool DeviceTree::refreshDeviceList()
{
    // A refresh closes every listed device, which would cut off a run that is using them.
    if (m_runActive)
        return false;
    // The wait below processes events; a second refresh must not start inside.
    if (m_refreshing)
        return false;
    // Reset only at the end of the method, so a return added in between must clear it, or each
    // later refresh is refused.
    m_refreshing = true;

    QSettings set;
    WaitDialog wait(m_parentWidget);
    wait.setModal(true);
    wait.setText(tr("Refresh list of devices..."));
    wait.show();
    // Gives the dialog a chance to be drawn before the blocking work. processEvents() does not
    // wait when nothing is pending, so this is no fixed delay.
    for (int i = 0; i < 250; ++i)
        QCoreApplication::processEvents();
    // Addresses just added are still being looked up; what answers belongs in this list.
    if (IpAddrConfig *addresses = RunContext::instance()->ipAddrConfig())
        addresses->waitForLookups(IpAddrConfig::RefreshWaitMs);

    // Must come before the closing and clearing below: closed devices are skipped when saving, and
    // the ticks are read from the tree items.
    saveDevicesState(set);
    for (const QSharedPointer<Tavrix::Device> &dev : qAsConst(m_devices)) {
        dev->close();
        // If a resolver hands out the same object again, addDevNode() connects it anew; the old
        // connection would make each change arrive twice.
        disconnect(dev.data(), &Tavrix::Device::lostChanged, this, nullptr);
    }
    m_devices.clear();
    // Emptied before the tree deletes its items, so no lookup can meet a key that points to a
    // deleted item.
    m_items.clear();
    m_tree->clear();

    for (TavrixDevPlugin *plugin : qAsConst(m_plugins)) {
        Tavrix::DevicesResolver *resolver = plugin->resolver();
        if (!resolver)
            continue;
        const QList<QSharedPointer<Tavrix::Device>> found = resolver->getDevList();
        for (const QSharedPointer<Tavrix::Device> &dev : found) {
            if (dev)
                addDevNode(dev, nullptr);
        }
    }

    m_tree->expandAll();
    // Unique, because this line runs on every refresh and a second connection would run the slot
    // twice for each change.
    connect(m_tree, &QTreeWidget::itemChanged, this, &DeviceTree::onItemChanged, Qt::UniqueConnection);
    wait.close();
    refreshDeviceActions();
    m_refreshing = false;
    return true;
}

void DeviceTree::addDevNode(QSharedPointer<Tavrix::Device> dev, QTreeWidgetItem *parent)
{
    auto *item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    QSettings set;
    set.beginGroup(devicesGroup);
    Tavrix::Error openErr;
    if (!dev->isOpened())
        openErr = dev->open();
    // Read after open(), since a device that is not open may not yet report its real key.
    const QString key = dev->devKey();
    if (openErr.isSuccess()) {
        const QStringList groups = set.childGroups();
        if (groups.contains(key))
            dev->loadConfig(set, key);
        else if (groups.contains(dev->name()))
            dev->loadConfig(set, dev->name());
    }
    // A device with no stored tick starts ticked. The value is read even if opening failed; the
    // box is then shown empty, but the stored choice survives because saving skips unopened
    // devices.
    bool isSelected = Tavrix::SettingsValue::boolOr(set.value(key + QLatin1Char('/') + selectedKey), true);
    set.endGroup();

    // The same module reached through a second interface is not ticked twice.
    if (isSelected) {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            if (it.key()->checkState(0) == Qt::Checked && sameModule(it.value().data(), dev.data())) {
                isSelected = false;
                break;
            }
        }
    }
    item->setCheckState(0, isSelected && dev->isOpened() ? Qt::Checked : Qt::Unchecked);
    item->setText(0, dev->devStrFull());
    item->setToolTip(0, dev->devStrFull());
    item->setIcon(0, ifaceIcon(dev->iface()));
    // showLost() finds the device through this map, so the entry must exist before the call below.
    m_items.insert(item, dev);
    m_devices.append(dev);
    item->setForeground(0, openErr.isSuccess() ? QBrush(Qt::darkGreen) : QBrush(Qt::red));
    if (dev->isLost())
        showLost(item, true);
    // Noticed by whichever thread talks to the device; shown here queued.
    const Tavrix::Device *device = dev.data();
    // The lambda looks the item up by device address instead of capturing it: a queued call may
    // arrive after a refresh has deleted the old item, and then finds the new one or none.
    connect(device, &Tavrix::Device::lostChanged, this, [this, device](bool lost) {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            if (it.value().data() == device)
                showLost(it.key(), lost);
        }
    });

    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);

    if (Tavrix::DevicesResolver *children = dev->childResolver()) {
        const QList<QSharedPointer<Tavrix::Device>> found = children->getDevList();
        for (const QSharedPointer<Tavrix::Device> &child : found) {
            if (child)
                addDevNode(child, item);
        }
    }
}

void DeviceTree::showLost(QTreeWidgetItem *item, bool lost)
{
    const QSharedPointer<Tavrix::Device> dev = m_items.value(item);
    if (!dev)
        return;
    // The tick stays: it is the user's choice for when the device is back.
    QFont font = item->font(0);
    font.setItalic(lost);
    item->setFont(0, font);
    item->setForeground(0, lost ? QBrush(Qt::gray) : QBrush(Qt::darkGreen));
    item->setToolTip(0, lost ? dev->devStrFull() + QLatin1Char('\n') +
                                   tr("Connection lost: the values shown are stale. Refresh the list once "
                                      "the device is back.")
                             : dev->devStrFull());
}

void DeviceTree::addAction(TavrixDevPlugin::ActionTypes type, QAction *action)
{
    m_actions.insert(action, type);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, &DeviceTree::onActionTriggered);
    m_tree->addAction(action);
}

// The device of the highlighted row, whatever its tick; null when no row is selected.
QSharedPointer<Tavrix::Device> DeviceTree::currentDevice() const
{
    const QList<QTreeWidgetItem *> items = m_tree->selectedItems();
    if (items.isEmpty())
        return QSharedPointer<Tavrix::Device>();
    return m_items.value(items.first());
}

void DeviceTree::refreshDeviceActions()
{
    const QSharedPointer<Tavrix::Device> dev = currentDevice();
    TavrixDevPlugin *plugin = getPlugin(dev);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.key()->setEnabled(plugin && plugin->actionEnabled(it.value(), dev));
}

// Each setCheckState() that changes a value re-enters this slot, for the parent or for a child.
// Setting an equal value emits nothing, which ends the recursion.
void DeviceTree::onItemChanged(QTreeWidgetItem *item, int col)
{
    if (col != 0)
        return;
    const Qt::CheckState state = item->checkState(0);

    if (QTreeWidgetItem *p = item->parent()) {
        Qt::CheckState parentState = state;
        if (state == Qt::PartiallyChecked) {
            parentState = Qt::PartiallyChecked;
        } else {
            for (int i = 0; i < p->childCount(); ++i) {
                if (p->child(i)->checkState(0) != state) {
                    parentState = Qt::PartiallyChecked;
                    break;
                }
            }
        }
        p->setCheckState(0, parentState);
    }

    // Example: a parent with two unticked children is ticked. Ticking the first child turns the
    // parent partial, but state is a local copy, so the loop goes on; ticking the second finds all
    // children equal and turns the parent fully ticked again.
    if (state != Qt::PartiallyChecked) {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, state);
    }

    // The newest tick wins: the same module listed through another interface loses its own.
    if (state == Qt::Checked) {
        const QSharedPointer<Tavrix::Device> dev = m_items.value(item);
        if (!dev)
            return;
        // Copies: every untick re-enters this slot.
        const QList<QTreeWidgetItem *> items = m_items.keys();
        for (QTreeWidgetItem *other : items) {
            const QSharedPointer<Tavrix::Device> otherDev = m_items.value(other);
            if (other != item && otherDev && other->checkState(0) == Qt::Checked &&
                sameModule(otherDev.data(), dev.data()))
                other->setCheckState(0, Qt::Unchecked);
        }
    }
}

void DeviceTree::onActionTriggered()
{
    // sender() is set only while a signal is being delivered, so a plain call of this method does
    // nothing.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !m_actions.contains(action))
        return;
    // Held for the whole dialog, whatever a refresh does to the list meanwhile.
    const QSharedPointer<Tavrix::Device> dev = currentDevice();
    if (TavrixDevPlugin *plugin = getPlugin(dev))
        plugin->actionExec(m_actions.value(action), dev, m_parentWidget);
}

void DeviceTree::onCurrentChanged()
{
    refreshDeviceActions();
}

void DeviceTree::execDefaultAction()
{
    const QSharedPointer<Tavrix::Device> dev = currentDevice();
    if (TavrixDevPlugin *plugin = getPlugin(dev))
        plugin->actionExec(plugin->defaultAction(), dev, m_parentWidget);
}

bool DeviceTree::selected(QSharedPointer<Tavrix::Device> dev) const
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // A partly ticked parent counts as not selected: with one child ticked and one not, only
        // the ticked child is in selectedList().
        if (it.value() == dev)
            return it.key()->checkState(0) == Qt::Checked;
    }
    return false;
}

QList<QSharedPointer<Tavrix::Device>> DeviceTree::selectedList() const
{
    QList<QSharedPointer<Tavrix::Device>> list;
    // Goes through m_devices rather than m_items to keep the order found, parents before their
    // children.
    for (const QSharedPointer<Tavrix::Device> &dev : m_devices) {
        if (selected(dev))
            list.append(dev);
    }
    return list;
}

// Matches by device name; if two plugins claim the same name, the earlier in m_plugins gets it.
TavrixDevPlugin *DeviceTree::getPlugin(QSharedPointer<Tavrix::Device> dev) const
{
    if (!dev)
        return nullptr;
    const QString name = dev->name();
    for (TavrixDevPlugin *plugin : m_plugins) {
        if (plugin->devnames().contains(name))
            return plugin;
    }
    return nullptr;
}

void DeviceTree::procStart()
{
    m_runActive = true;
    refreshDeviceActions();
}

// Only lifts the block: a refresh refused during the run is not made up for here.
void DeviceTree::procStop()
{
    m_runActive = false;
    refreshDeviceActions();
}

} // namespace TavrixStudio
