// KestoSim_ entry points: control of the simulated world for tests and demonstrations.
#include "kestosim.h"

#include "world.h"

#include <fstream>
#include <sstream>

using namespace kestosim;

namespace {

// Gives tests a C interface to the one shared World: arguments are checked here, text is turned
// into a world, fault or signal, and the result goes to World::instance() or to a module found by
// serial. Errors found here pass through fail, which returns the code and keeps the text for
// KestoSim_LastError. That text is kept per thread, so fetch it on the thread whose call failed.
// Some successful calls leave an old text in place, so judge success by the returned code.
thread_local std::string lastError;

int fail(int code, const std::string &text)
{
    lastError = text;
    return code;
}

// Runs f on the named module; an unknown serial is an error.
template <class F> int withSerial(const char *serial, F f)
{
    if (!serial)
        return fail(KESTO_ERR_INVALID_PARAMETER, "no serial given");
    // The shared_ptr keeps the module alive while f runs, even if another thread replaces the
    // world meanwhile.
    std::shared_ptr<Module> m = World::instance().findSerial(serial);
    if (!m)
        return fail(KESTO_ERR_DEVICE_NOT_FOUND, std::string("no module with serial ") + serial);
    // Cleared before f rather than after, so a text that f sets through fail survives the return.
    lastError.clear();
    return f(m);
}

} // namespace

extern "C" {

int KestoSim_LoadWorld(const char *text)
{
    if (!text)
        return fail(KESTO_ERR_INVALID_PARAMETER, "no world text given");
    std::string error;
    int err = World::instance().load(text, &error);
    return err == KESTO_ERR_OK ? (lastError.clear(), KESTO_ERR_OK) : fail(err, error);
}

int KestoSim_LoadWorldFile(const char *path)
{
    if (!path)
        return fail(KESTO_ERR_INVALID_PARAMETER, "no world file given");
    std::ifstream file(path);
    if (!file)
        return fail(KESTO_ERR_INVALID_PARAMETER, std::string("cannot read world file ") + path);
    std::stringstream text;
    text << file.rdbuf();
    return KestoSim_LoadWorld(text.str().c_str());
}

int KestoSim_ResetWorld(void)
{
    std::string error;
    int err = World::instance().reset(&error);
    return err == KESTO_ERR_OK ? (lastError.clear(), KESTO_ERR_OK) : fail(err, error);
}

const char *KestoSim_LastError(void)
{
    // The pointer leads into this thread's string: copy the text before the next call that sets or
    // clears it.
    return lastError.c_str();
}

const char *KestoSim_DefaultWorldText(void)
{
    return defaultWorldText();
}

int KestoSim_SetSpeed(double speed)
{
    // NaN is unequal to itself and fails the first test; the second also turns away positive
    // infinity. Negative speeds pass: -3.0 reaches the world as -1.0, while 0.0 stays 0.0.
    if (!(speed == speed) || speed > 1e6)
        return fail(KESTO_ERR_INVALID_PARAMETER, "invalid speed");
    World::instance().setSpeedOverride(speed < 0.0 ? -1.0 : speed);
    return KESTO_ERR_OK;
}

double KestoSim_Speed(void)
{
    return World::instance().speed();
}

int KestoSim_AddFault(const char *desc)
{
    if (!desc)
        return fail(KESTO_ERR_INVALID_PARAMETER, "no fault given");
    FaultSpec f;
    std::string error;
    if (!parseFault(desc, &f, &error))
        return fail(KESTO_ERR_INVALID_PARAMETER, error);
    lastError.clear();
    return World::instance().addFault(f);
}

int KestoSim_RemoveFault(int id)
{
    return World::instance().removeFault(id) ? KESTO_ERR_OK
                                             : fail(KESTO_ERR_INVALID_PARAMETER, "no such fault");
}

int KestoSim_ClearFaults(void)
{
    World::instance().clearFaults();
    return KESTO_ERR_OK;
}

int KestoSim_FaultHits(int id)
{
    return World::instance().faultHits(id);
}

int KestoSim_AttachModule(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        // The flag changes before serviceUpdate, so the update finds the module's new state.
        m->setAttached(true);
        World::instance().serviceUpdate(m);
        return KESTO_ERR_OK;
    });
}

int KestoSim_DetachModule(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        m->setAttached(false);
        World::instance().serviceUpdate(m);
        return KESTO_ERR_OK;
    });
}

int KestoSim_SvcAnnounce(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        m->setAnnounced(true);
        World::instance().serviceUpdate(m);
        return KESTO_ERR_OK;
    });
}

int KestoSim_SvcWithdraw(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        m->setAnnounced(false);
        World::instance().serviceUpdate(m);
        return KESTO_ERR_OK;
    });
}

int KestoSim_SvcChange(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        // No module state changes here; the extra true sets this call apart from the attach and
        // announce updates.
        World::instance().serviceUpdate(m, true);
        return KESTO_ERR_OK;
    });
}

int KestoSim_SetChannelSignal(const char *serial, unsigned phyCh, const char *desc)
{
    return withSerial(serial, [&](const std::shared_ptr<Module> &m) {
        SignalSpec s;
        std::string error;
        // The serial is looked up first, so an unknown serial is reported even when desc is null
        // too.
        if (!desc || !parseSignal(desc, &s, &error))
            return fail(KESTO_ERR_INVALID_PARAMETER, desc ? error : "no signal given");
        return m->setInput(phyCh, s) ? KESTO_ERR_OK : fail(KESTO_ERR_INVALID_CHANNEL, "invalid channel");
    });
}

int KestoSim_InBootloader(const char *serial)
{
    // Ticking first lets the answer reflect whatever the tick changed.
    World::instance().tick();
    return withSerial(serial, [](const std::shared_ptr<Module> &m) { return m->inBootloader() ? 1 : 0; });
}

int KestoSim_RestartModule(const char *serial)
{
    return withSerial(serial, [](const std::shared_ptr<Module> &m) {
        World::instance().restartFromBootloader(m);
        return KESTO_ERR_OK;
    });
}

int KestoSim_GetOutputs(const char *serial, double *dac1, double *dac2, unsigned *dig)
{
    return withSerial(serial, [&](const std::shared_ptr<Module> &m) {
        m->outputs(dac1, dac2, dig);
        return KESTO_ERR_OK;
    });
}

} // extern "C"
