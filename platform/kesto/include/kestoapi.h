#pragma once
/*
 * Kesto module API: common calls of the Pevor (PCI Express) and Nuvik (USB/Ethernet)
 * acquisition modules. Library: libkestoapi.so.1.
 *
 * Conventions
 * - Every call returns 0 (KESTO_ERR_OK) on success or a negative KESTO_ERR_* code whose
 *   English text Kesto_GetErrorString() gives. Transfer calls return the number of words
 *   moved instead of 0.
 * - A module is driven through a handle from Kesto_Create() (released by Kesto_Free()).
 *   A handle is opened on a device record (Kesto_OpenByDevRecord) and is then the first
 *   argument of every module call. Null pointers, unknown or freed handles, unopened
 *   handles and calls in the wrong state return error codes; nothing crashes.
 * - Device records are plain fixed-size values that may be copied freely (struct
 *   assignment or memcpy); each copy is released with Kesto_FreeDevRecordList(rec, 1).
 *
 * Threads
 * - Calls on different handles may run concurrently from any threads.
 * - On one handle, Kesto_Recv and Kesto_Send may run in worker threads while another
 *   thread starts or stops the streams or queries the state; a blocked Kesto_Recv or
 *   Kesto_Send returns when the streams are started or stopped, or the module is closed
 *   or lost, with the words moved so far.
 *   Configuration calls on one handle are meant to come from one thread at a time.
 *
 * Module configuration is staged: the Kesto_Set* calls check their arguments and store
 * them; Kesto_Configure() checks the whole set and applies it (not while streams run).
 * The first handle to open a module starts from the power-on defaults: one logical
 * channel (physical channel 1, common ground, range 0, no averaging) at the full rate,
 * 2 MHz internal reference, output at 1 MHz, no stream enabled.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KESTO_API __attribute__((visibility("default")))
#else
#define KESTO_API
#endif

/* ---------------------------------------------------------------- error codes */

#define KESTO_ERR_OK                    0
#define KESTO_ERR_INVALID_PARAMETER    -1  /* null pointer, zero size, value out of range */
#define KESTO_ERR_INVALID_HANDLE       -2  /* not a live handle of Kesto_Create */
#define KESTO_ERR_MEMORY               -3
#define KESTO_ERR_NOT_OPENED           -4  /* the handle has no module opened */
#define KESTO_ERR_ALREADY_OPENED       -5  /* the handle already has a module opened */
#define KESTO_ERR_DEVICE_NOT_FOUND     -6  /* the record's module is not attached any more */
#define KESTO_ERR_INVALID_RECORD       -7  /* the record was not made by this API or was freed */
#define KESTO_ERR_TIMEOUT              -8
#define KESTO_ERR_IO                   -9  /* transfer to or from the module failed */
#define KESTO_ERR_DEVICE_LOST         -10  /* the module was detached or its connection lost */
#define KESTO_ERR_INVALID_CHANNEL     -11  /* logical or physical channel number */
#define KESTO_ERR_INVALID_CH_MODE     -12  /* channel mode (differential only on channels 1-16) */
#define KESTO_ERR_INVALID_RANGE       -13
#define KESTO_ERR_INVALID_AVG         -14  /* averaging count above 128, or above the ADC divider */
#define KESTO_ERR_INVALID_ADC_FREQ    -15
#define KESTO_ERR_INVALID_SYNC_MODE   -16
#define KESTO_ERR_INVALID_REF_FREQ    -17
#define KESTO_ERR_NOT_SUPPORTED       -18  /* not supported by this module (for example pull-ups) */
#define KESTO_ERR_INVALID_EXT_REF_FREQ -19
#define KESTO_ERR_INVALID_OUT_FREQ    -20  /* out of range, or not the fixed rate without feature 1 */
#define KESTO_ERR_INVALID_LCH_COUNT   -21
#define KESTO_ERR_STREAMS_RUNNING     -22  /* not allowed while the streams run */
#define KESTO_ERR_STREAMS_NOT_RUNNING -23  /* Kesto_IsRunning when stopped; receive while stopped */
#define KESTO_ERR_STREAM_NOT_ENABLED  -24  /* receive without ADC stream, send without output stream */
#define KESTO_ERR_ADC_OVERFLOW        -25  /* the host fell behind by more than the module buffer */
#define KESTO_ERR_OUT_BUSY            -26  /* output buffer busy */
#define KESTO_ERR_NO_CHANNELS         -27  /* ADC stream started with 0 logical channels */
#define KESTO_ERR_FIRMWARE_FILE       -28  /* signal-processor firmware file cannot be opened */
#define KESTO_ERR_FIRMWARE_FORMAT     -29  /* signal-processor firmware file is empty or invalid */
#define KESTO_ERR_FIRMWARE_NOT_LOADED -30  /* processor mode without loaded firmware */
#define KESTO_ERR_CYCLE_STATE         -31  /* cycle not loading, or incomplete at set-up */
#define KESTO_ERR_CYCLE_SIZE          -32  /* cycle larger than the module memory or misaligned */
#define KESTO_ERR_DATA_FORMAT         -33  /* words do not match the channel table */
#define KESTO_ERR_DAC_VALUE           -34  /* DAC value outside the output range */
#define KESTO_ERR_HOST_UNREACHABLE    -35  /* no module answers at this IPv4 address */
#define KESTO_ERR_SVC_NOT_RESOLVED    -36  /* the network service is not announced any more */
#define KESTO_ERR_INVALID_PASSWORD    -37  /* Ethernet settings write with a wrong password */
#define KESTO_ERR_BOOTLOADER_MODE     -38  /* the module runs its bootloader */
#define KESTO_ERR_BROWSE              -39  /* network service browsing failed */
#define KESTO_ERR_ETH_CONFIG          -40  /* invalid interface settings (instance name, mask) */

