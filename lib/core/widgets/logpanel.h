#pragma once

#include <QDockWidget>
#include <QHash>
#include <QMetaObject>
#include <QModelIndex>
#include <QPoint>

class QAction;
class QActionGroup;
class QMenu;
class QTableView;
class TableCopyAction;

namespace Tavrix {

class LogModel;

// Dock panel ("TavrixLogPanel") showing the log in a table, with a context menu
// (copy, select all, clear, level choice, row-height recalculation). New
// records scroll into view while the view stands at the bottom. GUI thread only.
class LogPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit LogPanel(QWidget *parent = nullptr);

    LogModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

public slots:
    void clear();
    void resizeRows();
    void showContextMenu(QPoint point);
    void lvlActTriggered(QAction *act);
    void retranslateUi();
    void checkScroll();
    void onInserted(const QModelIndex &parent, int first, int last);

protected:
    void changeEvent(QEvent *event) override;

private:
    LogModel *m_model;
    QTableView *m_view;
    QAction *m_clearAct;
    QAction *m_selectAllAct;
    QAction *m_resizeRowsAct;
    TableCopyAction *m_copyAct;
    QMenu *m_menu;
    QMenu *m_lvlMenu;
    QActionGroup *m_lvlGroup;
    QHash<QAction *, int> m_lvlActions;
    QMetaObject::Connection m_scrollConn; // rowsInserted -> scrollToBottom while at the bottom
};

} // namespace Tavrix
