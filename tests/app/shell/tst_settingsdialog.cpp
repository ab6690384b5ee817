// The application settings dialog over the environment's plugins: the block
// receiver's times and the switch of spectral processing.

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/indatachannelsconfig.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/plot.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "shell/environment.h"
#include "shell/settingsdialog.h"
#include "support/fakedevices.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace TavrixStudio;

namespace {

// The class name of T, with its namespace, only labels the wait; the cast is what checks the type.
// Call this before exec(), because exec() blocks until the dialog closes and act is what closes
// it.
template <typename T> void whenModal(std::function<void(T *)> act)
{
    TavrixTest::whenModal(QString::fromLatin1(T::staticMetaObject.className()), [act](QWidget *w) {
        auto *d = qobject_cast<T *>(w);
        QVERIFY(d);
        act(d);
    });
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

    QWidget m_central;
    // Built from the address of m_central, so m_central has to be declared before it. The widget
    // owns the layout and deletes it.
    QVBoxLayout *m_layout = new QVBoxLayout(&m_central);
    QSharedPointer<Fake::Device> m_dev = Fake::adcDevice("G", 1e5, {0, 3, 9});
    SpectrumPlugin *m_spectrum = nullptr;
    BlockTimeGraphPlugin *m_time = nullptr;
    SpectrumGraphPlugin *m_spectrumGraph = nullptr;

private slots:
    // The environment's lists are static: let go of the test devices first.
    void cleanupTestCase() { Environment::instance()->channelsConfig()->clear(); }

    // The time graph, spectrum and spectrum graph plugins over three channels,
    // without a block receive plugin.
    void initTestCase()
    {
        // Set before any dialog is built, so that the spin boxes read "0.001" with a point
        // whatever locale the machine uses.
        QLocale::setDefault(QLocale::c());
        TavrixTest::clearSettings();
        Environment::instance()->init(nullptr, m_layout);
        m_time = new BlockTimeGraphPlugin(this);
        m_spectrum = new SpectrumPlugin(this);
        m_spectrumGraph = new SpectrumGraphPlugin(this);
        for (ProcessPlugin *p : {static_cast<ProcessPlugin *>(m_time), static_cast<ProcessPlugin *>(m_spectrum),
                                 static_cast<ProcessPlugin *>(m_spectrumGraph)})
            Environment::instance()->appendPlugin(p);
        // Read after clearSettings(), so the plugins load their defaults. The first case relies on
        // this when it expects the spectral box to be checked.
        QSettings s;
        Environment::instance()->loadSettings(s);
        m_central.resize(1000, 700);
        m_central.show();

        InDataChannelsConfig *list = Environment::instance()->channelsConfig();
        list->clear();
        for (int i = 0; i < 3; ++i)
            list->add(m_dev, i, QStringLiteral("Channel %1").arg(i + 1));
        // No run is started in these tests, so the hooks that come first in a run are called by
        // hand: clear, then prepare, once the channel list is filled.
        m_time->procClear();
        m_spectrumGraph->procClear();
        m_time->procStartPrepare();
        m_spectrumGraph->procStartPrepare();
    }

    // The settings dialog switches spectral processing: the graph and the seven
    // columns follow at once.
    void settingsDialogSpectralSwitch()
    {
        QTableWidget *t = Environment::instance()->paramPanel()->table();
        whenModal<SettingsDialog>([](SettingsDialog *d) {
            auto *box = d->findChild<QCheckBox *>("enSpectralProcessing");
            QVERIFY(box->isChecked());
            QTest::keyClick(box, Qt::Key_Space);
            // No block receive plugin here: its fields are disabled.
            QVERIFY(!d->findChild<QDoubleSpinBox *>("procBlockTime")->isEnabled());
            d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        SettingsDialog().exec();
        QVERIFY(!m_spectrum->procEnabled());
        QVERIFY(!m_spectrumGraph->procAviable());
        QVERIFY(m_spectrumGraph->plot()->isHidden());
        // The spectral columns are 5 and up; columns 0 to 4 are not touched by the switch and are
        // not looked at here.
        for (int c = 5; c < t->columnCount(); ++c)
            QVERIFY(t->isColumnHidden(c));

        // A second dialog is built from the state the first one left. One press of Space turns
        // processing on only because the box now comes up unchecked.
        whenModal<SettingsDialog>([](SettingsDialog *d) {
            QTest::keyClick(d->findChild<QCheckBox *>("enSpectralProcessing"), Qt::Key_Space);
            d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        SettingsDialog().exec();
        QVERIFY(m_spectrum->procEnabled());
        QVERIFY(!m_spectrumGraph->plot()->isHidden());
        QVERIFY(!t->isColumnHidden(5));
    }

    // The settings dialog shows and edits the block times; Cancel keeps them.
    void settingsDialogEditsBlockTimes()
    {
        // Appended here and not in initTestCase(), since the case before expects the time fields
        // to be disabled. Qt Test runs the slots in the order they are declared.
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(12.5, 250.0);
        Environment::instance()->appendPlugin(&plugin);
        // Opens the dialog, types both times and leaves with OK or Cancel. It returns after exec()
        // has ended, so the caller can compare the plugin's values at once.
        auto edit = [](bool accept, const QString &block, const QString &interval) {
            TavrixTest::whenModal("The settings dialog", [=](QWidget *w) {
                auto *d = qobject_cast<SettingsDialog *>(w);
                QVERIFY(d);
                auto *time = d->findChild<QDoubleSpinBox *>("procBlockTime");
                auto *period = d->findChild<QDoubleSpinBox *>("procIntervaltime");
                QCOMPARE(time->suffix(), QStringLiteral(" ms"));
                QVERIFY(time->isEnabled());
                // Selecting everything first makes the typed text replace the old value, suffix
                // aside. interpretText() then settles the value, because click() on a button does
                // not take the focus from the field.
                for (auto [box, text] : {std::make_pair(time, block), std::make_pair(period, interval)}) {
                    box->selectAll();
                    QTest::keyClicks(box, text);
                    box->interpretText();
                }
                auto *buttons = d->findChild<QDialogButtonBox *>("buttonBox");
                buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            SettingsDialog().exec();
        };
        // Cancel drops both typed values: 12.5 and 250 stay.
        edit(false, "1", "2");
        QCOMPARE(plugin.blockTime(), 12.5);
        QCOMPARE(plugin.blockInterval(), 250.0);
        // The interval is not allowed below the block time: with a block of 40 the typed 20 is
        // raised to 40.
        edit(true, "40", "20");
        QCOMPARE(plugin.blockTime(), 40.0);
        QCOMPARE(plugin.blockInterval(), 40.0);
        // Nothing below 0.001 ms gets through the field: 0 keeps the value shown.
        edit(true, "0", "5");
        // The block stays at 40, so the typed interval of 5 is again below it and ends as 40.
        QCOMPARE(plugin.blockTime(), 40.0);
        QCOMPARE(plugin.blockInterval(), 40.0);
        // The smallest block time is accepted as typed, and 5 is now above it, so the interval is
        // kept unchanged.
        edit(true, "0.001", "5");
        QCOMPARE(plugin.blockTime(), 0.001);
        QCOMPARE(plugin.blockInterval(), 5.0);
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
