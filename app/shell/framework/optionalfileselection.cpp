/*
 * Fills a line edit from a file dialog that is opened by a mouse press on the edit or by ticking
 * the check box. Both ways end in startFileSelection, which asks the subclass for its texts and
 * settings key.
 */
#include "shell/framework/optionalfileselection.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>

OptionalFileSelection::OptionalFileSelection(QWidget *parent, QCheckBox *check, QLineEdit *edit, bool enable)
    : QObject(parent), m_parentWidget(parent), m_check(check), m_edit(edit)
{
    m_edit->setReadOnly(true);
    if (enable) {
        m_edit->installEventFilter(this);
        connect(m_check, &QCheckBox::stateChanged, this, &OptionalFileSelection::onEnabledChanged);
    } else {
        m_check->setEnabled(false);
    }
}

bool OptionalFileSelection::eventFilter(QObject *obj, QEvent *event)
{
    if (qobject_cast<QLineEdit *>(obj) && event->type() == QEvent::MouseButtonPress)
        startFileSelection();
    return QObject::eventFilter(obj, event);
}

void OptionalFileSelection::onEnabledChanged(int state)
{
    if (qobject_cast<QCheckBox *>(sender()) && state == Qt::Checked && m_edit->text().isEmpty())
        startFileSelection();
}

void OptionalFileSelection::startFileSelection()
{
    const QString key = fileLastdirSettingsEntry();
    QString start;
    // The stored value is the full path of the last file, so the dialog opens in its folder with
    // that file selected.
    if (!key.isEmpty())
        start = QSettings().value(key).toString();
    const QString file =
        QFileDialog::getOpenFileName(m_parentWidget, fileDlgCaption(), start, fileDlgFilters());
    // An empty name means the dialog was cancelled; the shown file and the stored path stay.
    if (file.isEmpty())
        return;
    m_edit->setText(file);
    if (!key.isEmpty())
        QSettings().setValue(key, file);
}
