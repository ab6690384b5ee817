/*
 * Keeps the enable boxes and signal lines of the DAC rows in agreement with the configuration
 * being edited. The constructor fills the rows from m_cfg and connects them only when editing is
 * allowed. After that a click on a line or a tick may run the signal dialog, and the row is then
 * refreshed from m_cfg, which holds the real state; the widgets only mirror it.
 */
#include "output/outsignalconfigctl.h"

#include "output/dacsignaldialog.h"
#include "output/devoutsyncconfig.h"
#include "output/outsignal.h"
#include "output/outsignalfabric.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>

// The row count is the smallest of the three sizes: three boxes, three lines and two DAC channels
// give two live rows, and the third is disabled. m_rows must stay declared before the members that
// take over cfg and the lists, because members are initialised in declaration order and it reads
// the arguments before they are moved from.
OutSignalConfigCtl::OutSignalConfigCtl(QWidget *parent, QSharedPointer<Tavrix::DevOutSyncConfig> cfg,
                                       const Tavrix::DevOutInfo *info, QList<QCheckBox *> enBoxes,
                                       QList<QLineEdit *> sigEdits, bool editable)
    : QObject(parent),
      m_rows(qMin(qMin(enBoxes.size(), sigEdits.size()), cfg->outSyncDacChCnt())),
      m_dialog(parent),
      m_cfg(std::move(cfg)),
      m_info(info),
      m_enBoxes(std::move(enBoxes)),
      m_sigEdits(std::move(sigEdits))
{
    for (int i = 0; i < m_enBoxes.size(); ++i) {
        QCheckBox *box = m_enBoxes.at(i);
        QLineEdit *edit = i < m_sigEdits.size() ? m_sigEdits.at(i) : nullptr;
        if (i >= m_rows) {
            box->setEnabled(false);
            if (edit)
                edit->setEnabled(false);
            continue;
        }
        // Set before the connection below, so loading an enabled channel does not run
        // onEnabledChanged.
        box->setChecked(m_cfg->outSyncDacChParams(i).enabled);
        showSigText(i);
        edit->setReadOnly(true);
        if (editable) {
            edit->installEventFilter(this);
            connect(box, &QCheckBox::stateChanged, this, &OutSignalConfigCtl::onEnabledChanged);
            connect(edit, &QLineEdit::textChanged, this, &OutSignalConfigCtl::onTextChanged);
        } else {
            box->setEnabled(false);
            edit->setEnabled(false);
        }
    }
}

bool OutSignalConfigCtl::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int ch = m_sigEdits.indexOf(qobject_cast<QLineEdit *>(obj));
        if (ch >= 0 && ch < m_rows && execSignalDialog(ch))
            showSigText(ch);
    }
    // The press is not consumed, so the line edit still handles it after the dialog closes.
    return QObject::eventFilter(obj, event);
}

void OutSignalConfigCtl::onEnabledChanged(int state)
{
    const int ch = m_enBoxes.indexOf(qobject_cast<QCheckBox *>(sender()));
    if (ch < 0 || ch >= m_rows)
        return;
    if (state == Qt::Checked) {
        // Unticking leaves the signal in place here, so ticking again reuses it without asking.
        if (m_cfg->outSyncDacChParams(ch).signal) {
            m_cfg->outSyncDacChEnable(ch, true);
        } else if (execSignalDialog(ch)) {
            m_cfg->outSyncDacChEnable(ch, true);
            showSigText(ch);
        }
    } else {
        m_cfg->outSyncDacChEnable(ch, false);
    }
    // A cancelled dialog unticks the box again.
    const QSignalBlocker blocker(m_enBoxes.at(ch));
    // Read back from the configuration rather than from state; the blocker keeps this call from
    // re-entering the slot.
    m_enBoxes.at(ch)->setChecked(m_cfg->outSyncDacChParams(ch).enabled);
}

void OutSignalConfigCtl::onTextChanged()
{
    if (auto *edit = qobject_cast<QLineEdit *>(sender()))
        edit->setCursorPosition(0);
}

void OutSignalConfigCtl::showSigText(int ch)
{
    QLineEdit *edit = m_sigEdits.at(ch);
    const QSharedPointer<Tavrix::DacSignal> signal = m_cfg->outSyncDacChParams(ch).signal;
    if (signal) {
        edit->setText(Tavrix::OutSignalFabric::instance()->createSignalDescription(signal.staticCast<Tavrix::OutSignal>()));
        // setText leaves the cursor at the end, which would scroll a long description to its tail.
        // Read-only dialogs need this call, since onTextChanged is not connected there.
        edit->setCursorPosition(0);
    } else {
        edit->clear();
    }
}

bool OutSignalConfigCtl::execSignalDialog(int ch)
{
    DacSignalDialog dialog(m_dialog, m_info, m_cfg.data(), ch);
    return dialog.exec() == QDialog::Accepted;
}
