/*
 * Shows the latest parameter values of the channels in a table and ties each channel's check box
 * to its visibility. Rows are appended as channels arrive but looked up by channel num, so a
 * channel's num has to equal its place in that order. New values go silently into their cells, and
 * a shared timer then repaints the view. A device's lost signal greys the rows of its channels,
 * and clearing the channels undoes the connections before the rows go.
 */
#include "processing/channelsignalparampanel.h"

#include <QBrush>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include "acquisition/channelinfo.h"
#include "acquisition/indatachannelsconfig.h"
#include "core/widgets/tablecopyaction.h"
#include "device/device.h"

namespace TavrixStudio {

namespace {

const int RepaintIntervalMs = 25;

// A parameter cell keeps its latest number and makes the text only when the
// text is read, by the view's repaint or anyone else: blocks bring values far
// more often than the table is painted, and most of them are never seen. The
// panel never sets a parameter cell's text otherwise.
class ParamItem : public QTableWidgetItem
{
public:
    // UserType marks these cells, so setParam can check the type before its static_cast.
    ParamItem() : QTableWidgetItem(UserType) {}

    // Bypasses setData, so neither itemChanged nor a view update follows; the caller has to
    // arrange the repaint.
    void setValue(double val, char fmt, int prec)
    {
        m_val = val;
        m_fmt = fmt;
        m_prec = prec;
        m_hasValue = true;
        m_text.clear(); // null: not made yet
    }

