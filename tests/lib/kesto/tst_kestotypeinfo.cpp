/*
 * Tests the objects that describe module variants and the device infos that refer to them. A
 * variant is defined by a word of flag bits, from which its capabilities and its modification name
 * follow. The predefined variants are shared static objects compared by address, while variants
 * made from other flags are marked as dynamically allocated. That mark decides what clone() does
 * and who owns the type: static types are shared, dynamic ones are copied and belong to their
 * info. The last test covers how packed version numbers are turned into text.
 */
#include "kesto/kestotypeinfo.h"
#include "kesto/nuvikinfo.h"
#include "kesto/nuviktypeinfo.h"
#include "kesto/pevorinfo.h"
#include "kesto/pevortypeinfo.h"

#include <QtTest>

#include <memory>

using namespace Tavrix;

// Lets the pointer type be used as a test data column and by QFETCH. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(const Tavrix::kestoTypeInfo *)

class TestKestoTypeInfo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the function with the suffix _data first, then runs the test of the same name
    // once for each row.
    void predefinedVariants_data();
    void predefinedVariants();
    void modificationNameFromFlags_data();
    void modificationNameFromFlags();
    void familyCapabilities();
    void variantWithoutDac();
    void familyDefault();
    void cloneSharesStaticAndCopiesDynamic();
    void infoCloneAndOwnership();
    void versionDisplay();
};

// The last column is the position of the variant in the types() list of its own family, so it
// starts again from 0 at the first Nuvik row.
void TestKestoTypeInfo::predefinedVariants_data()
{
    QTest::addColumn<const kestoTypeInfo *>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("modName");
    QTest::addColumn<int>("index");

    // The value in a row must have exactly the type of its column, so the pointer to the family
    // class is cast to the base class first. The flags 0x407 contain 0x1, 0x2 and 0x4, which
    // appear in the name as D, G and P.
    QTest::newRow("PGD") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoPGD()) << "Pevor"
                         << 0x407u << "Pevor-P-G-D" << 0;
    QTest::newRow("PG") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoPG()) << "Pevor"
                        << 0x406u << "Pevor-P-G" << 1;
    QTest::newRow("XGD") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoXGD()) << "Pevor"
                         << 0x403u << "Pevor-X-G-D" << 2;
    QTest::newRow("XG") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoXG()) << "Pevor"
                        << 0x402u << "Pevor-X-G" << 3;
    QTest::newRow("XXD") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoXXD()) << "Pevor"
                         << 0x401u << "Pevor-X-X-D" << 4;
    QTest::newRow("XX") << static_cast<const kestoTypeInfo *>(PevorTypeInfo::typeInfoXX()) << "Pevor"
                        << 0x400u << "Pevor-X-X" << 5;
    QTest::newRow("PEUD") << static_cast<const kestoTypeInfo *>(NuvikTypeInfo::typeInfoPEUD()) << "Nuvik"
                          << 0x307u << "Nuvik-P-EU-D" << 0;
    // Differs from the row above only by 0x8000, which adds the suffix "-I".
    QTest::newRow("PEUDI") << static_cast<const kestoTypeInfo *>(NuvikTypeInfo::typeInfoPEUDI()) << "Nuvik"
                           << 0x8307u << "Nuvik-P-EU-D-I" << 1;
    QTest::newRow("XUD") << static_cast<const kestoTypeInfo *>(NuvikTypeInfo::typeInfoXUD()) << "Nuvik"
                         << 0x103u << "Nuvik-X-U-D" << 2;
    // In 0x302 the bit 0x200 turns "U" into "EU", and the missing bits 0x4 and 0x1 each leave an
    // X. A Nuvik name keeps that final X when there is no DAC, whereas a Pevor name just drops the
    // "-D".
    QTest::newRow("XEUX") << static_cast<const kestoTypeInfo *>(NuvikTypeInfo::typeInfoXEUX()) << "Nuvik"
                          << 0x302u << "Nuvik-X-EU-X" << 3;
    QTest::newRow("XUX") << static_cast<const kestoTypeInfo *>(NuvikTypeInfo::typeInfoXUX()) << "Nuvik"
                         << 0x102u << "Nuvik-X-U-X" << 4;
}

