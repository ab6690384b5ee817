#pragma once
// Small fixture for the module API tests: loads a world, opens a module by serial and
// configures its channel table, closing everything at the end of the scope.

#include "kestoapi.h"
#include "kestosim.h"
#include "nuvikapi.h"
#include "pevorapi.h"

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <cstring>
#include <vector>

namespace KestoTest {

// A world with one Nuvik "N1" (USB and Ethernet at 127.0.9.1) and one Pevor "P1".
inline const char *basicWorld()
{
    return "[module Nuvik]\n"
           "serial = N1\n"
           "ip = 127.0.9.1\n"
           "instance = bench-n1\n"
           "ch1 = counter\n"
           "ch2 = dc offset=0.5\n"
           "ch31 = dac ch=1\n"
           "ch32 = dac ch=2\n"
           "[module Pevor]\n"
           "serial = P1\n"
           "pullups = no\n";
}

inline bool findRecord(const char *serial, KestoDevRecord *out)
{
    KestoDevRecord recs[8];
    int n = Nuvik_UsbGetDevRecordsList(recs, 8, 0, nullptr);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(recs[i].serial, serial) == 0) {
            *out = recs[i];
            return true;
        }
    }
    n = Pevor_GetDevRecordsList(recs, 8, 0, nullptr);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(recs[i].serial, serial) == 0) {
            *out = recs[i];
            return true;
        }
    }
    return false;
}

struct Channel
{
    unsigned phys;
    unsigned mode;
    unsigned range;
    unsigned avg;
};

class Module
{
public:
    Module() : m_hnd(Kesto_Create()) {}
    ~Module()
    {
        Kesto_StreamsStop(m_hnd);
        Kesto_Free(m_hnd);
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    KestoHandle hnd() const { return m_hnd; }
    int open(const char *serial)
    {
        KestoDevRecord rec;
        if (!findRecord(serial, &rec))
            return KESTO_ERR_DEVICE_NOT_FOUND;
        int err = Kesto_OpenByDevRecord(m_hnd, &rec);
        Kesto_FreeDevRecordList(&rec, 1);
        return err;
    }
    // Channel table, rates and Configure; chFreq 0 asks for the highest frame rate.
    int configure(const std::vector<Channel> &channels, double adcFreq, double chFreq = 0.0,
                  double *achievedCh = nullptr)
    {
        for (unsigned i = 0; i < channels.size(); ++i) {
            const Channel &c = channels[i];
            if (int err = Kesto_SetLChannel(m_hnd, i, c.phys, c.mode, c.range, c.avg))
                return err;
        }
        if (int err = Kesto_SetLChannelCount(m_hnd, unsigned(channels.size())))
            return err;
        double ch = chFreq;
        if (int err = Kesto_SetAdcFreq(m_hnd, &adcFreq, &ch))
            return err;
        if (achievedCh)
            *achievedCh = ch;
        return Kesto_Configure(m_hnd, 0);
    }
    // Receives exactly n words (or fails the test).
    std::vector<uint32_t> recvAll(unsigned n, unsigned tout = 5000)
    {
        std::vector<uint32_t> words(n);
        unsigned got = 0;
        while (got < n) {
            int r = Kesto_Recv(m_hnd, words.data() + got, n - got, tout);
            if (r <= 0) {
                QTest::qFail(qPrintable(QString("Kesto_Recv returned %1").arg(r)), __FILE__, __LINE__);
                return {};
            }
            got += unsigned(r);
        }
        return words;
    }

private:
    KestoHandle m_hnd;
};

inline void loadWorld(const char *text)
{
    QCOMPARE(KestoSim_LoadWorld(text), 0);
}

} // namespace KestoTest