/* ---------------------------------------------------------------- records */

#define KESTO_DEVNAME_SIZE   32
#define KESTO_SERIAL_SIZE    32
#define KESTO_LOCATION_SIZE  128

/* Interface codes of a device record. */
#define KESTO_IFACE_UNKNOWN  0
#define KESTO_IFACE_USB      1
#define KESTO_IFACE_ETH      2
#define KESTO_IFACE_PCIE     3

/* Device record: identifies one module reached through one interface. */
typedef struct KestoDevRecord
{
    char devname[KESTO_DEVNAME_SIZE];   /* "Nuvik" or "Pevor", NUL-terminated */
    char serial[KESTO_SERIAL_SIZE];     /* serial number, Latin-1, NUL-terminated */
    char location[KESTO_LOCATION_SIZE]; /* bus location or IPv4 address, UTF-8 */
    int32_t iface;                      /* KESTO_IFACE_* */
    uint32_t ipAddr;                    /* IPv4 address for Ethernet records, else 0 */
    uint32_t internal[4];               /* owned by the API; do not touch */
} KestoDevRecord;

/* Device flag bits reported in KestoDevInfo.flags. */
#define KESTO_DEVFLAG_DAC         0x0001u
#define KESTO_DEVFLAG_GALVANIC    0x0002u
#define KESTO_DEVFLAG_BLACKFIN    0x0004u
#define KESTO_DEVFLAG_NUVIK       0x0100u
#define KESTO_DEVFLAG_ETH         0x0200u
#define KESTO_DEVFLAG_PEVOR       0x0400u
#define KESTO_DEVFLAG_INDUSTRIAL  0x8000u

/* Information of an opened module. */
typedef struct KestoDevInfo
{
    char devname[KESTO_DEVNAME_SIZE];
    char serial[KESTO_SERIAL_SIZE];
    uint32_t flags;       /* KESTO_DEVFLAG_* */
    uint16_t fpgaVer;     /* high byte major, low byte minor */
    uint8_t pldaVer;      /* PCI Express core version, 0 on Nuvik */
    uint8_t reserved;
    uint32_t armVer;      /* microcontroller firmware: bits 31-24 major, 23-16 minor, 15-8 build; 0 on Pevor */
} KestoDevInfo;

