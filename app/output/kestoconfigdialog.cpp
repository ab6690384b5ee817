/*
 * Shows and edits the configuration of one kesto module. The constructor copies the device's
 * configuration into m_config and fills the widgets from it; setConfig writes the widgets back
 * into that copy, applies it to the device and shows the rates the device took. While the module
 * acquires, the dialog only displays. Slots keep three things consistent in between: the upper
 * rows blocked by differential pairs, the rate limits, and the all-channels row. That row both
 * drives and mirrors the channel rows, so m_rowLock keeps each direction from setting off the
 * other.
 */
#include "output/kestoconfigdialog.h"

#include "core/units.h"
#include "kesto/kesto.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestodevplugin.h"
#include "kesto/kestoinfo.h"
#include "kesto/kestotypeinfo.h"
#include "kesto/nuvik.h"
#include "kesto/pevor.h"
#include "output/blackfinfirmwareselection.h"
#include "output/outsignalconfigctl.h"
#include "shell/framework/comboboxnowheel.h"
#include "shell/framework/qledindicator.h"
#include "shell/framework/spinboxnowheel.h"
#include "ui_kestoconfigdialog.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace {

const QString SettingsGroup = QStringLiteral("KestoCfgDialog");
const QString ComboStyle = QStringLiteral("QComboBox { padding: 1px 18px 1px 0px; }");
const QString SpinStyle = QStringLiteral("* { padding: 1px 18px 1px 0px; }");
// The column numbers must match the columns of both tables, which come from the form.
constexpr int ColEnabled = 0;
constexpr int ColMode = 1;
constexpr int ColRange = 2;
constexpr int ColAvg = 3;
// Rows below this number offer differential mode; row i then blocks row i + DiffRows.
constexpr int DiffRows = Tavrix::DevAdcStdSeq32Config::DiffChannelsCnt;

} // namespace