    QVariant data(int role) const override
    {
        // Until the first value the cell reads as an ordinary empty item. Other roles, such as the
        // grey text and tool tip from markStale, stay with the base class.
        if (!m_hasValue || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QTableWidgetItem::data(role);
        if (m_text.isNull())
            m_text = QLocale().toString(m_val, m_fmt, m_prec);
        return m_text;
    }

private:
    double m_val = 0.0;
    char m_fmt = 'f';
    int m_prec = 0;
    bool m_hasValue = false;
    // Filled from the const data(), hence mutable.
    mutable QString m_text;
};

} // namespace

ChannelSignalParamPanel::ChannelSignalParamPanel(InDataChannelsConfig *channels, QWidget *parent)
    : QDockWidget(parent), m_table(new QTableWidget(this)), m_repaintTimer(new QTimer(this))
{
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(RepaintIntervalMs);
    connect(m_repaintTimer, &QTimer::timeout, m_table->viewport(), qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("SignalParamsPanel"));
    setWidget(m_table);
    m_table->addAction(new TableCopyAction(m_table));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fills the fixed titles and creates their columns before a row can be appended.
    retranslate();
    if (channels) {
        connect(channels, &InDataChannelsConfig::append, this, &ChannelSignalParamPanel::onChannelAppend);
        connect(channels, &InDataChannelsConfig::cleared, this, &ChannelSignalParamPanel::onChannelsClear);
    }
    connect(m_table, &QTableWidget::itemChanged, this, &ChannelSignalParamPanel::onItemChanged);
}

// The returned id is the index in m_params and stays valid as more are added: the first parameter
// gets 0 and column 3. Register parameters before channels arrive, because cells are created with
// their row and setParam skips a column that has none.
int ChannelSignalParamPanel::addParam(QString name)
{
    m_params.append(name);
    updateHeader();
    return m_params.size() - 1;
}

void ChannelSignalParamPanel::enableParam(int id, bool enabled)
{
    if (id < 0 || id >= m_params.size())
        return;
    m_table->setColumnHidden(FixedColumns + id, !enabled);
}

void ChannelSignalParamPanel::setParam(QSharedPointer<ChannelInfo> ch, int id, double val, char fmt, int prec)
{
    const int col = FixedColumns + id;
    if (!ch || id < 0 || col >= m_table->columnCount())
        return;
    const int row = ch->num();
    // After a clear and refill, a late value may come from an old channel whose num matches a new
    // row; comparing the pointers drops it.
    if (row < 0 || row >= m_table->rowCount() || row >= m_channels.size() || m_channels.at(row) != ch)
        return;
    QTableWidgetItem *item = m_table->item(row, col);
    if (!item || item->type() != QTableWidgetItem::UserType)
        return;
    // Every block of every channel brings new values: the view hears of them
    // through one coalesced repaint instead of one update per cell.
    static_cast<ParamItem *>(item)->setValue(val, fmt, prec);
    // A running timer is left alone: values at 0, 10 and 20 ms share the repaint at 25 ms.
    // Restarting it for each value would put the repaint off as long as values keep coming faster
    // than that.
    if (!m_repaintTimer->isActive())
        m_repaintTimer->start();
}

void ChannelSignalParamPanel::retranslate()
{
    setWindowTitle(tr("Signal parameters"));
    // Same order as the column enum.
    m_fixedTitles = QStringList{tr("Device"), tr("Channel"), tr("Color")};
    updateHeader();
}

void ChannelSignalParamPanel::updateHeader()
{
    // Parameters keep their English names; only the titles shown are translated.
    QStringList titles = m_fixedTitles;
    for (const QString &name : qAsConst(m_params))
        titles.append(tr(name.toUtf8().constData()));
    m_table->setColumnCount(FixedColumns + m_params.size());
    m_table->setHorizontalHeaderLabels(titles);
    // A translated title may be longer than the default width allows.
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics fm(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int c = 0; c < titles.size(); ++c) {
        const int needed = fm.horizontalAdvance(titles.at(c)) + margin;
        // Columns are only widened, so a width the user enlarged survives a change of language or
        // a new parameter.
        if (header->sectionSize(c) < needed)
            header->resizeSection(c, needed);
    }
}

void ChannelSignalParamPanel::onChannelAppend(QSharedPointer<ChannelInfo> ch)
{
    if (!ch)
        return;
    const int r = m_table->rowCount();
    m_channels.append(ch);
    m_table->setRowCount(r + 1);

    // Filling the row would otherwise emit itemChanged and send the check state back to the
    // channel through onItemChanged.
    const QSignalBlocker block(m_table);
    m_table->setItem(r, ColDevice, new QTableWidgetItem(ch->device() ? ch->device()->devStr() : QString()));
    auto *name = new QTableWidgetItem(ch->name());
    name->setFlags(name->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    name->setCheckState(ch->visible() ? Qt::Checked : Qt::Unchecked);
    m_table->setItem(r, ColChannel, name);
    auto *color = new QTableWidgetItem;
    // Without the selectable and editable flags, a selection cannot cover the colour.
    color->setFlags(Qt::ItemIsEnabled);
    color->setBackground(ch->color());
    m_table->setItem(r, ColColor, color);
    for (int c = FixedColumns; c < m_table->columnCount(); ++c)
        m_table->setItem(r, c, new ParamItem);

    connect(ch.data(), &ChannelInfo::visibilityChanged, this,
            &ChannelSignalParamPanel::onChannelVisibilityChanged);

    const Tavrix::Device *dev = ch->device().data();
    if (!dev)
        return;
    // Channels may share a device; one connection is enough, since markStale goes through all of
    // its rows.
    if (!m_devices.contains(dev)) {
        m_devices.append(dev);
        // Noticed by the thread that talks to the device; shown here queued.
        connect(dev, &Tavrix::Device::lostChanged, this, [this, dev](bool lost) { markStale(dev, lost); });
    }
    // A device lost before this row existed may send no further signal, so its present state is
    // applied here.
    if (dev->isLost())
        markStale(dev, true);
}

void ChannelSignalParamPanel::markStale(const Tavrix::Device *dev, bool stale)
{
    // Each change of colour, tip or text below would otherwise emit itemChanged.
    const QSignalBlocker block(m_table);
    for (int row = 0; row < m_channels.size(); ++row) {
        if (m_channels.at(row)->device().data() != dev)
            continue;
        const QString tip = stale ? tr("Stale: %1 stopped answering, the values are its last ones")
                                        .arg(dev->devStr())
                                  : QString();
        for (int col = 0; col < m_table->columnCount(); ++col) {
            QTableWidgetItem *item = m_table->item(row, col);
            if (!item)
                continue;
            if (col != ColColor)
                item->setForeground(stale ? QBrush(Qt::gray) : QBrush());
            item->setToolTip(tip);
        }
        // Built afresh from devStr() each time, so repeated calls never add the suffix twice.
        if (QTableWidgetItem *item = m_table->item(row, ColDevice))
            item->setText(stale ? dev->devStr() + QLatin1Char(' ') + tr("(stale)") : dev->devStr());
    }
}

void ChannelSignalParamPanel::onChannelsClear()
{
    for (const QSharedPointer<ChannelInfo> &ch : qAsConst(m_channels))
        disconnect(ch.data(), &ChannelInfo::visibilityChanged, this,
                   &ChannelSignalParamPanel::onChannelVisibilityChanged);
    // A lambda cannot be named in a disconnect, so everything this panel connected to the signal
    // is removed. It happens before m_channels is cleared, as m_devices holds plain pointers that
    // keep no device alive.
    for (const Tavrix::Device *dev : qAsConst(m_devices))
        disconnect(dev, &Tavrix::Device::lostChanged, this, nullptr);
    m_devices.clear();
    m_channels.clear();
    m_table->setRowCount(0);
}

// The channel's visibilityChanged leads back to onChannelVisibilityChanged, which sets the check
// state the item already has; Qt reports no change for that, so the round trip ends there.
void ChannelSignalParamPanel::onItemChanged(QTableWidgetItem *item)
{
    if (!item || item->column() != ColChannel || item->row() >= m_channels.size())
        return;
    m_channels.at(item->row())->setVisible(item->checkState() == Qt::Checked);
}

void ChannelSignalParamPanel::onChannelVisibilityChanged(bool visible)
{
    // The channel is known only through sender(), so this slot works only when invoked by the
    // signal; a direct call returns at the check below.
    auto *ch = qobject_cast<ChannelInfo *>(sender());
    if (!ch || ch->num() < 0 || ch->num() >= m_channels.size())
        return;
    if (QTableWidgetItem *item = m_table->item(ch->num(), ColChannel))
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

} // namespace TavrixStudio
