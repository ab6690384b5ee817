#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtTest>

// The library's loops are built plain, for AVX2 and for AVX-512, and a
// machine runs only the widest it has. The probe runs the whole chain once
// per version the machine can run; every version must give the same bits.
class TestVexalLoops : public QObject
{
    Q_OBJECT

private:
    // The probe's output with VEXAL_INSTRUCTIONS set to `loops` (empty: unset).
    static QStringList runProbe(const QString &loops)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VEXAL_INSTRUCTIONS"));
        if (!loops.isEmpty())
            env.insert(QStringLiteral("VEXAL_INSTRUCTIONS"), loops);
        probe.setProcessEnvironment(env);
        // Sanitizer reports of the probe reach the test's own output.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(VEXAL_LOOPS_PROBE), QStringList());
        if (!probe.waitForFinished(120000)) {
            probe.kill();
            probe.waitForFinished(5000);
            qWarning("the probe did not finish in 120 s");
            return {};
        }
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            qWarning("the probe failed with exit code %d", probe.exitCode());
            return {};
        }
        return QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void versionsAgree()
    {
        const QStringList widest = runProbe(QString());
        QVERIFY2(widest.size() > 50, "the probe printed too little");
        const QString machine = widest.first();
        QVERIFY2(machine == QLatin1String("loops plain") || machine == QLatin1String("loops avx2") ||
                     machine == QLatin1String("loops avx512"),
                 qPrintable(machine));
        QCOMPARE(widest.filter(QStringLiteral(" rc=0 ")).size(), 7);
        // Every planted bad value is refused by both the peak search and the figures.
        const QStringList planted = widest.filter(QStringLiteral(" bad="));
        QCOMPARE(planted.size(), 7 * 4 * 3);
        for (const QString &line : planted)
            QVERIFY2(!line.contains(QLatin1String(" peak=0 ")) && !line.endsWith(QLatin1String(" figures=0")),
                     qPrintable(line));

        const QStringList plain = runProbe(QStringLiteral("plain"));
        QCOMPARE(plain.value(0), QStringLiteral("loops plain"));
        QCOMPARE(plain.mid(1), widest.mid(1));

        const QStringList avx2 = runProbe(QStringLiteral("avx2"));
        QCOMPARE(avx2.value(0), machine == QLatin1String("loops plain") ? machine : QStringLiteral("loops avx2"));
        QCOMPARE(avx2.mid(1), widest.mid(1));
    }
};

QTEST_GUILESS_MAIN(TestVexalLoops)
#include "tst_vexalloops.moc"