/* Opaque module handle. */
typedef struct KestoModuleHandle *KestoHandle;

/* ---------------------------------------------------------------- constants */

#define KESTO_ADC_CHANNELS       32     /* physical channels 0..31 */
#define KESTO_LCH_MAX            128    /* entries of the logical channel table */
#define KESTO_AVG_MAX            128
#define KESTO_RANGES_CNT         6      /* 0: +-10 V, 1: 5 V, 2: 2 V, 3: 1 V, 4: 0.5 V, 5: 0.2 V */
#define KESTO_REF_FREQ_2000KHZ   2000000u
#define KESTO_REF_FREQ_1500KHZ   1500000u
#define KESTO_EXT_REF_FREQ_MAX   1500000.0
#define KESTO_ADC_DIV_MAX        65536u /* ADC rate = reference / n, n = 1..65536 */
#define KESTO_FRAME_DELAY_MAX    16777216u /* extra reference ticks between frames */
#define KESTO_DIN_DIV_MAX        65536u
#define KESTO_OUT_DIV_MIN        2u     /* output rate = reference / n, n = 2..16777216 */
#define KESTO_OUT_DIV_MAX        16777216u
#define KESTO_OUT_FREQ_MAX       1000000.0
#define KESTO_DAC_MAX_VOLT       5.0
#define KESTO_DAC_CHANNELS       2
#define KESTO_DIG_OUT_LINES      16

/* Channel modes of Kesto_SetLChannel. */
#define KESTO_CH_MODE_COMM       0      /* against common ground */
#define KESTO_CH_MODE_DIFF       1      /* channel n minus channel n + 16; physical channels 0..15 */
#define KESTO_CH_MODE_ZERO       2      /* input shorted internally: offset and noise only */

/* Module modes of Kesto_SetMode. */
#define KESTO_MODE_FPGA          0
#define KESTO_MODE_BLACKFIN      1      /* needs Kesto_BfLoadFirmware first */

/* Sync frequency and start modes. */
#define KESTO_SYNC_INTERNAL      0
#define KESTO_SYNC_EXT_MASTER    1
#define KESTO_SYNC_SYN1_RISE     2
#define KESTO_SYNC_SYN1_FALL     3
#define KESTO_SYNC_SYN2_RISE     6
#define KESTO_SYNC_SYN2_FALL     7

/* Pull-up bits of Kesto_SetDigInPullup. */
#define KESTO_PULLUP_DI9_16      0x01u
#define KESTO_PULLUP_DI1_8       0x02u
#define KESTO_PULLUP_SYN1        0x04u
#define KESTO_PULLUP_SYN2        0x08u
#define KESTO_PULLUP_CONV_IN     0x10u
#define KESTO_PULLUP_START_IN    0x20u

/* Stream mask bits. */
#define KESTO_STREAM_ADC         0x01u
#define KESTO_STREAM_DAC1        0x10u
#define KESTO_STREAM_DAC2        0x20u
#define KESTO_STREAM_DOUT        0x40u
#define KESTO_STREAM_ALL_OUT     0x70u

/* Conversion flags of Kesto_ProcessAdcData, Kesto_PrepareData and Kesto_AsyncOutDac. */
#define KESTO_PROC_VOLTS         0x1u   /* values in volts; else in ADC/DAC codes */
#define KESTO_PROC_CALIBR        0x2u   /* apply the factory calibration */

/* Output status bits of Kesto_OutGetStatusFlags. */
#define KESTO_OUT_STATUS_RUNNING    0x1u /* output generation runs */
#define KESTO_OUT_STATUS_UNDERFLOW  0x2u /* the buffer ran empty while streaming; cleared on read */
#define KESTO_OUT_STATUS_CYCLE      0x4u /* a cycle is set up or repeating */

/* Flags of Kesto_OutCycleSetup. */
#define KESTO_CYCLE_SETUP_ON_START  0x2u /* start the cycle with the next Kesto_StreamsStart;
                                            without it the cycle replaces the running output */

