/*
 * Turns the current selection of a table view into plain text on the clipboard when the action is
 * triggered. The selection is read at that moment, so nothing has to be kept in step with the
 * view.
 */
#include "core/widgets/tablecopyaction.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

TableCopyAction::TableCopyAction(QTableView *view) : QAction(view), m_view(view)
{
    setShortcut(QKeySequence::Copy);
    // With this context the shortcut reacts only for widgets the action was added to, so the owner
    // must also call addAction() on the view.
    setShortcutContext(Qt::WidgetShortcut);
    connect(this, &QAction::triggered, this, &TableCopyAction::copy);
    retranslate();
}

void TableCopyAction::copy()
{
    QItemSelectionModel *selection = m_view->selectionModel();
    // A view without a model has no selection model.
    if (!selection)
        return;
    QModelIndexList indexes = selection->selectedIndexes();
    if (indexes.isEmpty())
        return;
    // Model indexes order by row, then by column, whatever order the user selected them in; the
    // separator choice below relies on this.
    std::sort(indexes.begin(), indexes.end());

    // The first cell is always taken; later cells in hidden rows or columns are skipped.
    QString text;
    QModelIndex pending = indexes.first();
    for (int i = 1; i < indexes.size(); ++i) {
        const QModelIndex &index = indexes.at(i);
        if (m_view->isColumnHidden(index.column()) || m_view->isRowHidden(index.row()))
            continue;
        // Each cell is written once its successor is known, so no separator trails. Cells a and b
        // in row 0 and c in row 1 give a, tab, b, newline, c. Unselected cells between two
        // selected ones leave no empty field.
        text += pending.data().toString();
        text += index.row() == pending.row() ? QLatin1Char('\t') : QLatin1Char('\n');
        pending = index;
    }
    text += pending.data().toString();
    QGuiApplication::clipboard()->setText(text);
}

void TableCopyAction::retranslate()
{
    setText(tr("&Copy"));
    setStatusTip(tr("Copy selected text"));
}
