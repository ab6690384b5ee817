/*
 * Drives one acquisition module through the C module API and turns its return codes into Error
 * values. Opening fills in the module's info, configuring writes the settings step by step, and
 * then ADC input and output generation run over one shared stream start and stop. The flags
 * m_adcRunning and m_outRunning, guarded by m_streamLock, decide who really starts or stops the
 * module: the first user starts it and the last one stops it. Received words pass through
 * m_receiver, which cuts them into whole frames, and output blocks pass through m_sender, which
 * keeps what the module did not take yet.
 */
#include "kesto/kesto.h"

#include "core/log.h"
#include "core/stderrors.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestoinfo.h"
#include "kesto/kestotypeinfo.h"
#include "output/devoutsyncmodeimplcycle.h"
#include "output/devoutsyncmodeimplstream.h"
#include "output/outramsignalgenerator.h"


#include <climits>
#include <cstring>

namespace Tavrix {

namespace {
constexpr unsigned StreamAdc = KESTO_STREAM_ADC;
constexpr unsigned StreamDac1 = KESTO_STREAM_DAC1;
constexpr unsigned StreamDac2 = KESTO_STREAM_DAC2;
constexpr unsigned StreamDout = KESTO_STREAM_DOUT;
constexpr unsigned StreamAllOut = KESTO_STREAM_ALL_OUT;
// Used for single DAC writes and for streamed blocks alike, so both convert a given voltage with
// the same processing flags.
constexpr unsigned ProcVoltsCalibr = KESTO_PROC_VOLTS | KESTO_PROC_CALIBR;
} // namespace

// The record becomes this object's own: the destructor and setNewDevrecord() release it through
// the API. The receiver and sender only store the device pointer here, so passing a half-built
// object is fine as long as neither is used before construction ends.
kesto::kesto(const KestoDevRecord &record, const kestoInfo *info, QObject *parent)
    : Device(new kestoConfig(), info, parent), DevAdc(this, unsigned(info->type()->adc()->adcChannelsCnt())),
      DevOutSync(this), m_handle(Kesto_Create()), m_record(record), m_receiver(this), m_sender(this)
{
    // The stream and cycle interfaces are private bases, so these casts compile only inside the
    // class; the modes reach the output hooks through them.
    outSyncAddMode(new DevOutSyncModeImplStream(this, static_cast<DevOutSyncIfaceStream *>(this)));
    outSyncAddMode(new DevOutSyncModeImplCycle(this, static_cast<DevOutSyncIfaceCycle *>(this)));
}

kesto::~kesto()
{
    // A stream thread still running would call the hooks of a half-destroyed device.
    if (outSyncGenRunning())
        outSyncGenStop();
    Kesto_Free(m_handle);
    Kesto_FreeDevRecordList(&m_record, 1);
}

// Callers pass API results straight in, since 0 maps to success. With the prefix "Setup sync mode"
// the text reads "Setup sync mode: " followed by the API's own words.
Error kesto::error(int code, const QString &prefix)
{
    if (code == 0)
        return Error::Success();
    const QString text = QString::fromUtf8(Kesto_GetErrorString(code));
    return Error(code, prefix.isEmpty() ? text : prefix + QStringLiteral(": ") + text,
                 Error::ErrorTypeModuleApi);
}

int kesto::iface() const
{
    switch (m_record.iface) {
    case KESTO_IFACE_USB:
        return DeviceInterfaceUsb;
    case KESTO_IFACE_ETH:
        return DeviceInterfaceEthernet;
    case KESTO_IFACE_PCIE:
        return DeviceInterfacePci;
    default:
        return DeviceInterfaceUnknown;
    }
}

QString kesto::location() const
{
    // The location is a fixed-size array that may be filled to its last byte without a terminator,
    // so the length is bounded by the array size.
    return QString::fromUtf8(m_record.location, int(strnlen(m_record.location, sizeof(m_record.location))));
}

bool kesto::supportCustomOutFreq() const
{
    // As with the API's other results, 0 means yes here and any other code counts as not
    // supported.
    return Kesto_CheckFeature(m_handle, KESTO_FEATURE_OUT_FREQ) == 0;
}

const kestoConfig *kesto::devspecConfig() const
{
    // Null when the current configuration is of another class, so callers have to check the
    // result.
    return dynamic_cast<const kestoConfig *>(config());
}

const kestoInfo *kesto::devspecInfo() const
{
    return dynamic_cast<const kestoInfo *>(info());
}

void kesto::setNewDevrecord(const KestoDevRecord &record)
{
    // The old record is released before it is overwritten; afterwards nothing would point to its
    // resources any more. The new one is used by the next real open, while a module already open
    // keeps its handle.
    Kesto_FreeDevRecordList(&m_record, 1);
    m_record = record;
}

DevOutSyncConfig *kesto::outSyncConfigMutable() const
{
    return dynamic_cast<kestoConfig *>(configMutable());
}

Error kesto::protOpen()
{
    // The handle holds its module already. Opening it again would be refused,
    // and closing after that refusal would leave a device open in name only.
    // A module that stopped answering is let go and opened anew.
    if (m_opened) {
        if (!isLost())
            return Error::Success();
        Kesto_Close(m_handle);
        m_opened = false;
    }
    // The raw code is kept apart from err, because err may later hold a failure of the information
    // query, and the cleanup below has to know whether the open itself worked.
    const int openRes = Kesto_OpenByDevRecord(m_handle, &m_record);
    Error err = error(openRes);
    KestoDevInfo devInfo;
    std::memset(&devInfo, 0, sizeof(devInfo));
    if (err.isSuccess())
        err = error(Kesto_GetDevInfo(m_handle, &devInfo));
    if (!err.isSuccess()) {
        // Only a module this call opened is closed again.
        if (openRes == KESTO_ERR_OK)
            Kesto_Close(m_handle);
        return err;
    }
    // Reached only when both the open and the query succeeded. The run flags and the stream mask
    // describe the module, so they start afresh with it; a flag left from an earlier session would
    // make the next start skip streamsStart().
    m_opened = true;
    m_outStreamsMask = 0;
    m_outRunning = false;
    m_adcRunning = false;
    setDevicInfo(createInfo(devInfo));
    return err;
}

// Goes between the API and error() for calls that may find the module gone. The lost mark is what
// lets protOpen() close a handle that still counts as open and open it again.
Error kesto::moduleError(int code)
{
    if (code == KESTO_ERR_DEVICE_LOST)
        setLost(true);
    return error(code);
}

Error kesto::protClose()
{
    // The module counts as closed even when the API reports a failure, so the next protOpen()
    // makes a real attempt instead of returning early.
    const Error err = error(Kesto_Close(m_handle));
    m_opened = false;
    return err;
}

// The steps form a chain: each runs only if those before it succeeded, so the first failure is the
// one returned and the final Kesto_Configure() is not reached with settings half written.
Error kesto::protConfigure(const DeviceConfig *cfg)
{
    const auto *kc = dynamic_cast<const kestoConfig *>(cfg);
    if (!kc)
        return StdErrors::InvalidConfigType();

    Error err;
    if (kc->blackfinEnabled()) {
        err = error(Kesto_BfLoadFirmware(m_handle, kc->blackfinFirmFile().toUtf8().constData()),
                    tr("Load blackfin firmware"));
    } else {
        err = error(Kesto_SetMode(m_handle, KESTO_MODE_FPGA), tr("Setup FPGA mode"));
    }

    // Enabled channels get consecutive logical numbers. With channels 0, 3 and 5 enabled, they
    // become logical channels 0, 1 and 2, and the count set after the loop is 3.
    unsigned lch = 0;
    for (int ch = 0; err.isSuccess() && ch < DevAdcStdSeq32Config::ChannelsCnt; ++ch) {
        if (!kc->adcChEnabled(ch))
            continue;
        const int mode = kc->adcChMode(ch);
        // Modes 0 and 2 go to the API unchanged; any other value is sent as 1.
        const unsigned apiMode = (mode == 0 || mode == 2) ? unsigned(mode) : 1u;
        err = error(Kesto_SetLChannel(m_handle, lch, unsigned(ch), apiMode, unsigned(kc->adcChRangeNum(ch)),
                                      unsigned(kc->adcChAvg(ch))),
                    tr("Setup channel %1 parameters").arg(ch + 1));
        if (err.isSuccess())
            ++lch;
    }
    if (err.isSuccess())
        err = error(Kesto_SetLChannelCount(m_handle, lch), tr("Setup channels count"));
    if (err.isSuccess())
        err = error(Kesto_SetSyncMode(m_handle, unsigned(kc->syncFreqMode())), tr("Setup sync mode"));
    if (err.isSuccess())
        err = error(Kesto_SetSyncStartMode(m_handle, unsigned(kc->syncStartMode())),
                    tr("Setup sync start mode"));
    if (err.isSuccess())
        err = error(Kesto_SetRefFreq(m_handle, kc->refFreqInternal()), tr("Setup reference frequency"));
    if (err.isSuccess())
        err = error(Kesto_SetExtRefFreqValue(m_handle, kc->refFreqExternal()),
                    tr("Setup external reference frequency value"));
    if (err.isSuccess()) {
        // The API takes these by address, so it gets local copies and the configuration stays as
        // it was.
        double adcFreq = kc->adcFreq();
        double chFreq = kc->adcChFreq();
        err = error(Kesto_SetAdcFreq(m_handle, &adcFreq, &chFreq), tr("Setup adc frequency"));
    }
    if (err.isSuccess()) {
        // Modules without switchable pull-ups answer "not supported"; that is fine.
        int res = Kesto_SetDigInPullup(m_handle, kc->pullups());
        if (res == KESTO_ERR_NOT_SUPPORTED)
            res = 0;
        err = error(res, tr("Setup pullup resistors"));
    }
    if (err.isSuccess()) {
        double outFreq = kc->outSyncGenFreq();
        err = error(Kesto_SetOutFreq(m_handle, &outFreq), tr("Setup output frequency"));
    }
    if (err.isSuccess())
        err = error(Kesto_Configure(m_handle, 0));
    return err;
}

bool kesto::adcIsRunning() const
{
    // A result of 0 means running; an error code therefore reads as not running.
    return Kesto_IsRunning(m_handle) == 0;
}

Error kesto::adcEnable()
{
    return moduleError(Kesto_StreamsEnable(m_handle, StreamAdc));
}

Error kesto::adcDisable()
{
    return moduleError(Kesto_StreamsDisable(m_handle, StreamAdc));
}

Error kesto::streamsStart()
{
    return moduleError(Kesto_StreamsStart(m_handle));
}

Error kesto::streamsStop()
{
    return moduleError(Kesto_StreamsStop(m_handle));
}

// The receiver is reset before the streams start, so words kept from an earlier run cannot shift
// the channel order of the new one. If output already runs, the module is started and only the
// flag is set.
Error kesto::protAdcStart()
{
    const DevAdcConfig *cfg = adcConfig();
    m_receiver.reset(cfg ? cfg->adcEnabledChCnt() : 0);
    std::lock_guard<std::mutex> lock(m_streamLock);
    const Error err = m_outRunning ? Error::Success() : streamsStart();
    if (err.isSuccess())
        m_adcRunning = true;
    return err;
}

// The flag is cleared first and stays cleared even if the stop fails. While output still runs the
// module is left alone, and the later output stop ends the streams.
Error kesto::protAdcStop()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_adcRunning = false;
    return m_outRunning ? Error::Success() : streamsStop();
}

