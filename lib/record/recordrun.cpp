/*
 * Builds the description stored with a recording from live devices. addDevice() takes a device's
 * identity and configuration text as one source, then appends one channel per enabled ADC channel,
 * pointing back to it. Run channel numbers follow from the order of the calls, since each device's
 * channels go after those already there.
 */
#include "record/recordrun.h"

#include "core/units.h"
#include "device/devadc.h"
#include "device/devadcconfig.h"
#include "device/devadcstdseq32config.h"
#include "device/device.h"
#include "device/deviceconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace Tavrix {

namespace {

QString modeName(int mode)
{
    switch (mode) {
    case DevAdcStdSeq32Config::ChModeCommon:
        return QStringLiteral("common");
    case DevAdcStdSeq32Config::ChModeDiff:
        return QStringLiteral("differential");
    case DevAdcStdSeq32Config::ChModeZero:
        return QStringLiteral("zero");
    default:
        return QString::number(mode);
    }
}

} // namespace

QString RecordRun::defaultSoftwareVersion()
{
    const QString app = QCoreApplication::applicationVersion();
    return app.isEmpty() ? QStringLiteral(TAVRIX_SOFTWARE_VERSION) : app;
}

// A failure to store or read back the settings also gives an empty text, and addDevice() records
// the device all the same.
QString RecordRun::configurationText(const Device *dev)
{
    if (!dev || !dev->config())
        return QString();
    // The configuration knows how to store itself only into settings: let it
    // write a private INI file and take the text.
    QTemporaryDir dir;
    if (!dir.isValid())
        return QString();
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        // The inner block ends the QSettings object before the file is read back.
        QSettings set(path, QSettings::IniFormat);
        if (!dev->config()->saveConfig(set, dev->devKey()).isSuccess())
            return QString();
        set.sync();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool RecordRun::addDevice(const Device *dev)
{
    DevAdc *adc = dev ? const_cast<Device *>(dev)->devAdc() : nullptr;
    const DevAdcConfig *cfg = adc ? adc->adcConfig() : nullptr;
    // Checked before the first append, so a refused device leaves the run unchanged.
    if (!cfg)
        return false;

    RecordSource src;
    src.devStr = dev->devStr();
    src.devKey = dev->devKey();
    src.typeName = dev->name();
    src.serial = dev->serial();
    src.sampleRate = cfg->adcChFreq();
    src.configuration = configurationText(dev);
    const int srcIdx = sources.size();
    sources.append(src);

    // Null for other configuration types; their mode then comes from adcUnitMode() and is named by
    // its number.
    const auto *seq32 = dynamic_cast<const DevAdcStdSeq32Config *>(cfg);
    for (int i = 0; i < cfg->adcEnabledChCnt(); ++i) {
        // i counts enabled channels, phys is the device's own number: with physical channels 0 and
        // 4 enabled, i = 1 gives phys 4 and, untranslated, the name "Channel 5".
        const int phys = cfg->adcChNum(i);
        RecordChannel ch;
        ch.source = srcIdx;
        ch.physChannel = phys;
        ch.name = QCoreApplication::translate("TavrixStudio::InReceiveLauncher", "Channel ") +
                  QString::number(phys + 1);
        ch.rangeMin = cfg->adcChRangeMinVal(phys);
        ch.rangeMax = cfg->adcChRangeMaxVal(phys);
        const Unit *unit = cfg->adcChUnit(phys);
        // The file is read by tools in any language: volts keep their plain symbol.
        ch.unit = !unit || unit == Units::V() ? QStringLiteral("V") : unit->name();
        ch.unitCode = unit ? unit->code() : 0;
        ch.mode = seq32 ? seq32->adcChMode(phys) : cfg->adcUnitMode(phys);
        ch.modeName = seq32 ? modeName(ch.mode) : QString::number(ch.mode);
        channels.append(ch);
    }
    return true;
}

} // namespace Tavrix
