// Nuvik_ entry points for the Ethernet interface settings and the bootloader switch.
#include "nuvikapi.h"

#include "handles.h"
#include "nuvikobjects.h"

#include <cstring>

using namespace kestosim;

namespace kestosim {

ObjectTable<NuvikEthConfigTag> &ethConfigs()
{
    static auto *table = new ObjectTable<NuvikEthConfigTag>; // never destroyed, see svcRecords()
    return *table;
}

} // namespace kestosim

namespace {

// For a valid mask the inverted value is a run of ones from bit 0, and adding 1 then leaves no
// common bit. 0xffffff00 gives 0xff & 0x100 = 0 and passes; 0xff00ff00 gives 0x00ff00ff &
// 0x00ff0100 = 0x00ff0000 and fails. Masks of all zeros and all ones pass too.
bool contiguousMask(std::uint32_t mask)
{
    std::uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

// Runs f on the object behind cfg, or returns an error without calling f if the id is unknown. The
// local shared pointer keeps the object alive while f runs, even if it is freed meanwhile.
template <class F> int withConfig(NuvikEthConfig cfg, F f)
{
    std::shared_ptr<NuvikEthConfigTag> c = ethConfigs().find(cfg);
    return c ? f(*c) : KESTO_ERR_INVALID_PARAMETER;
}

// T is deduced from both the output pointer and the member pointer, so a field of another type
// does not compile.
template <class T> int get(NuvikEthConfig cfg, T *out, T EthSettings::*field)
{
    if (!out)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        *out = c.settings.*field;
        return KESTO_ERR_OK;
    });
}

// Flags are bool inside but int in the API, so get() cannot serve them; the caller receives
// exactly 0 or 1.
int getFlag(NuvikEthConfig cfg, int *out, bool EthSettings::*field)
{
    if (!out)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        *out = c.settings.*field ? 1 : 0;
        return KESTO_ERR_OK;
    });
}

// Any nonzero value, negative ones included, counts as true. Like the other setters it edits only
// the configuration object; the module gets the change through Nuvik_EthConfigWrite().
int setFlag(NuvikEthConfig cfg, int value, bool EthSettings::*field)
{
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        c.settings.*field = value != 0;
        return KESTO_ERR_OK;
    });
}

// Stores the value unchecked, so a rule such as the one for masks has to be applied by the caller
// beforehand.
int setAddr(NuvikEthConfig cfg, std::uint32_t value, std::uint32_t EthSettings::*field)
{
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        c.settings.*field = value;
        return KESTO_ERR_OK;
    });
}

// The caller's buffer must hold NUVIK_MAC_SIZE bytes; an array parameter is just a pointer, so its
// size cannot be checked.
int getMac(NuvikEthConfig cfg, uint8_t *mac, std::array<std::uint8_t, 6> EthSettings::*field)
{
    if (!mac)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        std::memcpy(mac, (c.settings.*field).data(), NUVIK_MAC_SIZE);
        return KESTO_ERR_OK;
    });
}

} // namespace

extern "C" {

// The new object holds default settings, not those of a module; Nuvik_EthConfigRead() fills it.
// The caller releases it with Nuvik_EthConfigFree().
int Nuvik_EthConfigCreate(NuvikEthConfig *cfg)
{
    if (!cfg)
        return KESTO_ERR_INVALID_PARAMETER;
    *cfg = ethConfigs().add(std::make_shared<NuvikEthConfigTag>());
    return KESTO_ERR_OK;
}

int Nuvik_EthConfigFree(NuvikEthConfig cfg)
{
    // The id leaves the table here, so freeing the same configuration twice is refused.
    return ethConfigs().take(cfg) ? KESTO_ERR_OK : KESTO_ERR_INVALID_PARAMETER;
}

int Nuvik_EthConfigRead(KestoHandle hnd, NuvikEthConfig cfg)
{
    std::shared_ptr<NuvikEthConfigTag> c = ethConfigs().find(cfg);
    // With an unknown configuration the handle is still looked up, so that a bad handle is
    // reported in preference to a bad configuration.
    if (!c)
        return findHandle(hnd) ? KESTO_ERR_INVALID_PARAMETER : KESTO_ERR_INVALID_HANDLE;
    return withModule(hnd, "Nuvik_EthConfigRead", [&](Module &m, const Connection &) {
        // Reads into a local copy, which leaves the configuration as it was if the module reports
        // an error.
        EthSettings s;
        int err = m.ethRead(&s);
        if (err == KESTO_ERR_OK) {
            c->settings = s;
            // A new password staged earlier is dropped with the other edits; otherwise the next
            // write would still send it to the module.
            c->newPassword = false;
            c->password.clear();
        }
        return err;
    });
}

// Unlike a read, this looks at the configuration and password arguments only after the module call
// has been admitted, so errors of the handle come first.
int Nuvik_EthConfigWrite(KestoHandle hnd, NuvikEthConfig cfg, const char *passwd)
{
    std::shared_ptr<NuvikEthConfigTag> c = ethConfigs().find(cfg);
    std::shared_ptr<Module> module;
    Connection connection;
    int err = enterModuleCall(hnd, "Nuvik_EthConfigWrite", &module, &connection);
    if (err != KESTO_ERR_OK)
        return err;
    if (!c || !passwd)
        return KESTO_ERR_INVALID_PARAMETER;
    // A null second argument means that no new password was staged. A staged empty password is
    // passed as a pointer to an empty string and so stays distinct from that case.
    err = module->ethWrite(c->settings, c->newPassword ? &c->password : nullptr, passwd);
    // The world is told only after a successful write, so that the service it announces can follow
    // the new settings.
    if (err == KESTO_ERR_OK)
        World::instance().serviceUpdate(module);
    return err;
}

int Nuvik_EthConfigGetIPv4Addr(NuvikEthConfig cfg, uint32_t *addr)
{
    return get(cfg, addr, &EthSettings::ip);
}

int Nuvik_EthConfigGetIPv4Mask(NuvikEthConfig cfg, uint32_t *mask)
{
    return get(cfg, mask, &EthSettings::mask);
}

int Nuvik_EthConfigGetIPv4Gate(NuvikEthConfig cfg, uint32_t *gate)
{
    return get(cfg, gate, &EthSettings::gate);
}

int Nuvik_EthConfigGetEnabled(NuvikEthConfig cfg, int *enabled)
{
    return getFlag(cfg, enabled, &EthSettings::enabled);
}

int Nuvik_EthConfigGetAutoIPEnabled(NuvikEthConfig cfg, int *enabled)
{
    return getFlag(cfg, enabled, &EthSettings::autoIp);
}

int Nuvik_EthConfigGetUserMACEnabled(NuvikEthConfig cfg, int *enabled)
{
    return getFlag(cfg, enabled, &EthSettings::userMacEnabled);
}

int Nuvik_EthConfigGetUserMac(NuvikEthConfig cfg, uint8_t mac[NUVIK_MAC_SIZE])
{
    return getMac(cfg, mac, &EthSettings::userMac);
}

int Nuvik_EthConfigGetFactoryMac(NuvikEthConfig cfg, uint8_t mac[NUVIK_MAC_SIZE])
{
    return getMac(cfg, mac, &EthSettings::factoryMac);
}

int Nuvik_EthConfigGetInstanceName(NuvikEthConfig cfg, char *name, unsigned size)
{
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        const std::string &n = c.settings.instance;
        // The needed size is known only once the configuration is found, hence the check inside
        // the lambda. It must exceed the name length by at least one for the terminator: 10
        // characters need 11 bytes.
        if (!name || size <= n.size())
            return KESTO_ERR_INVALID_PARAMETER;
        std::memcpy(name, n.c_str(), n.size() + 1);
        return KESTO_ERR_OK;
    });
}

