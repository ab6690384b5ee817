/*
 * Loads the log from several threads at once and checks what reaches the panel's model on the GUI
 * thread. The workers wait at a common flag, then report numbered records while the GUI thread
 * retranslates and processes events until all rows have arrived. The record texts carry the thread
 * and sequence number, from which the final loop proves order and completeness.
 */
#include "core/log.h"
#include "core/logmodel.h"
#include "core/widgets/logpanel.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using namespace Tavrix;

namespace {
// Four threads with 25000 reports each make 100000 records. The levels used run from 2 to 5, so
// the default filter hides none of them.
constexpr int ThreadCount = 4;
constexpr int PerThread = 25000;
} // namespace

class TestCoreLogThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        TavrixTest::clearSettings();
    }

    // Four threads report at once while the panel is shown and the GUI thread
    // retranslates the level names: every record arrives, once, in the order
    // each thread made it.
    void concurrentReports()
    {
        LogPanel panel;
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // The direct connection runs the lambda in whichever thread emits the signal, so the
        // counter has to be atomic.
        std::atomic<int> emitted{0};
        const auto counter = connect(
            Log::instance(), &Log::message, this, [&emitted](QSharedPointer<LogMessage>) { ++emitted; },
            Qt::DirectConnection);

        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < ThreadCount; ++t) {
            // The thread number is captured by value because the loop variable changes. Spinning
            // on the flag lets all workers start together, which makes their reports overlap.
            threads.emplace_back(QThread::create([t, &go] {
                while (!go.load())
                    QThread::yieldCurrentThread();
                Log *log = Log::instance();
                for (int i = 0; i < PerThread; ++i) {
                    const QString text = QStringLiteral("T%1 #%2").arg(t).arg(i);
                    switch (i % 4) {
                    case 0:
                        log->info(text);
                        break;
                    case 1:
                        log->warning(text);
                        break;
                    case 2:
                        log->error(text, Error(-i, QStringLiteral("e")));
                        break;
                    default:
                        log->detail(text);
                        break;
                    }
                }
            }));
            threads.back()->start();
        }
        go = true;

        QElapsedTimer timer;
        timer.start();
        const int total = ThreadCount * PerThread;
        // The time limit ends the loop if records get lost, so the test fails at the checks below
        // instead of hanging.
        while (panel.model()->rowCount() < total && timer.elapsed() < 400000) {
            Log::instance()->retranslate();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        QCoreApplication::processEvents();
        disconnect(counter);

        QCOMPARE(emitted.load(), total);
        LogModel *model = panel.model();
        QCOMPARE(model->rowCount(), total);
        // Nobody scrolled up, so the view still follows the newest record.
        const QScrollBar *bar = panel.view()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        // Holds the next sequence number expected from each thread. Records of different threads
        // may mix freely, but a lost, repeated or swapped one breaks the match.
        std::vector<int> next(ThreadCount, 0);
        for (int row = 0; row < total; ++row) {
            // The tooltip has the text without the error suffix, so it parses cleanly: "T2 #17"
            // gives thread 2 and number 17.
            const QString text = model->index(row, 2).data(Qt::ToolTipRole).toString();
            const int t = text.mid(1, text.indexOf(' ') - 1).toInt();
            const int i = text.mid(text.indexOf('#') + 1).toInt();
            QVERIFY2(t >= 0 && t < ThreadCount, qPrintable(text));
            QVERIFY2(i == next[t], qPrintable(text));
            ++next[t];
            const int expectedLevel = (i % 4 == 0) ? 4 : (i % 4 == 1) ? 3 : (i % 4 == 2) ? 2 : 5;
            QCOMPARE(model->index(row, 1).data().toString().isEmpty(), false);
            // Error records carry the negated number as their code, so record 6 must show a level
            // text ending in " (-6)".
            if (expectedLevel == 2 && i != 0)
                QVERIFY(model->index(row, 1).data().toString().endsWith(QStringLiteral(" (%1)").arg(-i)));
        }
        qInfo("%d records shown in %lld ms", total, timer.elapsed());
    }
};

QTEST_MAIN(TestCoreLogThreads)
#include "tst_core_logthreads.moc"