KestoConfigDialog::KestoConfigDialog(QWidget *parent, QSharedPointer<Tavrix::kesto> dev)
    : QDialog(parent), m_ui(new Ui::KestoConfigDialog), m_device(std::move(dev))
{
    // Taken once at opening; it decides for the dialog's whole life whether anything can be
    // changed.
    const bool editable = !m_device->adcIsRunning();
    const auto *info = m_device->devspecInfo();
    const auto *type = static_cast<const Tavrix::kestoTypeInfo *>(info->type());
    // The concrete class of the device decides which options and pull-up boxes are shown.
    const bool isNuvik = qobject_cast<Tavrix::Nuvik *>(m_device.data()) != nullptr;
    const bool isPevor = qobject_cast<Tavrix::Pevor *>(m_device.data()) != nullptr;

    m_ui->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(". ") + m_device->devStrFull());

    m_ui->serial->setText(m_device->serial());
    m_ui->pldaVer->setText(info->pldaVersionStr());
    m_ui->fpgaVer->setText(info->fpgaVersionStr());
    m_ui->armVer->setText(info->armVersionStr());
    if (!info->mcuPresent()) {
        m_ui->armVer->hide();
        m_ui->armVerLbl->hide();
    }
    addOption(tr("DAC"), type->dacPresent());
    addOption(tr("Galvanic decoupling"), type->galvanicPresent());
    addOption(tr("BlackFin"), type->bfPresent());
    if (isNuvik) {
        addOption(tr("Ethernet"), type->ethPresent());
        addOption(tr("Industrial"), type->industrial());
    }

    // Edits go into a clone, so the device's configuration stays as it is until configure is
    // called.
    m_config.reset(static_cast<Tavrix::kestoConfig *>(m_device->devspecConfig()->clone()));

    // Channel table and the all-channels row.
    QTableWidget *table = m_ui->adcChannels;
    table->setRowCount(Tavrix::DevAdcStdSeq32Config::ChannelsCnt);
    for (int i = 0; i < Tavrix::DevAdcStdSeq32Config::ChannelsCnt; ++i) {
        // Holds pointers only; the table owns the item and the cell widgets, so they stay valid as
        // long as the row does.
        ChUi ui;
        fillChUi(table, i, &ui, tr("Channel %1").arg(i + 1), editable);
        ui.enabled->setCheckState(m_config->adcChEnabled(i) ? Qt::Checked : Qt::Unchecked);
        setComboBoxItemByData(ui.mode, m_config->adcChMode(i));
        setComboBoxItemByData(ui.range, m_config->adcChRangeNum(i));
        ui.avg->setValue(m_config->adcChAvg(i));
        m_chUi.append(ui);
    }
    table->resizeColumnToContents(ColMode);
    table->resizeColumnToContents(ColRange);
    QTableWidget *allTable = m_ui->adcAllChannels;
    allTable->setRowCount(1);
    fillChUi(allTable, 0, &m_allChUi, tr("All Channels"), editable);
    // Gives the single-row table the channel table's widths, so that its cells line up with the
    // columns they control. This has to follow the resizing above.
    for (int c = 0; c < table->columnCount(); ++c)
        allTable->setColumnWidth(c, table->columnWidth(c));

    // Rates.
    m_ui->adcFreq->setMinimum(0.01);
    // This is only a first limit; in an editable dialog setMaxAdcFreq replaces it with one derived
    // from the reference rate.
    m_ui->adcFreq->setMaximum(2000000.0);
    m_ui->adcChFreq->setMinimum(0.01);
    m_ui->adcChFreq->setMaximum(2000000.0);
    m_ui->adcFreq->setValue(m_config->adcFreq());
    m_ui->adcChFreq->setValue(m_config->adcChFreq());
    m_ui->adcMaxChFreqBox->setChecked(m_config->useMaxChFreq());
    m_ui->adcChFreq->setEnabled(!m_config->useMaxChFreq());
    connect(m_ui->adcMaxChFreqBox, &QCheckBox::stateChanged, this, &KestoConfigDialog::adcMaxInChFreqChanged);
    if (!editable) {
        m_ui->adcFreq->setReadOnly(true);
        m_ui->adcChFreq->setReadOnly(true);
        m_ui->adcMaxChFreqBox->setEnabled(false);
    }

    m_ui->extRefFreq->setMinimum(0.01);
    m_ui->extRefFreq->setMaximum(Tavrix::kestoConfig::ExtRefFreqMax);
    m_ui->outFreq->setMinimum(1000.0);
    m_ui->outFreq->setMaximum(1000000.0);
    {
        QSettings set;
        set.beginGroup(SettingsGroup);
        m_ui->adcFreq->loadUnitSettings(set, QStringLiteral("AdcFreqUnit"));
        m_ui->outFreq->loadUnitSettings(set, QStringLiteral("OutFreqUnit"));
        m_ui->extRefFreq->loadUnitSettings(set, QStringLiteral("extRefFreqUnit"));
        // Without a stored size the dialog opens at 1000 by 800.
        resize(set.value(QStringLiteral("WidgetSize"), QSize(1000, 800)).toSize());
        set.endGroup();
    }
    // The channel rate has no stored unit of its own: it takes over the ADC rate's unit, which
    // must be loaded by now, and follows its later changes.
    m_ui->adcChFreq->setUnitMultCoef(m_ui->adcFreq->unitMultCoef());
    if (editable) {
        m_ui->adcChFreq->setUnitReadOnly(true);
        connect(m_ui->adcFreq, &FreqConfigWidget::unitChanged, m_ui->adcChFreq, &FreqConfigWidget::setUnitMultCoef);
    }

    // Synchronisation and reference.
    fillSyncBox(m_ui->syncFreqMode, m_config->syncFreqMode());
    fillSyncBox(m_ui->syncStartMode, m_config->syncStartMode());
    m_ui->syncFreqMode->setEnabled(editable);
    m_ui->syncStartMode->setEnabled(editable);
    const QString mhz = Tavrix::Units::MHz()->name();
    // The item data, not the label, is what setMaxAdcFreq calculates with and setConfig stores.
    m_ui->intRefFreq->addItem(QStringLiteral("2.0 ") + mhz, int(Tavrix::kestoConfig::RefFreqHigh));
    m_ui->intRefFreq->addItem(QStringLiteral("1.5 ") + mhz, int(Tavrix::kestoConfig::RefFreqLow));
    setComboBoxItemByData(m_ui->intRefFreq, int(m_config->refFreqInternal()));
    m_ui->intRefFreq->setEnabled(editable);
    m_ui->extRefFreq->setValue(m_config->refFreqExternal());
    m_ui->extRefFreq->setReadOnly(!editable);

    // Pull-up resistors; the switchable groups differ between the models.
    const unsigned pullups = m_config->pullups();
    const struct
    {
        QCheckBox *box;
        unsigned bit;
        bool shown;
    } pulls[] = {
        {m_ui->pullLow, Tavrix::kestoConfig::PullupDi1_8, isPevor},
        {m_ui->pullHigh, Tavrix::kestoConfig::PullupDi9_16, isPevor},
        {m_ui->pullSYN1, Tavrix::kestoConfig::PullupSyn1, true},
        {m_ui->pullSYN2, Tavrix::kestoConfig::PullupSyn2, true},
        {m_ui->pullCONV, Tavrix::kestoConfig::PullupConvIn, isNuvik},
        {m_ui->pullSTART, Tavrix::kestoConfig::PullupStartIn, isNuvik},
    };
    // Boxes hidden for this model are ticked from the configuration too. setConfig reads all six
    // whether visible or not, so a hidden bit survives an Apply.
    for (const auto &p : pulls) {
        p.box->setChecked(pullups & p.bit);
        p.box->setVisible(p.shown);
        p.box->setEnabled(editable);
    }

    // Output rate, mode and DAC signals.
    m_ui->outFreq->setValue(m_config->outSyncGenFreq());
    // The output rate can be edited only if the device supports a custom one and has a DAC; the
    // output mode needs just the DAC.
    m_ui->outFreq->setEnabled(editable && m_device->supportCustomOutFreq() && type->dacPresent());
    m_ui->outMode->addItem(tr("Cycle"), int(Tavrix::OutSyncRamModeCycle));
    m_ui->outMode->addItem(tr("Stream"), int(Tavrix::OutSyncRamModeStream));
    setComboBoxItemByData(m_ui->outMode, m_config->outSyncRamMode());
    m_ui->outMode->setEnabled(editable && type->dacPresent());
    // The controller receives m_config itself; setConfig reads neither the channel ticks nor the
    // signal fields.
    m_outSignals = new OutSignalConfigCtl(this, m_config, type, {m_ui->dacCh1En, m_ui->dacCh2En},
                                          {m_ui->dacCh1SigEdit, m_ui->dacCh2SigEdit}, editable);

    // Signal-processor firmware.
    m_ui->blackfinFirmFile->setText(m_config->blackfinFirmFile());
    if (type->bfPresent()) {
        m_ui->enBlackfin->setChecked(m_config->blackfinEnabled());
    } else {
        m_ui->enBlackfin->setEnabled(false);
        m_ui->blackfinFirmFile->setEnabled(false);
    }
    new BlackfinFirmwareSelection(this, m_ui->enBlackfin, m_ui->blackfinFirmFile, type->bfPresent() && editable);

    // With both buttons disabled during acquisition, the dialog can only be closed without
    // applying.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(editable);
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(editable);
    connect(m_ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &KestoConfigDialog::setConfig);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &KestoConfigDialog::reject);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &KestoConfigDialog::accept);

    // Skipped for a read-only dialog as a whole: updateCommChState would otherwise enable rows
    // that fillChUi has just made read-only.
    if (editable) {
        // Blocks the partners of stored differential channels. It needs the complete m_chUi,
        // because row i reaches for row i + DiffRows.
        for (int i = 0; i < DiffRows; ++i)
            updateCommChState(i);
        for (const ChUi &ui : qAsConst(m_chUi)) {
            connect(ui.mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &KestoConfigDialog::chModeChanged);
            connect(ui.range, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &KestoConfigDialog::chRangeChanged);
            connect(ui.avg, QOverload<int>::of(&QSpinBox::valueChanged), this, &KestoConfigDialog::chAvgChanged);
            // The averaging count lowers the highest ADC rate, so the limits are worked out again
            // next to the all-channels update.
            connect(ui.avg, QOverload<int>::of(&QSpinBox::valueChanged), this, &KestoConfigDialog::setMaxAdcFreq);
        }
        connect(table, &QTableWidget::cellChanged, this, &KestoConfigDialog::cellDataChanged);
        connect(table, &QTableWidget::cellChanged, this, &KestoConfigDialog::setMaxAdcFreq);
        connect(m_ui->intRefFreq, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &KestoConfigDialog::setMaxAdcFreq);
        connect(m_ui->extRefFreq, &FreqConfigWidget::valueChanged, this, &KestoConfigDialog::setMaxAdcFreq);
        connect(m_ui->syncFreqMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &KestoConfigDialog::setMaxAdcFreq);
        connect(m_ui->adcFreq, &FreqConfigWidget::valueChanged, this, &KestoConfigDialog::setMaxAdcChFreq);
        connect(m_ui->syncFreqMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &KestoConfigDialog::updateRefFreqElems);
        // Sets the limits for the loaded values once, since no signal has done so yet.
        setMaxAdcFreq();
        connect(allTable, &QTableWidget::cellChanged, this, &KestoConfigDialog::allChEnChanged);
        connect(m_allChUi.mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &KestoConfigDialog::allChModeChanged);
        connect(m_allChUi.range, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &KestoConfigDialog::allChRangeChanged);
        connect(m_allChUi.avg, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &KestoConfigDialog::allChAvgChanged);
    }
    updateRefFreqElems();
    // Needed in both modes, as the all-channels row has shown only its defaults until now.
    updateAllChState();
}

