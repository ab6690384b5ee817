/*
 * Sets up a run channel's fixed identity, builds its legend text and announces changes of its
 * visibility.
 */
#include "acquisition/channelinfo.h"

#include "device/device.h"

namespace TavrixStudio {

ChannelInfo::ChannelInfo(int num, QSharedPointer<Tavrix::Device> device, int dev_ch_idx, QString name,
                         QColor color)
    : m_num(num), m_devChIdx(dev_ch_idx), m_device(std::move(device)), m_name(std::move(name)),
      m_color(color)
{
}

QString ChannelInfo::uniqueName() const
{
    const QString dev = m_device ? m_device->devStr() : QString();
    return dev + QStringLiteral(" - ") + m_name;
}

void ChannelInfo::setVisible(bool visible)
{
    // An unchanged value emits nothing, so a slot that calls back with the same state ends here
    // instead of looping.
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibilityChanged(visible);
}

} // namespace TavrixStudio
