#pragma once

#include <QAction>

class QTableView;

// Copies the selected cells of a table view to the clipboard as tab-separated
// lines. A child of the view; its shortcut works only while the view has focus.
// GUI thread only.
class TableCopyAction : public QAction
{
    Q_OBJECT

public:
    explicit TableCopyAction(QTableView *view);

public slots:
    void copy();
    void retranslate();

private:
    QTableView *m_view;
};