void TestKestoTypeInfo::predefinedVariants()
{
    QFETCH(const kestoTypeInfo *, type);
    QFETCH(QString, typeName);
    QFETCH(unsigned, flags);
    QFETCH(QString, modName);
    QFETCH(int, index);

    QCOMPARE(type->deviceTypeName(), typeName);
    QCOMPARE(type->devceModificationName(), modName);
    QVERIFY(!type->isDynamicAllocated());
    // The conversion to bool matters for the higher bits: 0x307 & 0x200 is 0x200, which has to
    // compare equal to true.
    QCOMPARE(type->dacPresent(), bool(flags & 0x1));
    QCOMPARE(type->galvanicPresent(), bool(flags & 0x2));
    QCOMPARE(type->bfPresent(), bool(flags & 0x4));
    QCOMPARE(type->ethPresent(), bool(flags & 0x200));
    QCOMPARE(type->industrial(), bool(flags & 0x8000));
    QCOMPARE(type->outDacChannelsCnt(), (flags & 0x1) ? 2 : 0);
    // Every call hands out the same shared object.
    if (typeName == "Pevor") {
        // The type name in the row tells which family class the object has, so the cast follows
        // it. flags() and types() are reached through that class.
        const auto *p = static_cast<const PevorTypeInfo *>(type);
        QCOMPARE(p->flags(), flags);
        QCOMPARE(PevorTypeInfo::types().at(index), p);
    } else {
        const auto *n = static_cast<const NuvikTypeInfo *>(type);
        QCOMPARE(n->flags(), flags);
        QCOMPARE(NuvikTypeInfo::types().at(index), n);
    }
}

void TestKestoTypeInfo::modificationNameFromFlags_data()
{
    QTest::addColumn<bool>("pevor");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("modName");

    // These flags need not match a predefined variant. Bits without a meaning for the family must
    // not change the name.
    QTest::newRow("nuvik bare") << false << 0u << "Nuvik-X-U-X";
    QTest::newRow("pevor bare") << true << 0u << "Pevor-X-X";
    QTest::newRow("pevor dac only") << true << 0x1u << "Pevor-X-X-D";
    QTest::newRow("pevor 0x403") << true << 0x403u << "Pevor-X-G-D";
    QTest::newRow("nuvik industrial") << false << 0x8307u << "Nuvik-P-EU-D-I";
    // The bit 0x2 gives the G in a Pevor name but has no place in a Nuvik name.
    QTest::newRow("nuvik isolation unnamed") << false << 0x2u << "Nuvik-X-U-X";
    // 0xFFFF0100 has neither 0x8000 nor 0x200 set, so there is no "-I" and no "EU", and the upper
    // 16 bits are ignored.
    QTest::newRow("nuvik unknown bits") << false << 0xFFFF0100u << "Nuvik-X-U-X";
    // With all bits set, 0x200 and 0x8000 still add nothing to a Pevor name.
    QTest::newRow("pevor all") << true << 0xFFFFFFFFu << "Pevor-P-G-D";
}

void TestKestoTypeInfo::modificationNameFromFlags()
{
    QFETCH(bool, pevor);
    QFETCH(unsigned, flags);
    QFETCH(QString, modName);

    // The second constructor argument marks the type as dynamically allocated. The pointer here is
    // its owner, as no info takes it over.
    std::unique_ptr<kestoTypeInfo> type;
    if (pevor)
        type.reset(new PevorTypeInfo(flags, true));
    else
        type.reset(new NuvikTypeInfo(flags, true));
    QCOMPARE(type->devceModificationName(), modName);
    QVERIFY(type->isDynamicAllocated());
}