Error kesto::privOutStreamStart()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    const Error err = m_adcRunning ? Error::Success() : streamsStart();
    if (err.isSuccess())
        m_outRunning = true;
    return err;
}

// Assigning new vectors gives the memory back, not just the contents. Words still pending in the
// sender are dropped, so a caller that needs them sent has to flush first.
void kesto::releaseSendBuffers()
{
    m_sender.clear();
    m_sendWords = QVector<unsigned>();
    m_sendDac1 = QVector<double>();
    m_sendDac2 = QVector<double>();
}

// The buffers are released outside the lock: they belong to the sending thread, and the lock
// guards only the run flags and the stream start and stop.
Error kesto::privOutStreamStop(unsigned)
{
    releaseSendBuffers();
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_outRunning = false;
    return m_adcRunning ? Error::Success() : streamsStop();
}

Error kesto::privOutCycleGenStart()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    // Unlike the stream start, this also accepts output that is already running, as when a new
    // cycle was loaded over the current one; no second start is issued then.
    const Error err = (m_adcRunning || m_outRunning) ? Error::Success() : streamsStart();
    if (err.isSuccess())
        m_outRunning = true;
    return err;
}

Error kesto::privOutCycleGenStop()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_outRunning = false;
    return m_adcRunning ? Error::Success() : streamsStop();
}

