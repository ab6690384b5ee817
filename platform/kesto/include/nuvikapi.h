#pragma once
/*
 * Nuvik module API (USB and Ethernet module): enumeration, records by IPv4 address and
 * by network service, network service browsing, Ethernet interface settings and the
 * switch to the bootloader. Library: libnuvikapi.so.1, uses libkestoapi.so.1.
 * Codes and records are those of kestoapi.h.
 *
 * IPv4 addresses are 32-bit numbers in host byte order with the first octet in the most
 * significant byte (127.0.0.1 is 0x7f000001).
 *
 * Threads: a browse context is used by one thread at a time; service records and
 * interface-settings objects may be used from any thread, one thread at a time each.
 */

#include "kestoapi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NUVIK_INSTANCE_NAME_SIZE  64  /* 63 bytes of UTF-8 and the terminating NUL */
#define NUVIK_PASSWORD_SIZE       32  /* at most 31 bytes of UTF-8 */
#define NUVIK_MAC_SIZE            6

/* Browse events. */
#define NUVIK_SVC_EVENT_NONE      0   /* nothing happened within the time-out */
#define NUVIK_SVC_EVENT_ADDED     1
#define NUVIK_SVC_EVENT_REMOVED   2
#define NUVIK_SVC_EVENT_CHANGED   3

typedef struct NuvikBrowseContextTag *NuvikBrowseContext;
typedef struct NuvikSvcRecordTag *NuvikSvcRecord;
typedef struct NuvikEthConfigTag *NuvikEthConfig;

/* ---- records */

/* Enumerates the Nuvik modules on USB; same contract as Pevor_GetDevRecordsList. */
KESTO_API int Nuvik_UsbGetDevRecordsList(KestoDevRecord *list, unsigned size, unsigned flags, unsigned *found);
/* Record of the module answering at ipAddr; KESTO_ERR_HOST_UNREACHABLE at once when none does. */
KESTO_API int Nuvik_MakeDevRecordByIpAddr(KestoDevRecord *rec, uint32_t ipAddr, unsigned flags, unsigned tout);
/* Record of the module behind an announced service (resolves its address). */
KESTO_API int Nuvik_MakeDevRecordByEthSvc(KestoDevRecord *rec, NuvikSvcRecord svc, unsigned flags, unsigned tout);
/* IPv4 address of the module's Ethernet interface (also when opened over USB). */
KESTO_API int Nuvik_GetIpAddr(KestoHandle hnd, uint32_t *addr);

/* ---- network service browsing */

KESTO_API int Nuvik_EthSvcBrowseStart(NuvikBrowseContext *ctx, unsigned flags);
/* Waits up to tout ms for the next event. For events other than NUVIK_SVC_EVENT_NONE
   *svc receives a new service record that the caller releases with Nuvik_EthSvcRecordFree;
   for NUVIK_SVC_EVENT_NONE it receives null. Services present at the start are reported
   as added first. */
KESTO_API int Nuvik_EthSvcBrowseGetEvent(NuvikBrowseContext ctx, NuvikSvcRecord *svc, unsigned *event,
                                         unsigned flags, unsigned tout);
/* Ends browsing and releases the context; records already returned stay valid. */
KESTO_API int Nuvik_EthSvcBrowseStop(NuvikBrowseContext ctx);

/* Copies the NUL-terminated UTF-8 instance name (size: at least NUVIK_INSTANCE_NAME_SIZE). */
KESTO_API int Nuvik_EthSvcRecordGetInstanceName(NuvikSvcRecord svc, char *name, unsigned size);
/* Copies the NUL-terminated serial (size: at least KESTO_SERIAL_SIZE). */
KESTO_API int Nuvik_EthSvcRecordGetDevSerial(NuvikSvcRecord svc, char *serial, unsigned size);
KESTO_API int Nuvik_EthSvcRecordResolveIPv4Addr(NuvikSvcRecord svc, uint32_t *addr, unsigned tout);
/* 0 when both records name the same service instance, 1 when not, or a negative code. */
KESTO_API int Nuvik_EthSvcRecordIsSameInstance(NuvikSvcRecord svc1, NuvikSvcRecord svc2);
KESTO_API int Nuvik_EthSvcRecordFree(NuvikSvcRecord svc);