/* Features of Kesto_CheckFeature. */
#define KESTO_FEATURE_OUT_FREQ      1u  /* the output rate can be set */

/*
 * ADC word format (one 32-bit word per logical channel per frame, frames in order):
 *   bits 0-23  signed sum of the averaged 16-bit codes (code * avg for one conversion);
 *              code +32767 is the positive full scale of the range
 *   bits 24-28 physical channel 0..31
 *   bits 29-31 range 0..5
 * Output word format (one word per enabled output stream per point, in the order
 * DAC 1, DAC 2, digital):
 *   bits 30-31 stream: 0 DAC 1, 1 DAC 2, 2 digital
 *   bits 0-15  DAC: signed code, +32767 = +5 V; digital: line n in bit n-1
 */
#define KESTO_ADC_CODE_MAX       32767
#define KESTO_DAC_CODE_MAX       32767

/* ---------------------------------------------------------------- calls */

/* Error text for a code; an unknown code gives "Unknown error code <n>". Never null. */
KESTO_API const char *Kesto_GetErrorString(int err);

KESTO_API KestoHandle Kesto_Create(void);
/* Closes the module when still opened and releases the handle. */
KESTO_API int Kesto_Free(KestoHandle hnd);
/* Releases each of the size records (clears them). */
KESTO_API int Kesto_FreeDevRecordList(KestoDevRecord *list, unsigned size);

KESTO_API int Kesto_OpenByDevRecord(KestoHandle hnd, const KestoDevRecord *rec);
/* Stops the streams when the last handle of the module closes. */
KESTO_API int Kesto_Close(KestoHandle hnd);
KESTO_API int Kesto_GetDevInfo(KestoHandle hnd, KestoDevInfo *info);
/* 0 when the feature is present, KESTO_ERR_NOT_SUPPORTED otherwise. */
KESTO_API int Kesto_CheckFeature(KestoHandle hnd, unsigned feature);

/* ---- staged configuration, applied by Kesto_Configure */
KESTO_API int Kesto_SetMode(KestoHandle hnd, unsigned mode);
/* Loads firmware into the signal processor and selects KESTO_MODE_BLACKFIN. */
KESTO_API int Kesto_BfLoadFirmware(KestoHandle hnd, const char *filename);
/* lch 0..127, phyCh 0..31, mode KESTO_CH_MODE_*, range 0..5, avg 0..128 (0 and 1: none). */
KESTO_API int Kesto_SetLChannel(KestoHandle hnd, unsigned lch, unsigned phyCh, unsigned mode, unsigned range,
                                unsigned avg);
KESTO_API int Kesto_SetLChannelCount(KestoHandle hnd, unsigned count);
KESTO_API int Kesto_SetSyncMode(KestoHandle hnd, unsigned mode);
KESTO_API int Kesto_SetSyncStartMode(KestoHandle hnd, unsigned mode);
/* Internal reference: KESTO_REF_FREQ_2000KHZ or KESTO_REF_FREQ_1500KHZ. */
KESTO_API int Kesto_SetRefFreq(KestoHandle hnd, unsigned freq);
/* Frequency of the external clock, 0 to KESTO_EXT_REF_FREQ_MAX Hz. */
KESTO_API int Kesto_SetExtRefFreqValue(KestoHandle hnd, double freq);
/* ADC and per-channel rates (chFreq may be null: the highest); both come back achieved.
   Uses the reference, channel count and averaging staged so far. */
KESTO_API int Kesto_SetAdcFreq(KestoHandle hnd, double *adcFreq, double *chFreq);
/* KESTO_PULLUP_* bits; KESTO_ERR_NOT_SUPPORTED on modules without switchable pull-ups. */
KESTO_API int Kesto_SetDigInPullup(KestoHandle hnd, unsigned pullups);
/* Output rate; comes back achieved. */
KESTO_API int Kesto_SetOutFreq(KestoHandle hnd, double *freq);
KESTO_API int Kesto_Configure(KestoHandle hnd, unsigned flags);

