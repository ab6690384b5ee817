/*
 * Edits the signal and preset of one DAC channel. The constructor reads the channel's parameters
 * and offers the four editors in the type box; setUiByIdx then swaps the form rows whenever the
 * type changes, and m_active names the editor whose rows are shown. Nothing reaches the
 * configuration until accept, which builds the signal from the active editor, so cancelling leaves
 * it as it was.
 */
#include "output/dacsignaldialog.h"

#include "core/units.h"
#include "device/devicetypeinfo.h"
#include "output/dacsignalparamuiconst.h"
#include "output/dacsignalparamuipulse.h"
#include "output/dacsignalparamuiramp.h"
#include "output/dacsignalparamuisin.h"
#include "output/devoutsyncconfig.h"
#include "ui_dacsignaldialog.h"

DacSignalDialog::DacSignalDialog(QWidget *parent, const Tavrix::DevOutInfo *info, Tavrix::DevOutSyncConfig *cfg,
                                 int ch)
    : QDialog(parent), m_ui(new Ui::DacSignalDialog), m_cfg(cfg), m_info(info), m_ch(ch)
{
    m_ui->setupUi(this);
    // Rows from here on belong to the active editor and are removed on a type change; the rows
    // before it come from the form and stay.
    m_fixedRows = m_ui->paramsLout->rowCount();
    const Tavrix::DacChParams &params = cfg->outSyncDacChParams(ch);
    m_signal = params.signal;

    // The dialog is the editors' QObject parent and deletes them with itself.
    m_editors = {new DacSignalParamUiConst(this), new DacSignalParamUiSin(this), new DacSignalParamUiPulse(this),
                 new DacSignalParamUiRamp(this)};
    int current = 0;
    for (DacSignalParamUi *editor : qAsConst(m_editors)) {
        if (m_signal && m_signal->typeName() == editor->typeName()) {
            editor->setSignal(m_signal);
            // The count before addItem is the index this editor is about to get. Without a
            // matching signal, current stays 0, the constant.
            current = m_ui->signalTypeBox->count();
        }
        m_ui->signalTypeBox->addItem(editor->showName(), editor->typeName());
    }
    {
        const QSignalBlocker blocker(m_ui->signalTypeBox);
        m_ui->signalTypeBox->setCurrentIndex(current);
    }
    // Called by hand because the slot is connected only afterwards; it builds the first editor's
    // rows exactly once.
    setUiByIdx(current);
    connect(m_ui->signalTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DacSignalDialog::setUiByIdx);

    if (info->outSyncPresetSupport()) {
        m_ui->presetType->addItem(tr("First signal point"), int(Tavrix::OutSyncPresetFirstPoint));
        m_ui->presetType->addItem(tr("Specified value"), int(Tavrix::OutSyncPresetValue));
        m_ui->presetType->addItem(tr("Don't change"), int(Tavrix::OutSyncPresetNoChange));
        m_ui->presetType->setCurrentIndex(qMax(0, m_ui->presetType->findData(params.preset.type)));
        // The range has to come before the value, or the spin box would clamp the value to its
        // default limits.
        m_ui->presetValue->setRange(info->outDacMinVal(ch), info->outDacMaxVal(ch));
        m_ui->presetValue->setSuffix(QLatin1Char(' ') + info->outDacUnit(ch)->name());
        m_ui->presetValue->setValue(params.preset.value);
        updatePresetValState();
        connect(m_ui->presetType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DacSignalDialog::updatePresetValState);
    } else {
        m_ui->presetGroup->hide();
    }
}

DacSignalDialog::~DacSignalDialog()
{
    delete m_ui;
}

QSharedPointer<Tavrix::DacSignal> DacSignalDialog::getSignal() const
{
    return m_active ? m_active->createSignal() : QSharedPointer<Tavrix::DacSignal>();
}

void DacSignalDialog::accept()
{
    m_cfg->outSyncDacSetSignal(m_ch, getSignal());
    if (m_info->outSyncPresetSupport()) {
        Tavrix::DacPreset preset{m_ui->presetType->currentData().toInt(), m_ui->presetValue->value()};
        m_cfg->outSyncDacSetPreset(m_ch, preset);
    }
    QDialog::accept();
}

void DacSignalDialog::setUiByIdx(int idx)
{
    QFormLayout *layout = m_ui->paramsLout;
    if (m_active) {
        // The editor is told before its widgets are deleted.
        m_active->freeUi();
        // Going from the bottom up keeps the indexes of the rows still to be removed valid.
        for (int row = layout->rowCount() - 1; row >= m_fixedRows; --row) {
            // takeRow hands the widgets back instead of deleting them.
            const QFormLayout::TakeRowResult taken = layout->takeRow(row);
            for (QLayoutItem *item : {taken.labelItem, taken.fieldItem}) {
                if (!item)
                    continue;
                delete item->widget();
                delete item;
            }
        }
        m_active = nullptr;
    }
    // An index of -1 means no type is selected: no rows are added, and getSignal returns null.
    if (idx < 0)
        return;
    const QString type = m_ui->signalTypeBox->itemData(idx).toString();
    for (DacSignalParamUi *editor : qAsConst(m_editors)) {
        if (editor->typeName() == type) {
            m_active = editor;
            editor->createUi(m_info, m_ch, layout);
            break;
        }
    }
}

void DacSignalDialog::updatePresetValState()
{
    m_ui->presetValue->setEnabled(m_ui->presetType->currentData().toInt() == Tavrix::OutSyncPresetValue);
}