/* ---- Ethernet interface settings: read into an object, edit it, write it back */

KESTO_API int Nuvik_EthConfigCreate(NuvikEthConfig *cfg);
KESTO_API int Nuvik_EthConfigFree(NuvikEthConfig cfg);
/* KESTO_ERR_NOT_SUPPORTED for modules without Ethernet interface. */
KESTO_API int Nuvik_EthConfigRead(KestoHandle hnd, NuvikEthConfig cfg);
/* passwd: the current password in UTF-8 ("" when none is set); a wrong one gives
   KESTO_ERR_INVALID_PASSWORD and changes nothing. A written address changes where the
   module is reachable; connections over the old address are lost. */
KESTO_API int Nuvik_EthConfigWrite(KestoHandle hnd, NuvikEthConfig cfg, const char *passwd);

KESTO_API int Nuvik_EthConfigGetIPv4Addr(NuvikEthConfig cfg, uint32_t *addr);
KESTO_API int Nuvik_EthConfigGetIPv4Mask(NuvikEthConfig cfg, uint32_t *mask);
KESTO_API int Nuvik_EthConfigGetIPv4Gate(NuvikEthConfig cfg, uint32_t *gate);
KESTO_API int Nuvik_EthConfigGetEnabled(NuvikEthConfig cfg, int *enabled);
KESTO_API int Nuvik_EthConfigGetAutoIPEnabled(NuvikEthConfig cfg, int *enabled);
KESTO_API int Nuvik_EthConfigGetUserMACEnabled(NuvikEthConfig cfg, int *enabled);
KESTO_API int Nuvik_EthConfigGetUserMac(NuvikEthConfig cfg, uint8_t mac[NUVIK_MAC_SIZE]);
KESTO_API int Nuvik_EthConfigGetFactoryMac(NuvikEthConfig cfg, uint8_t mac[NUVIK_MAC_SIZE]);
KESTO_API int Nuvik_EthConfigGetInstanceName(NuvikEthConfig cfg, char *name, unsigned size);

KESTO_API int Nuvik_EthConfigSetIPv4Addr(NuvikEthConfig cfg, uint32_t addr);
KESTO_API int Nuvik_EthConfigSetIPv4Mask(NuvikEthConfig cfg, uint32_t mask);
KESTO_API int Nuvik_EthConfigSetIPv4Gate(NuvikEthConfig cfg, uint32_t gate);
KESTO_API int Nuvik_EthConfigSetEnabled(NuvikEthConfig cfg, int enabled);
KESTO_API int Nuvik_EthConfigSetAutoIPEnabled(NuvikEthConfig cfg, int enabled);
KESTO_API int Nuvik_EthConfigSetUserMACEnabled(NuvikEthConfig cfg, int enabled);
KESTO_API int Nuvik_EthConfigSetUserMac(NuvikEthConfig cfg, const uint8_t mac[NUVIK_MAC_SIZE]);
/* UTF-8, 1 to 63 bytes, without "."; KESTO_ERR_ETH_CONFIG otherwise. */
KESTO_API int Nuvik_EthConfigSetInstanceName(NuvikEthConfig cfg, const char *name);
/* UTF-8, at most 31 bytes; "" removes the password. Takes effect with the next write. */
KESTO_API int Nuvik_EthConfigSetNewPassword(NuvikEthConfig cfg, const char *passwd);

/* ---- maintenance */

/* Restarts the module into its bootloader: every handle on it loses the module, and it
   is closed to this API until the update tool restarts it. */
KESTO_API int Nuvik_SwitchToBootloader(KestoHandle hnd);

#ifdef __cplusplus
}
#endif