/* ---- rate calculators: pure, no module needed; rates come back as the nearest achievable.
   chCnt 0 counts as 1; chFreq may be null; a chFreq of 0 or above the highest asks for the highest. */
KESTO_API int Kesto_CalcAdcFreq(double refFreq, unsigned chCnt, double *adcFreq, double *chFreq, unsigned flags);
KESTO_API int Kesto_CalcDinFreq(double refFreq, double *dinFreq, unsigned flags);
KESTO_API int Kesto_CalcOutFreq(double refFreq, double *outFreq, unsigned flags);

/* ---- streams (KESTO_STREAM_* masks); one start and one stop for all enabled streams */
KESTO_API int Kesto_StreamsEnable(KestoHandle hnd, unsigned mask);
KESTO_API int Kesto_StreamsDisable(KestoHandle hnd, unsigned mask);
KESTO_API int Kesto_GetEnabledStreams(KestoHandle hnd, unsigned *mask);
KESTO_API int Kesto_StreamsStart(KestoHandle hnd);
KESTO_API int Kesto_StreamsStop(KestoHandle hnd);
/* 0 while the streams run, KESTO_ERR_STREAMS_NOT_RUNNING when stopped. */
KESTO_API int Kesto_IsRunning(KestoHandle hnd);

/* ---- data transfer: number of words moved, or a negative code */
/* Waits until size words are there or tout ms have passed; may end inside a frame. */
KESTO_API int Kesto_Recv(KestoHandle hnd, uint32_t *words, unsigned size, unsigned tout);
/* Waits for room for all words up to tout ms; the module buffer is bounded, so a full
   buffer may take only part of the words. While a cycle is being loaded the words go
   to the cycle memory. */
KESTO_API int Kesto_Send(KestoHandle hnd, const uint32_t *words, unsigned size, unsigned tout);
/* Converts the whole frames among *size words (in: words, out: values written) to volts
   (KESTO_PROC_VOLTS) or codes, in frame order, with range scaling and averaging. */
KESTO_API int Kesto_ProcessAdcData(KestoHandle hnd, const uint32_t *words, double *data, unsigned *size,
                                   unsigned flags);
/* Packs points of DAC 1, DAC 2 and digital values into one word per enabled output
   stream and point (words needs room for points * streams). Arrays of streams that are
   not enabled may be null. Returns the number of words written. */
KESTO_API int Kesto_PrepareData(KestoHandle hnd, const double *dac1, const double *dac2, const uint32_t *dig,
                                unsigned points, unsigned flags, uint32_t *words);

/* ---- cyclic output */
/* Starts loading a cycle of size words (points * enabled output streams) into the module memory. */
KESTO_API int Kesto_OutCycleLoadStart(KestoHandle hnd, unsigned size);
/* Finishes the load; KESTO_CYCLE_SETUP_ON_START when output is not yet running, 0 to
   replace the running output at once. */
KESTO_API int Kesto_OutCycleSetup(KestoHandle hnd, unsigned flags);
/* Stops repeating the cycle; the outputs hold their last values. */
KESTO_API int Kesto_OutCycleStop(KestoHandle hnd, unsigned tout);
KESTO_API int Kesto_OutGetStatusFlags(KestoHandle hnd, unsigned *status);

/* ---- single-value I/O (not while the matching output stream runs) */
/* Bits 0-15: digital inputs 1-16 (looped back from the digital outputs);
   bit 16: DI_SYN1, bit 17: DI_SYN2 (high when their pull-up is on). */
KESTO_API int Kesto_AsyncInDig(KestoHandle hnd, unsigned *value);
/* ch 0 or 1; value within +-5 V (or codes without KESTO_PROC_VOLTS). */
KESTO_API int Kesto_AsyncOutDac(KestoHandle hnd, int ch, double value, unsigned flags);
/* Lines whose mask bit is set keep their state; mask 0 writes every line. */
KESTO_API int Kesto_AsyncOutDig(KestoHandle hnd, unsigned value, unsigned mask);

#ifdef __cplusplus
}
#endif