void TestKestoTypeInfo::familyCapabilities()
{
    const kestoTypeInfo *t = NuvikTypeInfo::typeInfoPEUD();
    // The type info is itself the ADC and the output description, so adc() and out() return the
    // same object seen through another base class. The casts make both sides the same pointer
    // type.
    QCOMPARE(static_cast<const DeviceTypeInfo *>(t)->adc(), static_cast<const DevAdcInfo *>(t));
    QCOMPARE(static_cast<const DeviceTypeInfo *>(t)->out(), static_cast<const DevOutInfo *>(t));

    const DevAdcInfo *adc = t->adc();
    QCOMPARE(adc->adcType(), 1);
    QCOMPARE(adc->adcChannelsCnt(), 32);
    QCOMPARE(adc->adcFreqMax(), 2000000.0);
    QVERIFY(adc->adcIsChFreqConfigurable());
    QCOMPARE(adc->adcUnitModesCnt(), 1);
    QCOMPARE(adc->adcRangesCnt(0), 6);
    const double ranges[] = {10.0, 5.0, 2.0, 1.0, 0.5, 0.2};
    // The ranges are symmetric and ordered from the widest down: range 2 goes from -2.0 to 2.0.
    // The limits are the same for 0 and 3 as the second argument.
    for (int r = 0; r < 6; ++r) {
        QCOMPARE(adc->adcRangeMaxVal(r, 0), ranges[r]);
        QCOMPARE(adc->adcRangeMinVal(r, 3), -ranges[r]);
    }

    const DevOutInfo *out = t->out();
    QVERIFY(out->outDacSyncSupport());
    QVERIFY(out->outDacAsyncSupport());
    QVERIFY(out->outDigSyncSupport());
    QVERIFY(out->outDigAsyncSupport());
    QVERIFY(out->outDacSyncModeCfgPerCh());
    QVERIFY(out->outSyncRamModeIsConfigurable());
    QVERIFY(!out->outSyncChGenModeIsConfigurable());
    QVERIFY(out->outSyncPresetSupport());
    QCOMPARE(out->outSyncGenFreqMax(), 1000000.0);
    QCOMPARE(out->outDacChannelsCnt(), 2);
    QCOMPARE(out->outDigChannelsCnt(), 16);
    for (int ch = 0; ch < 2; ++ch) {
        QCOMPARE(out->outDacMaxVal(ch), 5.0);
        QCOMPARE(out->outDacMinVal(ch), -5.0);
    }
}

void TestKestoTypeInfo::variantWithoutDac()
{
    // XG has the flags 0x402, without the DAC bit 0x1. Both the channel count and the DAC support
    // flags have to follow from that, while the digital outputs are unaffected.
    const DevOutInfo *out = PevorTypeInfo::typeInfoXG()->out();
    QCOMPARE(out->outDacChannelsCnt(), 0);
    QVERIFY(!out->outDacSyncSupport());
    QVERIFY(!out->outDacAsyncSupport());
    QCOMPARE(out->outDigChannelsCnt(), 16);
    QVERIFY(out->outDigSyncSupport());
}

void TestKestoTypeInfo::familyDefault()
{
    // The family default is a single shared object as well. It has no variant name, so the
    // modification name is equal to the type name.
    const kestoTypeInfo *t = kestoTypeInfo::defaultInfo();
    QCOMPARE(t, kestoTypeInfo::defaultInfo());
    QCOMPARE(t->deviceTypeName(), QString("kesto"));
    QCOMPARE(t->devceModificationName(), QString("kesto"));
    QVERIFY(t->dacPresent() && t->galvanicPresent() && t->bfPresent());
    QVERIFY(!t->ethPresent() && !t->industrial());
    // Called through a family class, defaultInfo() gives that family's variant and not the general
    // one. In both families it is entry 0 of types().
    QCOMPARE(PevorTypeInfo::defaultInfo(), PevorTypeInfo::typeInfoPGD());
    QCOMPARE(NuvikTypeInfo::defaultInfo(), NuvikTypeInfo::typeInfoPEUD());
    QCOMPARE(PevorTypeInfo::types().size(), 6);
    QCOMPARE(PevorTypeInfo::types().first(), PevorTypeInfo::typeInfoPGD());
    QCOMPARE(PevorTypeInfo::types().last(), PevorTypeInfo::typeInfoXX());
    QCOMPARE(NuvikTypeInfo::types().size(), 5);
    QCOMPARE(NuvikTypeInfo::types().at(1), NuvikTypeInfo::typeInfoPEUDI());
    QCOMPARE(NuvikTypeInfo::types().last(), NuvikTypeInfo::typeInfoXUX());
}