// Stores the size however the dialog was closed; the units, in contrast, are stored only by
// setConfig.
KestoConfigDialog::~KestoConfigDialog()
{
    QSettings set;
    set.beginGroup(SettingsGroup);
    set.setValue(QStringLiteral("WidgetSize"), size());
    set.endGroup();
    delete m_ui;
}

void KestoConfigDialog::registerConfigAction()
{
    KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionDevConfig,
                                     [](QSharedPointer<Tavrix::Device> dev, QWidget *parent) {
                                         // The cast gives null for a device of another class,
                                         // which ends the action. The shared pointer keeps the
                                         // module alive while the dialog is open.
                                         QSharedPointer<Tavrix::kesto> module = dev.objectCast<Tavrix::kesto>();
                                         if (!module)
                                             return;
                                         KestoConfigDialog dialog(parent, module);
                                         dialog.exec();
                                     });
}

void KestoConfigDialog::accept()
{
    // After a failure the dialog stays open with the entered values, so that they can be
    // corrected.
    if (setConfig().isSuccess())
        QDialog::accept();
}

// Serves both Apply and OK. The units are saved first and so persist even if the device refuses
// the configuration.
Tavrix::Error KestoConfigDialog::setConfig()
{
    QSettings set;
    set.beginGroup(SettingsGroup);
    m_ui->adcFreq->saveUnitSettings(set, QStringLiteral("AdcFreqUnit"));
    m_ui->outFreq->saveUnitSettings(set, QStringLiteral("OutFreqUnit"));
    m_ui->extRefFreq->saveUnitSettings(set, QStringLiteral("extRefFreqUnit"));
    set.endGroup();

    // Rows blocked by a differential pair are written as well; updateCommChState has unticked
    // them, so they go in as disabled.
    for (int i = 0; i < m_chUi.size(); ++i) {
        const ChUi &ui = m_chUi.at(i);
        m_config->setAdcChEnabled(i, ui.enabled->checkState() == Qt::Checked);
        m_config->setAdcChMode(i, ui.mode->currentData().toInt());
        m_config->setAdcChRangeNum(i, ui.range->currentData().toInt());
        m_config->adcSetChAvg(i, ui.avg->value());
    }
    // What the editors show: a value beyond a limit set later is shown clamped.
    auto shown = [](const FreqConfigWidget *w) { return qBound(w->minimum(), w->value(), w->maximum()); };
    m_config->setFreqAdc(shown(m_ui->adcFreq));
    m_config->setFreqCh(shown(m_ui->adcChFreq));
    m_config->setUseMaxChFreq(m_ui->adcMaxChFreqBox->isChecked());
    m_config->setSyncFreqMode(m_ui->syncFreqMode->currentData().toInt());
    m_config->setSyncStartMode(m_ui->syncStartMode->currentData().toInt());
    m_config->setRefFreqInternal(m_ui->intRefFreq->currentData().toUInt());
    m_config->setRefFreqExternal(shown(m_ui->extRefFreq));
    m_config->setOutFreqRequested(shown(m_ui->outFreq));
    m_config->outSyncSetRamMode(Tavrix::OutSyncRamMode(m_ui->outMode->currentData().toInt()));
    // The mask is rebuilt from zero out of the six boxes: ticking only SYN1 and SYN2 gives
    // PullupSyn1 | PullupSyn2.
    unsigned pullups = 0;
    const std::pair<QCheckBox *, unsigned> pulls[] = {
        {m_ui->pullLow, Tavrix::kestoConfig::PullupDi1_8},     {m_ui->pullHigh, Tavrix::kestoConfig::PullupDi9_16},
        {m_ui->pullSYN1, Tavrix::kestoConfig::PullupSyn1},     {m_ui->pullSYN2, Tavrix::kestoConfig::PullupSyn2},
        {m_ui->pullCONV, Tavrix::kestoConfig::PullupConvIn},   {m_ui->pullSTART, Tavrix::kestoConfig::PullupStartIn},
    };
    for (const auto &p : pulls) {
        if (p.first->isChecked())
            pullups |= p.second;
    }
    m_config->setPullups(pullups);
    m_config->setBlackfinEnabled(m_ui->enBlackfin->isChecked());
    m_config->setBlackfinFirmFile(m_ui->blackfinFirmFile->text());

    // Runs after the last setter and before configure, so that it sees the complete set of new
    // values.
    m_config->updateConfig();
    const Tavrix::Error err = m_device->configure(m_config.data());
    if (err.isSuccess()) {
        // The device's own configuration is read back, since the rates in it may differ from the
        // requested ones.
        const Tavrix::kestoConfig *applied = m_device->devspecConfig();
        m_ui->adcFreq->setValue(applied->adcFreq());
        // The channel limit must follow the applied ADC rate before the channel rate is shown, or
        // the old limit could clamp it. With the maximum box ticked this also sets the channel
        // rate, which the next line replaces with the applied one.
        setMaxAdcChFreq();
        m_ui->adcChFreq->setValue(applied->adcChFreq());
        m_ui->outFreq->setValue(applied->outSyncGenFreq());
    } else {
        QMessageBox::critical(this, tr("ADC configuration error"), err.msg(), QMessageBox::Ok);
    }
    return err;
}

