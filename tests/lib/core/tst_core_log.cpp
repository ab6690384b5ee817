/*
 * Checks the application-wide log through the one signal it emits for each report. Tests make a
 * report inside capture(), which returns the emitted record, and then examine its level, text,
 * error and time. Since all tests share the same log object, those that set a device namer or
 * change the language put the former state back at the end. The order of the tests matters too,
 * because the test without a namer has to run before one is set.
 */
#include "core/log.h"
#include "faketranslator.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace Tavrix;

using Record = QSharedPointer<LogMessage>;

namespace {
// Prints the address as a decimal number and never reads through the pointer, so tests can pass
// made-up devices.
QString fakeDeviceName(const Device *dev)
{
    return QStringLiteral("DEV#%1").arg(reinterpret_cast<quintptr>(dev));
}
} // namespace

class TestCoreLog : public QObject
{
    Q_OBJECT

    // Reports through fn and returns the one record emitted for it.
    template <typename Fn> Record capture(Fn fn)
    {
        // The spy must exist before fn runs, because the message is emitted during the call.
        QSignalSpy spy(Log::instance(), &Log::message);
        fn();
        // No message, or more than one, gives a null record, so a caller that expects exactly one
        // can detect it.
        if (spy.size() != 1)
            return Record();
        // The shared pointer is copied out of the spy, so the record stays alive after the spy is
        // destroyed.
        return spy.first().first().value<Record>();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void levels_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::newRow("critical") << 1 << "Critical Errors" << QColor(Qt::darkRed);
        QTest::newRow("error") << 2 << "Errors" << QColor(Qt::red);
        QTest::newRow("warning") << 3 << "Warnings" << QColor(Qt::darkYellow);
        QTest::newRow("info") << 4 << "Info" << QColor(Qt::darkGreen);
        QTest::newRow("detail") << 5 << "Details" << QColor(Qt::black);
        QTest::newRow("debug1") << 6 << "Debug 1" << QColor(Qt::gray);
        QTest::newRow("debug2") << 7 << "Debug 2" << QColor(Qt::gray);
        QTest::newRow("debug3") << 8 << "Debug 3" << QColor(Qt::gray);
    }

