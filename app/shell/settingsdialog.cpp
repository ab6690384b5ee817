/*
 * Fills the widgets once, in the constructor, from the live plugins and from QSettings, and writes
 * them back only in accept(), so rejecting the dialog changes nothing. The plugins are looked up
 * again for each use instead of being held; loading and storing both skip a plugin that is not
 * found. Both directions build the recording keys with the same helper, so they address the same
 * entries.
 */
#include "shell/settingsdialog.h"

#include "ui_settingsdialog.h"

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/recordcontroller.h"
#include "core/units.h"
#include "processing/spectrumplugin.h"
#include "shell/environment.h"

#include <QSettings>

namespace {

// qobject_cast gives null for a null or differently typed plugin, so each caller tests the result.
TavrixStudio::AdcBlockReceivePlugin *blockPlugin()
{
    return qobject_cast<TavrixStudio::AdcBlockReceivePlugin *>(TavrixStudio::Environment::instance()->plugin(
        QLatin1String(TavrixStudio::AdcBlockReceivePlugin::PluginName)));
}

// QSettings reads the slash as a group separator: group "Recording" and key "x" give
// "Recording/x".
QString recordingKey(const char *key)
{
    return QLatin1String(TavrixStudio::RecordController::SettingsGroup) + QLatin1Char('/') + QLatin1String(key);
}

TavrixStudio::SpectrumPlugin *spectrumPlugin()
{
    return qobject_cast<TavrixStudio::SpectrumPlugin *>(TavrixStudio::Environment::instance()->plugin(
        QLatin1String(TavrixStudio::SpectrumPlugin::PluginName)));
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::SettingsDialog)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    const QString suffix = QStringLiteral(" ") + Tavrix::Units::msec()->name();
    m_ui->procBlockTime->setSuffix(suffix);
    m_ui->procIntervaltime->setSuffix(suffix);

    if (TavrixStudio::AdcBlockReceivePlugin *block = blockPlugin()) {
        m_ui->procBlockTime->setValue(block->blockTime());
        m_ui->procIntervaltime->setValue(block->blockInterval());
    } else {
        m_ui->procBlockTime->setEnabled(false);
        m_ui->procIntervaltime->setEnabled(false);
    }

    if (TavrixStudio::SpectrumPlugin *spectrum = spectrumPlugin()) {
        // Both must hold: enabled but with procAviable() false shows an unchecked box.
        m_ui->enSpectralProcessing->setChecked(spectrum->procEnabled() && spectrum->procAviable());
    } else {
        m_ui->enSpectralProcessing->setChecked(false);
        m_ui->enSpectralProcessing->setEnabled(false);
    }

    // Taken by the next recording that starts.
    const QSettings settings;
    using TavrixStudio::RecordController;
    m_ui->recordFiguresLog->setChecked(
        settings.value(recordingKey(RecordController::KeyFiguresLog), false).toBool());
    m_ui->recordDoublePrecision->setChecked(
        settings.value(recordingKey(RecordController::KeyDoublePrecision), false).toBool());
}

SettingsDialog::~SettingsDialog()
{
    // Frees only the struct of widget pointers; the widgets are children of the dialog and go with
    // it.
    delete m_ui;
}

void SettingsDialog::accept()
{
    if (TavrixStudio::AdcBlockReceivePlugin *block = blockPlugin())
        block->setBlockTime(m_ui->procBlockTime->value(), m_ui->procIntervaltime->value());
    if (TavrixStudio::SpectrumPlugin *spectrum = spectrumPlugin())
        spectrum->procSetEnabled(m_ui->enSpectralProcessing->isChecked());
    QSettings settings;
    using TavrixStudio::RecordController;
    settings.setValue(recordingKey(RecordController::KeyFiguresLog), m_ui->recordFiguresLog->isChecked());
    settings.setValue(recordingKey(RecordController::KeyDoublePrecision), m_ui->recordDoublePrecision->isChecked());
    // Comes last because it closes the dialog and emits accepted(): listeners then find the new
    // values already stored.
    QDialog::accept();
}