void KestoConfigDialog::updateRefFreqElems()
{
    // Every mode other than the internal one takes its limit from the external reference field, as
    // in setMaxAdcFreq.
    const bool external = m_ui->syncFreqMode->currentData().toInt() != Tavrix::kestoConfig::SyncInternal;
    m_ui->extRefFreq->setVisible(external);
    m_ui->extRefFreqLbl->setVisible(external);
    m_ui->intRefFreq->setVisible(!external);
    m_ui->intRefFreqLbl->setVisible(!external);
}

void KestoConfigDialog::adcMaxInChFreqChanged(int state)
{
    m_ui->adcChFreq->setEnabled(state != Qt::Checked);
}

void KestoConfigDialog::chModeChanged()
{
    // sender() is set only while a signal is being delivered. Called directly, the slot would get
    // row -1 and update just the all-channels row.
    const int row = rowOfWidget(sender());
    if (row >= 0 && row < DiffRows)
        updateCommChState(row);
    updateAllChState();
}

void KestoConfigDialog::chRangeChanged()
{
    updateAllChState();
}

void KestoConfigDialog::chAvgChanged()
{
    updateAllChState();
}

// Frees or blocks the partner row i + DiffRows according to row i. With 16 as DiffRows, a ticked
// row 0 in differential mode blocks row 16. An index without a partner is ignored.
void KestoConfigDialog::updateCommChState(int i)
{
    if (i < 0 || i >= DiffRows || i + DiffRows >= m_chUi.size())
        return;
    const ChUi &row = m_chUi.at(i);
    // Both conditions count: a row set to differential but not ticked leaves its partner free.
    const bool available = !(row.enabled->checkState() == Qt::Checked &&
                             row.mode->currentData().toInt() == Tavrix::DevAdcStdSeq32Config::ChModeDiff);
    const ChUi &pair = m_chUi.at(i + DiffRows);
    if (available) {
        pair.enabled->setFlags(pair.enabled->flags() | Qt::ItemIsEnabled);
    } else {
        pair.enabled->setFlags(pair.enabled->flags() & ~Qt::ItemIsEnabled);
        // Unticking keeps the blocked row out of checkedRows and the averaging maximum. When the
        // row is freed later it stays unticked.
        pair.enabled->setCheckState(Qt::Unchecked);
    }
    pair.mode->setEnabled(available);
    pair.range->setEnabled(available);
    pair.avg->setEnabled(available);
}

