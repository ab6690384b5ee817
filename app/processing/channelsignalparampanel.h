#pragma once

#include <QDockWidget>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class QTableWidget;
class QTimer;
class QTableWidgetItem;

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

class ChannelInfo;
class InDataChannelsConfig;

// The "Signal parameters" dock: one row per run channel, one column per parameter
// that a processing plugin registered. A cell takes its new value at once but
// makes its text only when read; the table is repainted at most once per 25 ms
// however many blocks bring values.
// Main thread only.
class ChannelSignalParamPanel : public QDockWidget
{
    Q_OBJECT
public:
    explicit ChannelSignalParamPanel(InDataChannelsConfig *channels, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

public slots:
    // name is the English title, marked for translation in this class's
    // context (QT_TRANSLATE_NOOP); the header shows its translation.
    int addParam(QString name);
    void enableParam(int id, bool enabled);
    void setParam(QSharedPointer<TavrixStudio::ChannelInfo> ch, int id, double val, char fmt, int prec);
    void retranslate();

private slots:
    void onChannelAppend(QSharedPointer<TavrixStudio::ChannelInfo> ch);
    void onChannelsClear();
    void onItemChanged(QTableWidgetItem *item);
    void onChannelVisibilityChanged(bool visible);

private:
    enum { ColDevice, ColChannel, ColColor, FixedColumns };

    void updateHeader();
    // Greys the rows of a device that stopped answering and says why; back to
    // normal when it answers again.
    void markStale(const Tavrix::Device *dev, bool stale);

    QTableWidget *m_table;
    QTimer *m_repaintTimer;
    QStringList m_fixedTitles;
    QStringList m_params;
    QVector<QSharedPointer<ChannelInfo>> m_channels;
    // The devices of the shown channels, each listened to once.
    QVector<const Tavrix::Device *> m_devices;
};

} // namespace TavrixStudio
