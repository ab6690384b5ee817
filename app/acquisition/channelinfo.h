#pragma once

#include <QColor>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

// One ADC channel taking part in a run. Created and changed in the main thread;
// worker threads only read num, devChIdx and device, which never change.
class ChannelInfo : public QObject
{
    Q_OBJECT
public:
    ChannelInfo(int num, QSharedPointer<Tavrix::Device> device, int dev_ch_idx, QString name, QColor color);

    int num() const { return m_num; }
    int devChIdx() const { return m_devChIdx; }
    QSharedPointer<Tavrix::Device> device() const { return m_device; }
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    bool visible() const { return m_visible; }
    // Upper limit of the channel's range in volts, taken from the device's
    // configuration when the run is prepared (0 when not known), so that
    // worker threads never read a configuration the main thread may replace.
    double rangeMax() const { return m_rangeMax; }
    void setRangeMax(double volts) { m_rangeMax = volts; }

    // Device string, " - ", channel name: the legend text of the channel's curves.
    QString uniqueName() const;

public slots:
    void setVisible(bool visible);

signals:
    void visibilityChanged(bool visible);

private:
    const int m_num;
    const int m_devChIdx;
    const QSharedPointer<Tavrix::Device> m_device;
    const QString m_name;
    const QColor m_color;
    bool m_visible = true;
    double m_rangeMax = 0.0;
};

} // namespace TavrixStudio

Q_DECLARE_METATYPE(QSharedPointer<TavrixStudio::ChannelInfo>)