Error kesto::protInAsyncDig(unsigned *value)
{
    return moduleError(Kesto_AsyncInDig(m_handle, value));
}

Error kesto::protOutAsyncDac(int ch, double value)
{
    return moduleError(Kesto_AsyncOutDac(m_handle, ch, value, ProcVoltsCalibr));
}

Error kesto::protOutAsyncDig(unsigned value, unsigned mask)
{
    return moduleError(Kesto_AsyncOutDig(m_handle, value, mask));
}

// The API returns one number with two meanings: negative is an error code, otherwise it is the
// count of words received, which may be less than asked for. On an error *got is not written.
Error kesto::rawWordsReceive(unsigned *words, unsigned count, unsigned tout, unsigned *got)
{
    const int res = Kesto_Recv(m_handle, words, count, tout);
    if (res < 0)
        return moduleError(res);
    *got = unsigned(res);
    return Error::Success();
}

void kesto::framesArrived()
{
    if (const DevAdcConfig *cfg = adcConfig()) {
        for (int ch : cfg->adcEnabledChannels())
            adcSetChStatus(ch, ChStatusOk);
    }
}

// With three channels enabled and 1000 words received, 999 are converted and one is kept for the
// next call. Receiving no whole frame is a success with a size of 0, not an error.
Error kesto::adcGetData(double *data, unsigned size, unsigned, unsigned tout, unsigned *recvdSize)
{
    unsigned *words = nullptr;
    unsigned count = 0;
    // The receiver counts in int, so a larger size is cut to INT_MAX first.
    Error err = m_receiver.getFrames(int(qMin(size, unsigned(INT_MAX))), tout, &words, &count);
    if (err.isSuccess() && count > 0) {
        err = error(Kesto_ProcessAdcData(m_handle, words, data, &count, KESTO_PROC_VOLTS));
        if (!err.isSuccess())
            Log::instance()->error(tr("Process data error"), err, this);
    }
    if (err.isSuccess() && recvdSize)
        *recvdSize = count;
    return err;
}

