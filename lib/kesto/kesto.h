#pragma once

#include "device/devadc.h"
#include "device/device.h"
#include "device/devinasyncdig.h"
#include "device/devoutasyncdac.h"
#include "device/devoutasyncdig.h"
#include "kesto/deviceframereceiver.h"
#include "kesto/deviceframesender.h"
#include "output/devoutsync.h"
#include "output/devoutsyncifacecycle.h"
#include "output/devoutsyncifacestream.h"

#include <kestoapi.h>

#include <mutex>
#include <QVector>

namespace Tavrix {

class kestoConfig;
class kestoInfo;

// One module of the family, driven through the module API. Created closed
// from a device record; ADC input and output generation share the module's
// single stream start and stop, which streamLock serialises.
//
// Threads: construction, open, close, configure and single-value I/O run in
// the GUI thread. adcGetData() runs in the acquisition thread, the send hooks
// in the output stream thread (or the GUI thread for cyclic loading). Stream
// starts and stops may come from any of these and take streamLock.
class kesto : public Device,
              public DevAdc,
              public DevOutSync,
              public DevOutAsyncDac,
              public DevOutAsyncDig,
              public DevInAsyncDig,
              private DevOutSyncIfaceStream,
              private DevOutSyncIfaceCycle
{
    Q_OBJECT
    Q_INTERFACES(Tavrix::DevAdc Tavrix::DevOutSync Tavrix::DevOutAsyncDac Tavrix::DevOutAsyncDig
                     Tavrix::DevInAsyncDig Tavrix::DevOutSyncIfaceStream Tavrix::DevOutSyncIfaceCycle)

public:
    // Takes ownership of info (the model's default until the module is opened).
    kesto(const KestoDevRecord &record, const kestoInfo *info, QObject *parent = nullptr);
    ~kesto() override;

    // Success for code 0; otherwise a module API error whose text is the
    // prefix, ": " and the API's text (the API's text alone without prefix).
    static Error error(int code, const QString &prefix = QString());

    int iface() const override;
    QString location() const override;
    bool isOpened() const override { return m_opened; }

    DevOutSync *devOutSync() override { return this; }
    DevOutAsyncDac *devOutAsyncDac() override { return this; }
    DevOutAsyncDig *devOutAsyncDig() override { return this; }
    DevAdc *devAdc() override { return this; }
    DevInAsyncDig *devInAsyncDig() override { return this; }

    KestoHandle devHandle() const { return m_handle; }
    // The module can generate at a rate other than its fixed one.
    bool supportCustomOutFreq() const;
    const kestoConfig *devspecConfig() const;
    const kestoInfo *devspecInfo() const;
    // The resolver found the same module again, maybe through another port.
    void setNewDevrecord(const KestoDevRecord &record);

    DevOutSyncConfig *outSyncConfigMutable() const override;

    // DevAdc
    bool adcIsRunning() const override;
    Error adcEnable() override;
    Error adcDisable() override;
    Error adcGetData(double *data, unsigned size, unsigned flags, unsigned tout,
                     unsigned *recvdSize) override;

protected:
    // Builds the info of the opened module from its information record.
    virtual const kestoInfo *createInfo(const KestoDevInfo &devInfo) const = 0;

    Error protOpen() override;
    Error protClose() override;
    Error protConfigure(const DeviceConfig *cfg) override;

    Error protAdcStart() override;
    Error protAdcStop() override;

    Error protInAsyncDig(unsigned *value) override;
    Error protOutAsyncDac(int ch, double value) override;
    Error protOutAsyncDig(unsigned value, unsigned mask) override;

    // Output hooks
    Error privOutSyncSendData(const double *dacData, unsigned dacSize, const unsigned *digData,
                              unsigned digSize, unsigned flags, unsigned tout) override;
    Error privOutSyncFlushData(unsigned tout) override;
    bool privOutSyncUnderflowOccured() const override;
    Error privOutStreamInit() override;
    Error privOutStreamStart() override;
    Error privOutStreamStop(unsigned tout) override;
    unsigned privOutStreamPreloadPoints() override;
    Error privOutCycleLoadStart(const OutRamSignalGenerator *gen, size_t points) override;
    Error privOutCycleLoadFinish() override;
    Error privOutCycleGenStart() override;
    Error privOutCycleGenStopRequest(unsigned tout) override;
    Error privOutCycleGenStop() override;

    // Number of output words per point of a generator: one per DAC signal and
    // one for all digital lines together.
    static unsigned outWordsPerPoint(const OutRamSignalGenerator *gen);

private:
    friend class DeviceFrameReceiver<kesto, unsigned>;
    friend class DeviceFrameSender<kesto, unsigned>;

    // error(code), noting a module that stopped answering. Any thread.
    Error moduleError(int code);
    Error rawWordsReceive(unsigned *words, unsigned count, unsigned tout, unsigned *got);
    Error rawWordsSend(const unsigned *words, unsigned count, unsigned tout, unsigned *sent);
    // Whole frames arrived: every enabled channel has data.
    void framesArrived();
    // Enables exactly the output streams of the channels that generate.
    Error setOutStreams();
    Error streamsStart();
    Error streamsStop();
    // Frees the conversion buffers of privOutSyncSendData (called by the
    // thread that sent, once a stream or a cycle load is over).
    void releaseSendBuffers();

    KestoHandle m_handle;
    KestoDevRecord m_record;
    bool m_opened = false;
    bool m_adcRunning = false;
    bool m_outRunning = false;
    unsigned m_outStreamsMask = 0;
    // A standard mutex, so that the thread checker sees the hand-over between
    // the receiver, stream and main threads.
    std::mutex m_streamLock;
    DeviceFrameReceiver<kesto, unsigned> m_receiver;
    DeviceFrameSender<kesto, unsigned> m_sender;
    QVector<unsigned> m_sendWords;
    QVector<double> m_sendDac1;
    QVector<double> m_sendDac2;
};

} // namespace Tavrix