int Nuvik_EthConfigSetIPv4Addr(NuvikEthConfig cfg, uint32_t addr)
{
    return setAddr(cfg, addr, &EthSettings::ip);
}

int Nuvik_EthConfigSetIPv4Mask(NuvikEthConfig cfg, uint32_t mask)
{
    // The configuration is looked up even for a bad mask, so an unknown one gives the same error
    // as in the other setters.
    if (!contiguousMask(mask))
        return ethConfigs().find(cfg) ? KESTO_ERR_ETH_CONFIG : KESTO_ERR_INVALID_PARAMETER;
    return setAddr(cfg, mask, &EthSettings::mask);
}

int Nuvik_EthConfigSetIPv4Gate(NuvikEthConfig cfg, uint32_t gate)
{
    return setAddr(cfg, gate, &EthSettings::gate);
}

int Nuvik_EthConfigSetEnabled(NuvikEthConfig cfg, int enabled)
{
    return setFlag(cfg, enabled, &EthSettings::enabled);
}

int Nuvik_EthConfigSetAutoIPEnabled(NuvikEthConfig cfg, int enabled)
{
    // Only the flag changes; the stored address, mask and gateway keep their values.
    return setFlag(cfg, enabled, &EthSettings::autoIp);
}

int Nuvik_EthConfigSetUserMACEnabled(NuvikEthConfig cfg, int enabled)
{
    return setFlag(cfg, enabled, &EthSettings::userMacEnabled);
}

// Stores the address without switching it on; that is a separate flag, set by
// Nuvik_EthConfigSetUserMACEnabled().
int Nuvik_EthConfigSetUserMac(NuvikEthConfig cfg, const uint8_t mac[NUVIK_MAC_SIZE])
{
    if (!mac)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        std::memcpy(c.settings.userMac.data(), mac, NUVIK_MAC_SIZE);
        return KESTO_ERR_OK;
    });
}

int Nuvik_EthConfigSetInstanceName(NuvikEthConfig cfg, const char *name)
{
    if (!name)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        std::string n(name);
        // The name must be non-empty, free of dots and short enough to fit, with its terminator,
        // in NUVIK_INSTANCE_NAME_SIZE bytes. A refused name leaves the old one in place.
        if (n.empty() || n.size() >= NUVIK_INSTANCE_NAME_SIZE || n.find('.') != std::string::npos)
            return KESTO_ERR_ETH_CONFIG;
        c.settings.instance = n;
        return KESTO_ERR_OK;
    });
}

int Nuvik_EthConfigSetNewPassword(NuvikEthConfig cfg, const char *passwd)
{
    if (!passwd)
        return KESTO_ERR_INVALID_PARAMETER;
    return withConfig(cfg, [&](NuvikEthConfigTag &c) {
        std::string p(passwd);
        if (p.size() >= NUVIK_PASSWORD_SIZE)
            return KESTO_ERR_ETH_CONFIG;
        // The flag is what marks a change, since an empty password is accepted too. It stays set
        // after a write and is cleared by a successful Nuvik_EthConfigRead().
        c.newPassword = true;
        c.password = p;
        return KESTO_ERR_OK;
    });
}

int Nuvik_SwitchToBootloader(KestoHandle hnd)
{
    std::shared_ptr<Module> module;
    Connection connection;
    int err = enterModuleCall(hnd, "Nuvik_SwitchToBootloader", &module, &connection);
    if (err != KESTO_ERR_OK)
        return err;
    err = module->switchToBootloader();
    // The world learns of the switch only if the module accepted it; a refused switch leaves the
    // world unchanged.
    if (err == KESTO_ERR_OK)
        World::instance().bootloaderEntered(module);
    return err;
}

} // extern "C"