Error kesto::rawWordsSend(const unsigned *words, unsigned count, unsigned tout, unsigned *sent)
{
    const int res = Kesto_Send(m_handle, words, count, tout);
    if (res < 0)
        return moduleError(res);
    *sent = unsigned(res);
    return Error::Success();
}

// A success means the block was accepted, not that all of it has gone out: the sender may keep a
// rest. The next block is refused with DataSendInProgress until that rest is sent, and the caller
// then has to offer the same block again.
Error kesto::privOutSyncSendData(const double *dacData, unsigned dacSize, const unsigned *digData,
                                 unsigned digSize, unsigned, unsigned tout)
{
    // The default timeout grows with the block: 2000 DAC values and 1000 digital words give 3 +
    // 3000 = 3003 ms.
    if (tout == 0)
        tout = (dacSize + digSize) / 1000 + 3000;
    if (m_sender.pending() > 0) {
        const Error err = m_sender.putFrames(nullptr, 0, tout, nullptr);
        if (!err.isSuccess())
            return err;
        if (m_sender.pending() > 0)
            return StdErrors::DataSendInProgress();
    }

    // The buffers stay allocated from block to block of a run: a streamed run
    // sends blocks of one size every second.
    QVector<unsigned> &words = m_sendWords;
    words.resize(int(dacSize + digSize));
    int res = 0;
    if ((m_outStreamsMask & (StreamDac1 | StreamDac2)) == (StreamDac1 | StreamDac2)) {
        // Interleaved channel 1 / channel 2 values are split into one array per DAC.
        const unsigned points = dacSize / 2;
        // For dacSize 2000 there are 1000 points, and values 0, 2, 4 go to the first array while
        // 1, 3, 5 go to the second.
        m_sendDac1.resize(int(points));
        m_sendDac2.resize(int(points));
        double *dac1 = m_sendDac1.data();
        double *dac2 = m_sendDac2.data();
        for (unsigned i = 0; i < points; ++i) {
            dac1[i] = dacData[2 * i];
            dac2[i] = dacData[2 * i + 1];
        }
        res = Kesto_PrepareData(m_handle, dac1, dac2, digData, points, ProcVoltsCalibr, words.data());
    } else {
        const unsigned points = dacSize > 0 ? dacSize : digSize;
        // At most one DAC is enabled here, so its values need no splitting and the same array is
        // passed for both. A purely digital block takes its point count from digSize.
        res = Kesto_PrepareData(m_handle, dacData, dacData, digData, points, ProcVoltsCalibr, words.data());
    }
    if (res < 0) {
        const Error err = error(res);
        Log::instance()->error(tr("Prepare data error"), err, this);
        return err;
    }

    // The whole block counts as one frame. If 1000 of 3000 words go out, the other 2000 are kept
    // as pending; if none go out, all 3000 are.
    m_sender.startBlock(words.size());
    return m_sender.putFrames(words.constData(), words.size(), tout, nullptr);
}