    void levels()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QColor, color);
        const LogLevel lvl = Log::instance()->level(LogLevel::Number(number));
        QCOMPARE(int(lvl.number()), number);
        QCOMPARE(lvl.name(), name);
        QCOMPARE(lvl.color(), color);

        const QList<LogLevel> all = Log::instance()->logLevels();
        QCOMPARE(all.size(), 8);
        // Levels are numbered from 1 and the list from 0, so warning, number 3, is at index 2.
        QCOMPARE(int(all.at(number - 1).number()), number);
        QCOMPARE(all.at(number - 1).name(), name);

        // Nothing is filtered by the log itself.
        const Record rec = capture([&] { Log::instance()->report(LogLevel::Number(number), "x"); });
        QVERIFY(rec);
        QCOMPARE(int(rec->level().number()), number);
        QCOMPARE(rec->level().color(), color);
    }

    void unknownLevel_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("zero") << 0;
        QTest::newRow("nine") << 9;
        QTest::newRow("negative") << -1;
    }

    void unknownLevel()
    {
        QFETCH(int, number);
        // The cast makes a level value outside 1 to 8. The log answers with level 0, an empty name
        // and an invalid colour.
        const LogLevel lvl = Log::instance()->level(LogLevel::Number(number));
        QCOMPARE(int(lvl.number()), 0);
        QVERIFY(lvl.name().isEmpty());
        QVERIFY(!lvl.color().isValid());
    }

    void shortcuts()
    {
        Log *log = Log::instance();
        // Taken before the report, so the time of the record can be checked to lie between this
        // moment and the comparison.
        const QDateTime before = QDateTime::currentDateTime();
        Record rec = capture([&] { log->info("started"); });
        QCOMPARE(int(rec->level().number()), int(LogLevel::LevelInfo));
        QCOMPARE(rec->msg(), QStringLiteral("started"));
        QVERIFY(rec->err() == Error::Success());
        QCOMPARE(rec->err().msg(), QStringLiteral("Ok"));
        QVERIFY(rec->time() >= before && rec->time() <= QDateTime::currentDateTime());
        QCOMPARE(rec->time().timeSpec(), Qt::LocalTime);

        rec = capture([&] { log->detail("d"); });
        QCOMPARE(int(rec->level().number()), int(LogLevel::LevelDetail));
        QVERIFY(rec->err().isSuccess());

        rec = capture([&] { log->warning("w"); });
        QCOMPARE(int(rec->level().number()), int(LogLevel::LevelWarning));
        QVERIFY(rec->err().isSuccess());

        rec = capture([&] { log->error("failed", Error(-5, "bad", ErrorTypeModuleApi)); });
        QCOMPARE(int(rec->level().number()), int(LogLevel::LevelError));
        QCOMPARE(rec->err().code(), -5);
        QCOMPARE(rec->err().type(), int(ErrorTypeModuleApi));
        QCOMPARE(rec->msg(), QStringLiteral("failed"));

        rec = capture([&] { log->report(LogLevel::LevelCritical, "c"); });
        // A record gets an error only if one is passed in; even a critical report without one
        // carries success.
        QVERIFY(rec->err().isSuccess());
    }

    // Runs before any namer is set: a device alone does not change the text.
    void deviceWithoutNamer()
    {
        const Record rec =
            capture([&] { Log::instance()->info("opened", reinterpret_cast<Device *>(quintptr(0x10))); });
        QCOMPARE(rec->msg(), QStringLiteral("opened"));
    }

    void deviceNamer()
    {
        Log::setDeviceNamer(&fakeDeviceName);
        Device *dev = reinterpret_cast<Device *>(quintptr(0x20));
        Record rec = capture([&] { Log::instance()->detail("opened", dev); });
        // The namer's result is put in front, followed by a colon and a space; 0x20 is 32 in
        // decimal.
        QCOMPARE(rec->msg(), QStringLiteral("DEV#32: opened"));
        rec = capture([&] { Log::instance()->error("open failed", Error(-1, "e"), dev); });
        QCOMPARE(rec->msg(), QStringLiteral("DEV#32: open failed"));
        // A namer is set but no device is given, so the text must stay without a prefix.
        rec = capture([&] { Log::instance()->warning("no device"); });
        QCOMPARE(rec->msg(), QStringLiteral("no device"));
        // The namer is shared by the whole process, so it is taken out again for the tests that
        // follow.
        Log::setDeviceNamer(nullptr);
    }

    void slotsCallableByName()
    {
        // Queued invocation by name needs the registered record and error types.
        QVERIFY(QMetaType::type("QSharedPointer<LogMessage>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Tavrix::Error") != QMetaType::UnknownType);
        QSignalSpy spy(Log::instance(), &Log::message);
        // The true result says only that a slot with this name and argument was found and the call
        // queued; the slot has not run yet.
        QVERIFY(QMetaObject::invokeMethod(Log::instance(), "warning", Qt::QueuedConnection,
                                          Q_ARG(QString, QStringLiteral("queued"))));
        // wait() runs the event loop, which delivers the queued call, and gives up after two
        // seconds.
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.first().first().value<Record>()->msg(), QStringLiteral("queued"));
    }

    void retranslateKeepsOldRecords()
    {
        Log *log = Log::instance();
        // Kept across the language change, to show that a record holds its own copy of the level
        // name.
        const Record before = capture([&] { log->warning("old"); });

        FakeTranslator tr;
        tr.add("Tavrix::Log", "Warnings", QString::fromUtf8("Предупреждения"));
        tr.add("Tavrix::Log", "Debug 3", QString::fromUtf8("Отладка 3"));
        QCoreApplication::installTranslator(&tr);
        // Level names are stored in the log, so installing a translator is not enough; this call
        // looks them up again.
        log->retranslate();

        const Record after = capture([&] { log->warning("new"); });
        QCOMPARE(before->level().name(), QStringLiteral("Warnings"));
        QCOMPARE(after->level().name(), QString::fromUtf8("Предупреждения"));
        const QList<LogLevel> all = log->logLevels();
        QCOMPARE(all.size(), 8);
        QCOMPARE(all.at(2).name(), QString::fromUtf8("Предупреждения"));
        QCOMPARE(all.at(7).name(), QString::fromUtf8("Отладка 3"));
        // Only the names are replaced; the colour of the level stays.
        QCOMPARE(all.at(2).color(), QColor(Qt::darkYellow));

        QCoreApplication::removeTranslator(&tr);
        // The names have to be refreshed once more after the translator is gone, or the shared log
        // would keep the translated ones.
        log->retranslate();
        QCOMPARE(log->level(LogLevel::LevelWarning).name(), QStringLiteral("Warnings"));
    }
};

QTEST_GUILESS_MAIN(TestCoreLog)
#include "tst_core_log.moc"
