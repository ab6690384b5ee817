// Kesto_ entry points: argument and handle checks, then the module does the work.
#include "kestoapi.h"

#include "handles.h"
#include "world.h"

#include <cstring>

using namespace kestosim;

namespace {

// Tells whether a record still carries its marker and a check word that ties the module key in
// internal[1] to the interface. The caller must have ruled out null, since rec is read at once.
bool recordValid(const KestoDevRecord *rec)
{
    // With internal[1] = 5 and an interface value of 1, internal[3] must be recordMagic ^ 4.
    // Changing the key or the interface alone breaks the match.
    return rec->internal[0] == recordMagic &&
           rec->internal[3] == (recordMagic ^ rec->internal[1] ^ std::uint32_t(rec->iface));
}

} // namespace

extern "C" {

KestoHandle Kesto_Create(void)
{
    World::instance();
    return createHandle();
}

// Closes the module if the handle still has one, so a host need not call Kesto_Close first. The
// result of close() is dropped and no fault is asked for: for a handle that is found the call
// succeeds.
int Kesto_Free(KestoHandle hnd)
{
    std::shared_ptr<HandleState> h = takeHandle(hnd);
    if (!h)
        return KESTO_ERR_INVALID_HANDLE;
    // A call that looked the state up earlier may still hold it. It either copied the module
    // before this lock or finds none afterwards and reports KESTO_ERR_NOT_OPENED. As lk is
    // declared after h, the mutex is unlocked before the last reference can destroy it.
    std::lock_guard<std::mutex> lk(h->mutex);
    if (h->module) {
        h->module->close();
        h->module.reset();
    }
    return KESTO_ERR_OK;
}

// Wipes the records but does not free the array, which stays the caller's. A null list is accepted
// only with size 0.
int Kesto_FreeDevRecordList(KestoDevRecord *list, unsigned size)
{
    if (!list && size > 0)
        return KESTO_ERR_INVALID_PARAMETER;
    for (unsigned i = 0; i < size; ++i)
        std::memset(&list[i], 0, sizeof(KestoDevRecord));
    return KESTO_ERR_OK;
}

// Checks go from the handle to the pointer, the record's content, the handle's state and finally
// the module, so a call with several mistakes reports the first in that order.
int Kesto_OpenByDevRecord(KestoHandle hnd, const KestoDevRecord *rec)
{
    World &world = World::instance();
    world.tick();
    std::shared_ptr<HandleState> h = findHandle(hnd);
    if (!h)
        return KESTO_ERR_INVALID_HANDLE;
    if (!rec)
        return KESTO_ERR_INVALID_PARAMETER;
    if (!recordValid(rec))
        return KESTO_ERR_INVALID_RECORD;
    // Held until the handle is filled in, through module->open() as well. Two threads opening the
    // same handle are thus serialized, and after one succeeds the other gets
    // KESTO_ERR_ALREADY_OPENED.
    std::lock_guard<std::mutex> lk(h->mutex);
    if (h->module)
        return KESTO_ERR_ALREADY_OPENED;
    std::shared_ptr<Module> module = world.find(rec->internal[1]);
    if (!module)
        return KESTO_ERR_DEVICE_NOT_FOUND;
    // Asked before open(), so a fault that strikes here leaves the module unopened and the handle
    // free for another try.
    if (int fault = world.checkFault("Kesto_OpenByDevRecord", module->serial()))
        return fault;
    Connection c;
    c.iface = rec->iface;
    c.ip = rec->ipAddr;
    int err = module->open(c);
    if (err != KESTO_ERR_OK)
        return err;
    // Stored only once open() has succeeded: enterModuleCall takes a non-null module to mean an
    // opened handle. The connection is kept beside it because later calls pass it to access().
    h->module = module;
    h->connection = c;
    return KESTO_ERR_OK;
}

// Detaches the module from the handle but keeps the handle itself, which can be opened again with
// another record.
int Kesto_Close(KestoHandle hnd)
{
    World &world = World::instance();
    std::shared_ptr<HandleState> h = findHandle(hnd);
    if (!h)
        return KESTO_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lk(h->mutex);
    if (!h->module)
        return KESTO_ERR_NOT_OPENED;
    // The move empties h->module, so a second close reports KESTO_ERR_NOT_OPENED, while the local
    // pointer keeps the module alive for close() and serial().
    std::shared_ptr<Module> module = std::move(h->module);
    module->close();
    // The fault is asked for after the work is done: an error returned here still leaves the
    // handle closed.
    return world.checkFault("Kesto_Close", module->serial());
}

int Kesto_GetDevInfo(KestoHandle hnd, KestoDevInfo *info)
{
    // The string is the name under which enterModuleCall asks for a fault, so it has to follow the
    // function's name. The info pointer is not checked here but goes on to the module as given, as
    // do the arguments of the other short wrappers.
    return withModule(hnd, "Kesto_GetDevInfo", [&](Module &m, const Connection &) { return m.info(info); });
}

int Kesto_CheckFeature(KestoHandle hnd, unsigned feature)
{
    return withModule(hnd, "Kesto_CheckFeature",
                      [&](Module &m, const Connection &) { return m.checkFeature(feature); });
}

int Kesto_SetMode(KestoHandle hnd, unsigned mode)
{
    return withModule(hnd, "Kesto_SetMode", [&](Module &m, const Connection &) { return m.setMode(mode); });
}

int Kesto_BfLoadFirmware(KestoHandle hnd, const char *filename)
{
    return withModule(hnd, "Kesto_BfLoadFirmware",
                      [&](Module &m, const Connection &) { return m.bfLoadFirmware(filename); });
}

int Kesto_SetLChannel(KestoHandle hnd, unsigned lch, unsigned phyCh, unsigned mode, unsigned range,
                      unsigned avg)
{
    return withModule(hnd, "Kesto_SetLChannel", [&](Module &m, const Connection &) {
        return m.setLChannel(lch, phyCh, mode, range, avg);
    });
}

int Kesto_SetLChannelCount(KestoHandle hnd, unsigned count)
{
    return withModule(hnd, "Kesto_SetLChannelCount",
                      [&](Module &m, const Connection &) { return m.setLChannelCount(count); });
}

int Kesto_SetSyncMode(KestoHandle hnd, unsigned mode)
{
    // One setter serves both modes: false selects this one, true the start mode set by the next
    // function.
    return withModule(hnd, "Kesto_SetSyncMode",
                      [&](Module &m, const Connection &) { return m.setSyncMode(mode, false); });
}

int Kesto_SetSyncStartMode(KestoHandle hnd, unsigned mode)
{
    return withModule(hnd, "Kesto_SetSyncStartMode",
                      [&](Module &m, const Connection &) { return m.setSyncMode(mode, true); });
}

int Kesto_SetRefFreq(KestoHandle hnd, unsigned freq)
{
    return withModule(hnd, "Kesto_SetRefFreq",
                      [&](Module &m, const Connection &) { return m.setRefFreq(freq); });
}

int Kesto_SetExtRefFreqValue(KestoHandle hnd, double freq)
{
    return withModule(hnd, "Kesto_SetExtRefFreqValue",
                      [&](Module &m, const Connection &) { return m.setExtRefFreq(freq); });
}

int Kesto_SetAdcFreq(KestoHandle hnd, double *adcFreq, double *chFreq)
{
    return withModule(hnd, "Kesto_SetAdcFreq",
                      [&](Module &m, const Connection &) { return m.setAdcFreq(adcFreq, chFreq); });
}

int Kesto_SetDigInPullup(KestoHandle hnd, unsigned pullups)
{
    return withModule(hnd, "Kesto_SetDigInPullup",
                      [&](Module &m, const Connection &) { return m.setPullups(pullups); });
}

int Kesto_SetOutFreq(KestoHandle hnd, double *freq)
{
    return withModule(hnd, "Kesto_SetOutFreq",
                      [&](Module &m, const Connection &) { return m.setOutFreq(freq); });
}

int Kesto_Configure(KestoHandle hnd, unsigned flags)
{
    return withModule(hnd, "Kesto_Configure",
                      [&](Module &m, const Connection &) { return m.configure(flags); });
}

int Kesto_StreamsEnable(KestoHandle hnd, unsigned mask)
{
    return withModule(hnd, "Kesto_StreamsEnable",
                      [&](Module &m, const Connection &) { return m.streamsEnable(mask, true); });
}

int Kesto_StreamsDisable(KestoHandle hnd, unsigned mask)
{
    return withModule(hnd, "Kesto_StreamsDisable",
                      [&](Module &m, const Connection &) { return m.streamsEnable(mask, false); });
}

int Kesto_GetEnabledStreams(KestoHandle hnd, unsigned *mask)
{
    return withModule(hnd, "Kesto_GetEnabledStreams",
                      [&](Module &m, const Connection &) { return m.enabledStreams(mask); });
}

int Kesto_StreamsStart(KestoHandle hnd)
{
    return withModule(hnd, "Kesto_StreamsStart", [&](Module &m, const Connection &) {
        // The speed is fetched anew at each start, and only after the handle checks have passed.
        return m.streamsStart(World::instance().speed());
    });
}

int Kesto_StreamsStop(KestoHandle hnd)
{
    return withModule(hnd, "Kesto_StreamsStop",
                      [&](Module &m, const Connection &) { return m.streamsStop(); });
}

// Handle errors and the module's answer share one return value, so a nonzero result alone does not
// mean that streams run.
int Kesto_IsRunning(KestoHandle hnd)
{
    return withModule(hnd, "Kesto_IsRunning", [&](Module &m, const Connection &) { return m.isRunning(); });
}

int Kesto_Recv(KestoHandle hnd, uint32_t *words, unsigned size, unsigned tout)
{
    return withModule(hnd, "Kesto_Recv", [&](Module &m, const Connection &c) {
        // A second fault point beside the one named after the call. The overflow is forced before
        // recv(), so this same call already meets it. The fault's value serves only as yes or no
        // and is not returned.
        if (World::instance().checkFault("overflow", m.serial()))
            m.forceOverflow();
        return m.recv(words, size, tout, c);
    });
}

int Kesto_Send(KestoHandle hnd, const uint32_t *words, unsigned size, unsigned tout)
{
    return withModule(hnd, "Kesto_Send", [&](Module &m, const Connection &c) {
        World &world = World::instance();
        // Asked before the busy fault, so one call can force an underflow and still be turned away
        // below.
        if (world.checkFault("underflow", m.serial()))
            m.forceUnderflow();
        // Plays a full output buffer: with valid words and a size of 64 the call returns 0 and
        // send() is never reached. Null words or size 0 still give the parameter error, so a
        // host's mistake is not hidden by the fault.
        if (world.checkFault("send_busy", m.serial()))
            return words && size > 0 ? 0 : int(KESTO_ERR_INVALID_PARAMETER);
        return m.send(words, size, tout, c);
    });
}

// Although it works on words the caller already has, it passes the same entry checks as a
// transfer: the handle must be opened and its module reachable. Kesto_PrepareData is bound in the
// same way.
int Kesto_ProcessAdcData(KestoHandle hnd, const uint32_t *words, double *data, unsigned *size, unsigned flags)
{
    return withModule(hnd, "Kesto_ProcessAdcData",
                      [&](Module &m, const Connection &) { return m.processAdc(words, data, size, flags); });
}

int Kesto_PrepareData(KestoHandle hnd, const double *dac1, const double *dac2, const uint32_t *dig,
                      unsigned points, unsigned flags, uint32_t *words)
{
    return withModule(hnd, "Kesto_PrepareData", [&](Module &m, const Connection &) {
        return m.prepare(dac1, dac2, dig, points, flags, words);
    });
}

int Kesto_OutCycleLoadStart(KestoHandle hnd, unsigned size)
{
    return withModule(hnd, "Kesto_OutCycleLoadStart",
                      [&](Module &m, const Connection &) { return m.cycleLoadStart(size); });
}

int Kesto_OutCycleSetup(KestoHandle hnd, unsigned flags)
{
    return withModule(hnd, "Kesto_OutCycleSetup",
                      [&](Module &m, const Connection &) { return m.cycleSetup(flags); });
}

// The handle's mutex is not held while the module works through tout, so other threads can go on
// using the handle meanwhile.
int Kesto_OutCycleStop(KestoHandle hnd, unsigned tout)
{
    return withModule(hnd, "Kesto_OutCycleStop",
                      [&](Module &m, const Connection &) { return m.cycleStop(tout); });
}

int Kesto_OutGetStatusFlags(KestoHandle hnd, unsigned *status)
{
    return withModule(hnd, "Kesto_OutGetStatusFlags",
                      [&](Module &m, const Connection &) { return m.outStatus(status); });
}

// The lambda runs only after the entry checks succeed, so on a handle error or a fault named after
// this call *value keeps what it held before.
int Kesto_AsyncInDig(KestoHandle hnd, unsigned *value)
{
    return withModule(hnd, "Kesto_AsyncInDig",
                      [&](Module &m, const Connection &) { return m.asyncInDig(value); });
}

int Kesto_AsyncOutDac(KestoHandle hnd, int ch, double value, unsigned flags)
{
    return withModule(hnd, "Kesto_AsyncOutDac",
                      [&](Module &m, const Connection &) { return m.asyncOutDac(ch, value, flags); });
}

int Kesto_AsyncOutDig(KestoHandle hnd, unsigned value, unsigned mask)
{
    return withModule(hnd, "Kesto_AsyncOutDig",
                      [&](Module &m, const Connection &) { return m.asyncOutDig(value, mask); });
}

} // extern "C"