void KestoConfigDialog::cellDataChanged(int row, int col)
{
    // Changing a partner's item raises cellChanged again, for a row of DiffRows or more. The test
    // ends the chain there.
    if (col == ColEnabled && row < DiffRows)
        updateCommChState(row);
    updateAllChState();
}

// The ADC rate may be at most the reference divided by the largest averaging count among ticked
// rows: 2000000 with counts of 1 and 4 gives 500000. With no row ticked the divisor is 1.
void KestoConfigDialog::setMaxAdcFreq()
{
    int avgMax = 1;
    for (const ChUi &ui : qAsConst(m_chUi)) {
        if (ui.enabled->checkState() == Qt::Checked)
            avgMax = qMax(avgMax, ui.avg->value());
    }
    const double ref = m_ui->syncFreqMode->currentData().toInt() != Tavrix::kestoConfig::SyncInternal
                           ? m_ui->extRefFreq->value()
                           : m_ui->intRefFreq->currentData().toDouble();
    m_ui->adcFreq->setMaximum(ref / avgMax);
    // Called directly because the ADC rate's limit can change without its value changing.
    setMaxAdcChFreq();
}

// The ticked channels share the ADC rate: 300000 over three rows leaves at most 100000 for each.
void KestoConfigDialog::setMaxAdcChFreq()
{
    // With no channel ticked there is nothing to divide by, and the previous limit stays.
    const int n = checkedRows();
    if (n == 0)
        return;
    // The field's value can lie above a limit set after it, so the smaller of the two counts.
    const double max = qMin(m_ui->adcFreq->value(), m_ui->adcFreq->maximum()) / n;
    m_ui->adcChFreq->setMaximum(max);
    if (m_ui->adcMaxChFreqBox->isChecked())
        m_ui->adcChFreq->setValue(max);
}

