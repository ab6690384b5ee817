#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "acquisition/channelinfo.h"

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

// The run's ordered channel list; a channel's num is its index here.
// Main thread only.
class InDataChannelsConfig : public QObject
{
    Q_OBJECT
public:
    explicit InDataChannelsConfig(QObject *parent = nullptr);

    const QVector<QSharedPointer<ChannelInfo>> &channels() const { return m_channels; }

    // Colour of the channel with the given run-wide number.
    static QColor channelColor(int num);

public slots:
    QSharedPointer<ChannelInfo> add(QSharedPointer<Tavrix::Device> dev, int dev_ch_idx, QString name);
    void clear();

signals:
    void append(QSharedPointer<TavrixStudio::ChannelInfo> ch);
    void cleared();

private:
    QVector<QSharedPointer<ChannelInfo>> m_channels;
};

} // namespace TavrixStudio