void TestKestoTypeInfo::cloneSharesStaticAndCopiesDynamic()
{
    const DeviceTypeInfo *st = NuvikTypeInfo::typeInfoXUD();
    // For a static type clone() returns the object itself, so a caller may delete the result only
    // if isDynamicAllocated() is true.
    QCOMPARE(st->clone(), st);

    // The object lives on the stack, but the mark alone makes clone() create a new object, which
    // the unique_ptr then owns.
    PevorTypeInfo dyn(0x403, true);
    std::unique_ptr<const DeviceTypeInfo> copy(dyn.clone());
    QVERIFY(copy.get() != &dyn);
    QVERIFY(copy->isDynamicAllocated());
    QCOMPARE(copy->deviceTypeName(), QString("Pevor"));
    QCOMPARE(copy->devceModificationName(), QString("Pevor-X-G-D"));
    QCOMPARE(static_cast<const PevorTypeInfo *>(copy.get())->flags(), 0x403u);
}

void TestKestoTypeInfo::infoCloneAndOwnership()
{
    // Deleting infos that use a static type leaves the type intact.
    {
        NuvikInfo info(NuvikTypeInfo::typeInfoPEUD(), "N123", 0x0102, 7, 0x01020300);
        std::unique_ptr<DeviceInfo> copy(info.clone());
        // Both infos point to the same static type and are destroyed at the end of this block. The
        // name is read afterwards to show that the type still exists.
        QCOMPARE(copy->type(), info.type());
    }
    QCOMPARE(NuvikTypeInfo::typeInfoPEUD()->devceModificationName(), QString("Nuvik-P-EU-D"));

    // A dynamic type is owned by its info; the clone gets its own copy.
    PevorInfo info(new PevorTypeInfo(0x401, true), "P9", 0x0304, 2);
    std::unique_ptr<DeviceInfo> copy(info.clone());
    // Each info deletes its own dynamic type, so a shared pointer would be deleted twice.
    QVERIFY(copy->type() != info.type());
    QCOMPARE(copy->type()->devceModificationName(), QString("Pevor-X-X-D"));
    // Shows that the clone is a PevorInfo and not just a base object, and gives access to the
    // version getters.
    auto *pc = dynamic_cast<PevorInfo *>(copy.get());
    QVERIFY(pc);
    QCOMPARE(pc->serial(), QString("P9"));
    QCOMPARE(pc->fpgaVersion(), 0x0304);
    QCOMPARE(pc->pldaVersion(), 2);
    // Pevor has no such controller, so the version is 0 here and its text is empty in
    // versionDisplay().
    QCOMPARE(pc->armVersion(), 0u);
    QVERIFY(!pc->mcuPresent());
}

void TestKestoTypeInfo::versionDisplay()
{
    // The FPGA version is one byte each for major and minor: 0x0102 gives "1.2". The ARM version
    // shows its upper three bytes in decimal, so 0x0A0B0CFF gives "10.11.12" and the lowest byte
    // 0xFF is left out.
    NuvikInfo nuvik(NuvikTypeInfo::defaultInfo(), "", 0x0102, 200, 0x0A0B0CFF);
    QCOMPARE(nuvik.fpgaVersionStr(), QString("1.2"));
    QCOMPARE(nuvik.pldaVersionStr(), QString("200"));
    QVERIFY(nuvik.mcuPresent());
    QCOMPARE(nuvik.armVersionStr(), QString("10.11.12"));

    // The high byte is read as unsigned: 0xFF00 gives "255.0".
    PevorInfo pevor(PevorTypeInfo::defaultInfo(), "", 0xFF00, 0);
    QCOMPARE(pevor.fpgaVersionStr(), QString("255.0"));
    QCOMPARE(pevor.armVersionStr(), QString());
}

// Nothing here needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestKestoTypeInfo)
#include "tst_kestotypeinfo.moc"