// Passes a tick on to the rows. The lock fails when updateAllChState itself set the tick, so
// mirroring a row never writes back. It must not be recursive, since both directions run in the
// same thread.
void KestoConfigDialog::allChEnChanged(int row, int col)
{
    Q_UNUSED(row)
    if (col != ColEnabled || !m_rowLock.tryLock())
        return;
    applyAllChTick();
    m_rowLock.unlock();
    // The rows' own calls to this failed on the lock, so the summary is brought up to date once
    // after it is released.
    updateAllChState();
}

void KestoConfigDialog::applyAllChTick()
{
    // A partial tick only shows that the rows differ and is not a state to pass on.
    const Qt::CheckState state = m_allChUi.enabled->checkState();
    if (state == Qt::PartiallyChecked)
        return;
    for (const ChUi &ui : qAsConst(m_chUi)) {
        // Tested row by row during the loop: ticking a lower differential row has already blocked
        // its partner further down, which is then skipped.
        if (ui.enabled->flags() & Qt::ItemIsEnabled)
            ui.enabled->setCheckState(state);
    }
}

void KestoConfigDialog::allChModeChanged()
{
    // Index -1 marks differing rows, so there is no mode to pass on.
    if (m_allChUi.mode->currentIndex() < 0 || !m_rowLock.tryLock())
        return;
    const int mode = m_allChUi.mode->currentData().toInt();
    for (const ChUi &ui : qAsConst(m_chUi)) {
        // Upper rows have no differential entry; those still free fall back to the first one,
        // common mode.
        if (ui.enabled->flags() & Qt::ItemIsEnabled)
            setComboBoxItemByData(ui.mode, mode);
    }
    // Leaving differential mode frees the upper channels unchecked; they
    // follow the all-channels tick again.
    applyAllChTick();
    m_rowLock.unlock();
    updateAllChState();
}

