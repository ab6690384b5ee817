/*
 * Shows log records in a table inside a dock widget and follows the newest ones while the view
 * stands at its end. The constructor wires model, view and context menu together once; later work
 * arrives through signals. On an insertion checkScroll() first decides whether to follow, then
 * onInserted() fits the new rows, then the scroll runs if it is connected. The level menu sets the
 * model's level through a map from action to level number, which retranslateUi() also reads.
 */
#include "core/widgets/logpanel.h"

#include "core/log.h"
#include "core/logmodel.h"
#include "core/widgets/tablecopyaction.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

namespace Tavrix {

LogPanel::LogPanel(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("TavrixLogPanel"));
    m_model = new LogModel(this);

    m_view = new QTableView(this);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One line per record: a text too long for its column is cut with an
    // ellipsis (the whole message is its tool tip) rather than wrapped into
    // tall rows; a message with line breaks still gets its lines.
    m_view->setWordWrap(false);
    m_view->setMinimumWidth(320);
    m_view->setStyleSheet(QStringLiteral("QTableView::item { padding: 3px;}"));
    m_view->setModel(m_model);
    // Widths can be set only after setModel(), because the header has no sections until the model
    // brings its columns.
    m_view->setColumnWidth(0, 175);
    m_view->setColumnWidth(1, 135);

    // Slots run in the order they were connected, so onInserted() has sized the new rows before
    // the scrollToBottom connection made in checkScroll() fires. The position is tested before the
    // insertion because afterwards the maximum may have grown, and a view that was at the end
    // would look scrolled up.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &LogPanel::checkScroll);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LogPanel::onInserted);
    // With nothing to scroll, value equals maximum, which counts as the bottom, so following
    // starts with the first record.
    checkScroll();

    m_clearAct = new QAction(m_view);
    m_clearAct->setIcon(QIcon(QStringLiteral(":/icons/clear.png")));
    connect(m_clearAct, &QAction::triggered, this, &LogPanel::clear);
    m_clearAct->setShortcut(QKeySequence(tr("Ctrl+D")));
    m_view->addAction(m_clearAct);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &LogPanel::showContextMenu);

    m_menu = new QMenu(this);
    m_copyAct = new TableCopyAction(m_view);
    m_copyAct->setIcon(QIcon(QStringLiteral(":/icons/copy.png")));
    m_view->addAction(m_copyAct);
    m_menu->addAction(m_copyAct);

    m_selectAllAct = new QAction(this);
    m_selectAllAct->setIcon(QIcon(QStringLiteral(":/icons/select_all.png")));
    m_selectAllAct->setShortcut(QKeySequence::SelectAll);
    connect(m_selectAllAct, &QAction::triggered, m_view, &QAbstractItemView::selectAll);
    m_view->addAction(m_selectAllAct);
    m_menu->addAction(m_selectAllAct);
    m_menu->addAction(m_clearAct);

    m_lvlMenu = m_menu->addMenu(QString());
    m_lvlGroup = new QActionGroup(this);
    m_lvlGroup->setExclusive(true);
    const int selected = m_model->logLevel().number();
    for (const LogLevel &lvl : Log::instance()->logLevels()) {
        QAction *act = m_lvlGroup->addAction(lvl.name());
        act->setCheckable(true);
        act->setChecked(lvl.number() == selected);
        // The number is kept rather than the name, so that the name can be fetched again after a
        // language change.
        m_lvlActions.insert(act, lvl.number());
    }
    connect(m_lvlGroup, &QActionGroup::triggered, this, &LogPanel::lvlActTriggered);
    m_lvlMenu->addActions(m_lvlGroup->actions());

    m_resizeRowsAct = new QAction(this);
    connect(m_resizeRowsAct, &QAction::triggered, this, &LogPanel::resizeRows);
    m_menu->addAction(m_resizeRowsAct);

    // The level menu title and the clear, select-all and resize actions have no text until this
    // call, which needs all of them to exist.
    retranslateUi();
    setWidget(m_view);
    connect(this, &QDockWidget::visibilityChanged, this, &LogPanel::resizeRows);
}

void LogPanel::clear()
{
    m_model->clear();
}

void LogPanel::resizeRows()
{
    m_view->resizeRowsToContents();
    m_view->viewport()->update();
}

void LogPanel::showContextMenu(QPoint point)
{
    // The view reports context-menu positions in viewport coordinates.
    m_menu->popup(m_view->viewport()->mapToGlobal(point));
}

void LogPanel::lvlActTriggered(QAction *act)
{
    const auto it = m_lvlActions.constFind(act);
    if (it == m_lvlActions.constEnd())
        return;
    m_model->setLogLevel(Log::instance()->level(LogLevel::Number(it.value())));
}

void LogPanel::retranslateUi()
{
    setWindowTitle(tr("Log"));
    m_lvlMenu->setTitle(tr("Show log level"));
    m_clearAct->setText(tr("Clear"));
    m_selectAllAct->setText(tr("Select All"));
    m_resizeRowsAct->setText(tr("Recalculate rows size"));
    m_copyAct->retranslate();
    for (auto it = m_lvlActions.constBegin(); it != m_lvlActions.constEnd(); ++it)
        it.key()->setText(Log::instance()->level(LogLevel::Number(it.value())).name());
}

// m_scrollConn doubles as the state: a valid connection means new rows are followed. Testing it
// prevents a second connection, and resetting it after the disconnect lets a later check connect
// again.
void LogPanel::checkScroll()
{
    const QScrollBar *bar = m_view->verticalScrollBar();
    if (bar->value() == bar->maximum()) {
        if (!m_scrollConn)
            m_scrollConn =
                connect(m_model, &QAbstractItemModel::rowsInserted, m_view, &QTableView::scrollToBottom);
    } else if (m_scrollConn) {
        disconnect(m_scrollConn);
        m_scrollConn = QMetaObject::Connection();
    }
}

// Both ends are included: first 5 and last 7 resize rows 5, 6 and 7. Only new rows are measured,
// which spares a resizeRows() over the whole table for each insertion.
void LogPanel::onInserted(const QModelIndex &, int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_view->resizeRowToContents(row);
    // The view defers its scroll range update after row resizes; bring it up to
    // date now so that scrolling to the bottom and the next bottom check see
    // the real end of the table.
    QMetaObject::invokeMethod(m_view, "updateGeometries");
}

void LogPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDockWidget::changeEvent(event);
}

} // namespace Tavrix
