#include "acquisition/indatachannelsconfig.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QThread>

namespace TavrixStudio {

namespace {

const QVector<QColor> &colorTable()
{
    static const QVector<QColor> table = {Qt::blue,    Qt::red,    Qt::green,     Qt::magenta,
                                          Qt::darkCyan, Qt::yellow, Qt::darkGreen, Qt::black};
    return table;
}

void registerChannelTypes()
{
    static const bool done = [] {
        // Registering a shared pointer to a QObject type also registers its
        // conversion to QObject*.
        qRegisterMetaType<QSharedPointer<ChannelInfo>>("QSharedPointer<ChannelInfo>");
        qRegisterMetaType<QSharedPointer<ChannelInfo>>();
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace

InDataChannelsConfig::InDataChannelsConfig(QObject *parent) : QObject(parent)
{
    registerChannelTypes();
    // A list of static lifetime must not hold devices into static destruction,
    // where their type descriptors may already be gone.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &InDataChannelsConfig::clear);
}

QColor InDataChannelsConfig::channelColor(int num)
{
    const QVector<QColor> &table = colorTable();
    return table[((num % table.size()) + table.size()) % table.size()];
}

QSharedPointer<ChannelInfo> InDataChannelsConfig::add(QSharedPointer<Tavrix::Device> dev, int dev_ch_idx,
                                                      QString name)
{
    const int num = m_channels.size();
    // The QObject-tracking form lets weak pointers be taken from the channel
    // itself. Blocks hold their channel and may be the last to let go of it
    // on a data thread; the channel is then deleted in its own thread.
    QSharedPointer<ChannelInfo> ch(
        new ChannelInfo(num, std::move(dev), dev_ch_idx, std::move(name), channelColor(num)),
        [](ChannelInfo *c) {
            if (c->thread() == QThread::currentThread())
                delete c;
            else
                c->deleteLater();
        });
    m_channels.append(ch);
    emit append(ch);
    return ch;
}

void InDataChannelsConfig::clear()
{
    m_channels.clear();
    emit cleared();
}

} // namespace TavrixStudio