void KestoConfigDialog::allChRangeChanged()
{
    if (m_allChUi.range->currentIndex() < 0 || !m_rowLock.tryLock())
        return;
    const int range = m_allChUi.range->currentData().toInt();
    // Blocked partner rows receive the range too, so they already carry it when they are freed.
    for (const ChUi &ui : qAsConst(m_chUi))
        setComboBoxItemByData(ui.range, range);
    m_rowLock.unlock();
    updateAllChState();
}

void KestoConfigDialog::allChAvgChanged(int val)
{
    // -1 only marks differing rows; stepping up from it starts at 1.
    if (!m_rowLock.tryLock())
        return;
    for (const ChUi &ui : qAsConst(m_chUi))
        ui.avg->setValue(qMax(val, 1));
    m_rowLock.unlock();
    updateAllChState();
}

void KestoConfigDialog::digLinesConfig() {}

void KestoConfigDialog::addOption(QString text, bool val)
{
    auto *led = new QLedIndicator(this, 22);
    led->setChecked(val);
    // The indicator is for display only and cannot be switched by the user.
    led->setEnabled(false);
    m_ui->optionsLout->addRow(text, led);
}

// Fills one row of either table with its tick item and three editors and leaves their addresses in
// ui. Values are set by the caller; the tick starts cleared.
void KestoConfigDialog::fillChUi(QTableWidget *table, int row, ChUi *ui, QString name, bool editable)
{
    ui->enabled = new QTableWidgetItem(name);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEnabled;
    ui->enabled->setFlags(flags);
    ui->enabled->setCheckState(Qt::Unchecked);
    table->setItem(row, ColEnabled, ui->enabled);

    ui->mode = new ComboBoxNoWheel();
    ui->mode->addItem(tr("Comm. mode"), int(Tavrix::DevAdcStdSeq32Config::ChModeCommon));
    // The all-channels row is row 0 of its own table and therefore offers differential mode too.
    if (row < DiffRows)
        ui->mode->addItem(tr("Diff."), int(Tavrix::DevAdcStdSeq32Config::ChModeDiff));
    ui->mode->addItem(tr("Zero"), int(Tavrix::DevAdcStdSeq32Config::ChModeZero));
    ui->mode->setEnabled(editable);
    ui->mode->setStyleSheet(ComboStyle);
    table->setCellWidget(row, ColMode, ui->mode);

    ui->range = new ComboBoxNoWheel();
    // The position in this list becomes the range number stored in the configuration: 0 is 10 V
    // and 5 is 0.2 V. Reordering would change the meaning of stored numbers.
    const double ranges[] = {10.0, 5.0, 2.0, 1.0, 0.5, 0.2};
    for (unsigned i = 0; i < sizeof(ranges) / sizeof(ranges[0]); ++i)
        addRangeItem(ui->range, ranges[i], i);
    ui->range->setEnabled(editable);
    ui->range->setStyleSheet(ComboStyle);
    table->setCellWidget(row, ColRange, ui->range);

    ui->avg = new SpinBoxNoWheel();
    ui->avg->setRange(1, Tavrix::kestoConfig::ChAvgMax);
    // Qt shows this text at the minimum, so an averaging count of 1 reads as off.
    ui->avg->setSpecialValueText(tr("Off"));
    ui->avg->setReadOnly(!editable);
    ui->avg->setStyleSheet(SpinStyle);
    table->setCellWidget(row, ColAvg, ui->avg);
}