// Makes one attempt per call. DataSendInProgress means words are still left and the caller has to
// call again.
Error kesto::privOutSyncFlushData(unsigned tout)
{
    if (m_sender.pending() > 0) {
        const Error err = m_sender.putFrames(nullptr, 0, tout, nullptr);
        if (!err.isSuccess())
            return err;
        if (m_sender.pending() > 0)
            return StdErrors::DataSendInProgress();
    }
    m_sender.clear();
    return Error::Success();
}

bool kesto::privOutSyncUnderflowOccured() const
{
    unsigned status = 0;
    // A failed status query reads as no underflow.
    return Kesto_OutGetStatusFlags(m_handle, &status) == 0 && (status & KESTO_OUT_STATUS_UNDERFLOW);
}

// Works out the wanted streams from the channels with a valid signal, then switches only the
// difference. If DAC1 and DAC2 are enabled while DAC1 and digital output are wanted, digital
// output is enabled and DAC2 disabled.
Error kesto::setOutStreams()
{
    unsigned mask = 0;
    const kestoTypeInfo *type = dynamic_cast<const kestoTypeInfo *>(devTypeInfo());
    if (type && type->outDacChannelsCnt() >= 2) {
        if (outSyncDacValidRamSignal(0))
            mask |= StreamDac1;
        if (outSyncDacValidRamSignal(1))
            mask |= StreamDac2;
    }
    const DevOutSyncConfig *cfg = outSyncConfigMutable();
    for (int line = 0; cfg && line < cfg->outSyncDigChCnt(); ++line) {
        if (outSyncDigValidRamSignal(line)) {
            // All digital lines share one stream, so the first line with a signal settles it.
            mask |= StreamDout;
            break;
        }
    }

    unsigned enabled = 0;
    Error err = error(Kesto_GetEnabledStreams(m_handle, &enabled));
    // Keeps only the output bits, so the ADC stream is not disabled along with unused outputs.
    enabled &= StreamAllOut;
    if (err.isSuccess() && (mask & ~enabled))
        err = error(Kesto_StreamsEnable(m_handle, mask & ~enabled));
    if (err.isSuccess() && (enabled & ~mask))
        err = error(Kesto_StreamsDisable(m_handle, enabled & ~mask));
    // privOutSyncSendData() reads this mask to tell interleaved DAC data from single-channel data,
    // so it changes only once the module has taken the new set.
    if (err.isSuccess())
        m_outStreamsMask = mask;
    return err;
}

Error kesto::privOutStreamInit()
{
    return setOutStreams();
}

unsigned kesto::privOutStreamPreloadPoints()
{
    const kestoConfig *cfg = devspecConfig();
    // As many points as the generation frequency, which is one second of output.
    return cfg ? unsigned(cfg->outSyncGenFreq()) : 0;
}

unsigned kesto::outWordsPerPoint(const OutRamSignalGenerator *gen)
{
    if (!gen)
        return 0;
    return unsigned(gen->dacSignals().size()) + (gen->digSignals().isEmpty() ? 0u : 1u);
}

Error kesto::privOutCycleLoadStart(const OutRamSignalGenerator *gen, size_t points)
{
    Error err = setOutStreams();
    if (err.isSuccess()) {
        const size_t words = points * outWordsPerPoint(gen);
        // Checked in size_t before the cast below, which would otherwise cut a huge cycle down to
        // a small, wrong size. Two DAC signals plus digital lines over 1000 points need 3000
        // words.
        if (words > UINT_MAX)
            return error(KESTO_ERR_CYCLE_SIZE);
        err = error(Kesto_OutCycleLoadStart(m_handle, unsigned(words)));
    }
    return err;
}

Error kesto::privOutCycleLoadFinish()
{
    releaseSendBuffers();
    // A cycle set up for the next start would wait for ever when the ADC
    // already keeps the module running: no further start comes then, so the
    // cycle replaces the output at once.
    std::lock_guard<std::mutex> lock(m_streamLock);
    // Read under the lock, which is held until the setup call returns, so the ADC cannot start or
    // stop between the decision and its use.
    const bool moduleRunning = m_outRunning || m_adcRunning;
    return error(Kesto_OutCycleSetup(m_handle, moduleRunning ? 0u : KESTO_CYCLE_SETUP_ON_START));
}

Error kesto::privOutCycleGenStopRequest(unsigned tout)
{
    return error(Kesto_OutCycleStop(m_handle, tout));
}

} // namespace Tavrix
