#pragma once

// Shared by the module maintenance tests: a device tree over the simulated
// modules with the maintenance actions installed, and a bounded script for
// the modal dialogs that the flows open with exec().

#include "device/device.h"
#include "devices/devicetree.h"
#include "devices/ipaddrconfig.h"
#include "devices/kestotoolactions.h"
#include "kesto/kestodevplugin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>

// Hands each modal dialog, in order, to the next scripted step, which must
// close it. A dialog with no step left is recorded as unexpected and closed,
// so a wrong turn fails the test instead of hanging it. Message boxes are
// recorded as "title|text" in seen().
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    ModalScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(10);
    }

    ModalScript &then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // Closes the next message box with its default button after recording it.
    ModalScript &thenMessage(QMessageBox::StandardButton button = QMessageBox::NoButton)
    {
        return then([button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                qobject_cast<QDialog *>(w)->reject();
                return;
            }
            if (button != QMessageBox::NoButton)
                box->button(button)->click();
            else
                box->done(0);
        });
    }

    int pending() const { return int(m_steps.size()); }
    const QStringList &seen() const { return m_seen; }
    const QStringList &unexpected() const { return m_unexpected; }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // The device tree's wait dialog closes itself.
        if (!w || w->objectName() == QLatin1String("WaitDialog"))
            return;
        // A file dialog may drop a selection made while it still reads its folder: try again.
        if (w == m_current) {
            if (!w->inherits("QFileDialog") || ++m_ticks < 30)
                return;
            m_ticks = 0;
            if (++m_retries > 10) {
                m_unexpected << QStringLiteral("still open: ") + w->windowTitle();
                qobject_cast<QDialog *>(w)->done(0);
                return;
            }
        } else {
            // An earlier dialog shows again while a nested one closes: not a new one.
            for (const QPointer<QWidget> &done : qAsConst(m_handled)) {
                if (done == w)
                    return;
            }
            m_handled << w;
            m_current = w;
            m_ticks = 0;
            m_retries = 0;
            if (auto *box = qobject_cast<QMessageBox *>(w))
                m_seen << box->windowTitle() + "|" + box->text();
            if (m_steps.empty()) {
                m_unexpected << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle();
                if (auto *dlg = qobject_cast<QDialog *>(w))
                    dlg->done(0);
                return;
            }
            m_last = m_steps.front();
            m_steps.pop_front();
        }
        // Run outside the timer's handler: a step that opens a nested dialog
        // would otherwise keep this timer from firing until it returns.
        QPointer<QWidget> target(w);
        const Step step = m_last;
        QMetaObject::invokeMethod(
            this,
            [target, step] {
                if (target && step)
                    step(target);
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    Step m_last;
    QPointer<QWidget> m_current;
    QList<QPointer<QWidget>> m_handled;
    int m_ticks = 0;
    int m_retries = 0;
    QStringList m_seen;
    QStringList m_unexpected;
};

// A device tree on the simulated modules with the four device actions handed
// over as the main window does, and the maintenance actions installed.
struct ToolsFixture
{
    // ipAddrs: addresses at which the tree also looks for modules.
    explicit ToolsFixture(const QStringList &ipAddrs = {})
        : tree(new TavrixStudio::DeviceTree(&widget, &window))
    {
        ipList = new TavrixStudio::IpAddrConfig(tree->devPlugins(), nullptr);
        for (const QString &addr : ipAddrs)
            ipList->addRecord(QStringLiteral("Nuvik"), QHostAddress(addr));
        // The application's refresh waits for the lookups; this tree has no list to wait for.
        ipList->waitForLookups();
        for (int t = 0; t < 4; ++t) {
            actions[t] = new QAction(&window);
            tree->addAction(TavrixDevPlugin::ActionTypes(t), actions[t]);
        }
        TavrixStudio::registerKestoToolActions(tree);
        tree->refreshDeviceList();
    }
    ~ToolsFixture()
    {
        for (int t = 1; t < 4; ++t)
            KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionTypes(t), {});
        // The resolver outlives the fixture: take back what was handed to it.
        while (ipList->rowCount() > 0)
            ipList->remRecord(0);
        delete ipList;
        for (const auto &dev : tree->deviceList())
            dev->close();
        delete tree;
    }
    // Selects the first entry whose text starts with prefix; null when none does.
    QSharedPointer<Tavrix::Device> select(const QString &prefix)
    {
        for (int i = 0; i < widget.topLevelItemCount(); ++i) {
            if (widget.topLevelItem(i)->text(0).startsWith(prefix)) {
                widget.setCurrentItem(widget.topLevelItem(i));
                return tree->deviceList().value(i);
            }
        }
        return {};
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < widget.topLevelItemCount(); ++i)
            out << widget.topLevelItem(i)->text(0);
        return out;
    }
    QAction *action(TavrixDevPlugin::ActionTypes type) const { return actions[type]; }

    QWidget window;
    QTreeWidget widget;
    TavrixStudio::DeviceTree *tree;
    TavrixStudio::IpAddrConfig *ipList;
    QAction *actions[4] = {};
};