void KestoConfigDialog::addRangeItem(QComboBox *box, double maxVal, unsigned rangeNum)
{
    box->addItem(QStringLiteral("± ") + QString::number(maxVal, 'g', 6) + QLatin1Char(' ') +
                     Tavrix::Units::V()->name(),
                 rangeNum);
}

void KestoConfigDialog::fillSyncBox(QComboBox *box, int value)
{
    box->addItem(tr("Internal"), int(Tavrix::kestoConfig::SyncInternal));
    box->addItem(tr("From external master"), int(Tavrix::kestoConfig::SyncExtMaster));
    box->addItem(tr("SYN1 Rise"), int(Tavrix::kestoConfig::SyncSyn1Rise));
    box->addItem(tr("SYN2 Rise"), int(Tavrix::kestoConfig::SyncSyn2Rise));
    box->addItem(tr("SYN1 Fall"), int(Tavrix::kestoConfig::SyncSyn1Fall));
    box->addItem(tr("SYN2 Fall"), int(Tavrix::kestoConfig::SyncSyn2Fall));
    setComboBoxItemByData(box, value);
}

// Selects the item by its data. An unknown value gives -1 from findData and thus selects the first
// item, so the current data is valid for any filled box.
void KestoConfigDialog::setComboBoxItemByData(QComboBox *box, int value)
{
    box->setCurrentIndex(qMax(0, box->findData(value)));
}

// Mirrors the rows into the all-channels row: a common value is shown, a differing one as partial
// tick, empty selection or blank number. It does nothing while an all-channels change is being
// passed on.
void KestoConfigDialog::updateAllChState()
{
    if (!m_rowLock.tryLock())
        return;
    // A lower row serves as the yardstick because no differential pair can block it.
    const ChUi &first = m_chUi.first();
    const Qt::CheckState state = first.enabled->checkState();
    const int mode = first.mode->currentData().toInt();
    const int range = first.range->currentData().toInt();
    const int avg = first.avg->value();
    bool sameState = true, sameMode = true, sameRange = true, sameAvg = true;
    for (const ChUi &ui : qAsConst(m_chUi)) {
        // Blocked partners are forced to be unticked and would otherwise make the tick partial
        // although the user cannot change them.
        if (!(ui.enabled->flags() & Qt::ItemIsEnabled))
            continue;
        sameState = sameState && ui.enabled->checkState() == state;
        sameMode = sameMode && ui.mode->currentData().toInt() == mode;
        sameRange = sameRange && ui.range->currentData().toInt() == range;
        sameAvg = sameAvg && ui.avg->value() == avg;
    }
    m_allChUi.enabled->setCheckState(sameState ? state : Qt::PartiallyChecked);
    if (sameMode)
        setComboBoxItemByData(m_allChUi.mode, mode);
    else
        m_allChUi.mode->setCurrentIndex(-1);
    if (sameRange)
        setComboBoxItemByData(m_allChUi.range, range);
    else
        m_allChUi.range->setCurrentIndex(-1);
    if (sameAvg) {
        m_allChUi.avg->setMinimum(1);
        m_allChUi.avg->setSpecialValueText(tr("Off"));
        m_allChUi.avg->setValue(avg);
    } else {
        // The minimum must drop before the value, or -1 would be clamped to 1. The special text is
        // a space because Qt treats an empty one as none and would show -1.
        m_allChUi.avg->setMinimum(-1);
        m_allChUi.avg->setSpecialValueText(QStringLiteral(" "));
        m_allChUi.avg->setValue(-1);
    }
    m_rowLock.unlock();
}

// Finds the row by comparing widget addresses; null or a foreign object gives -1.
int KestoConfigDialog::rowOfWidget(QObject *w) const
{
    for (int i = 0; i < m_chUi.size(); ++i) {
        const ChUi &ui = m_chUi.at(i);
        if (w == ui.mode || w == ui.range || w == ui.avg)
            return i;
    }
    return -1;
}

// Blocked rows need no test of their own, as blocking has already unticked them.
int KestoConfigDialog::checkedRows() const
{
    int n = 0;
    for (const ChUi &ui : m_chUi) {
        if (ui.enabled->checkState() == Qt::Checked)
            ++n;
    }
    return n;
}
