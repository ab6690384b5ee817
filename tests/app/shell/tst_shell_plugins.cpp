/*
 * Checks how processing plugins switch on and off, depend on one another and keep their settings.
 * Recording plugins are appended to the shared Environment, a test flips one of them or loads
 * settings, and the calls that reached each plugin are compared with an exact expected list. Two
 * states are kept apart throughout: the enabled flag a user sets, and availability, which follows
 * the plugins a plugin depends on. A plugin is active only while both hold. The Environment is a
 * singleton, so each test must remove its plugins again.
 */
#include "shell/environment.h"
#include "shell/framework/processplugin.h"
#include "support/testsettings.h"

#include <QSettings>
#include <QTest>

using TavrixStudio::Environment;
using TavrixStudio::ProcessPlugin;

namespace {

// Records what the framework asks of a plugin.
class Probe : public ProcessPlugin
{
public:
    Probe(const QString &name, bool configurable, QStringList deps = {})
        : ProcessPlugin(name, configurable), m_deps(std::move(deps))
    {
    }

    QStringList procPluginDependencyNames() const override { return m_deps; }
    void procProtSetEnabled(bool en) override { activeCalls.append(en); }
    void procProtLoadSettings(QSettings &s) override
    {
        // Captures the flag as it stands while the plugin's own keys are being read, so a test can
        // tell whether the stored switch was applied before or after them.
        enabledSeenOnLoad = procEnabled();
        // -1 marks a key that was not stored, which keeps it distinct from the 42 used in the
        // round trip.
        own = s.value(QStringLiteral("own"), -1).toInt();
    }
    void procProtSaveSettings(QSettings &s) override { s.setValue(QStringLiteral("own"), own); }

    // Activation calls in order of arrival. Comparing the whole list also catches repeated or
    // superfluous calls, which a single last-state flag would hide.
    QList<bool> activeCalls;
    bool enabledSeenOnLoad = false;
    int own = -1;

private:
    QStringList m_deps;
};

} // namespace

class TestShellPlugins : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void switchingOffPropagatesToDependents();
    void disabledDependentOnlyTracksAvailability();
    void propagationIsTransitive();
    void missingDependencyAndUnconfigurable();
    void lookupAndDestroyedPluginsLeaveTheList();
    void settingsRoundTrip();
    void settingsGarbageKeepsPluginsUsable();

private:
    // Appends three plugins plus `chain` further ones to the Environment. It overwrites m_plugins
    // without deleting, so a second call in one test needs cleanup() first.
    void build(int chain = 0);

    // Owns the probes: cleanup() deletes whatever is listed here. A test that deletes one itself
    // must take it out first.
    QList<Probe *> m_plugins;
    // Shortcuts into m_plugins, not owners. They dangle after cleanup() until build() sets them
    // again.
    Probe *m_spectrum = nullptr;
    Probe *m_graph = nullptr;
};

void TestShellPlugins::init()
{
    TavrixTest::clearSettings();
    Environment::instance()->init(nullptr, nullptr);
}

void TestShellPlugins::cleanup()
{
    qDeleteAll(m_plugins);
    m_plugins.clear();
}

// The plugin list of a run: a fixed plugin, the spectrum and its graph,
// optionally a chain of further dependents of the graph.
void TestShellPlugins::build(int chain)
{
    m_plugins = {new Probe(QStringLiteral("InReceiveLauncher"), false),
                 m_spectrum = new Probe(QStringLiteral("SpectrumPlugin"), true),
                 m_graph = new Probe(QStringLiteral("SpectrumGraphPlugin"), true, {"SpectrumPlugin"})};
    QString prev = QStringLiteral("SpectrumGraphPlugin");
    for (int i = 0; i < chain; ++i) {
        // With chain = 2, Chain0 depends on the graph and Chain1 on Chain0, so the last plugin is
        // three steps away from the spectrum.
        const QString name = QStringLiteral("Chain%1").arg(i);
        m_plugins.append(new Probe(name, true, {prev}));
        prev = name;
    }
    for (Probe *p : qAsConst(m_plugins))
        Environment::instance()->appendPlugin(p);
}

void TestShellPlugins::switchingOffPropagatesToDependents()
{
    build();
    m_spectrum->procSetEnabled(false);
    // A single entry also shows that appending the plugins made no activation call.
    QCOMPARE(m_spectrum->activeCalls, QList<bool>{false});
    // Losing a dependency leaves the user's flag alone; this is what lets the graph come back by
    // itself below.
    QVERIFY(m_graph->procEnabled());
    QVERIFY(!m_graph->procAviable());
    QCOMPARE(m_graph->activeCalls, QList<bool>{false});

    // The same switch again changes nothing.
    m_spectrum->procSetEnabled(false);
    QCOMPARE(m_graph->activeCalls.size(), 1);

    m_spectrum->procSetEnabled(true);
    QVERIFY(m_graph->procAviable());
    QCOMPARE(m_graph->activeCalls, (QList<bool>{false, true}));
}

void TestShellPlugins::disabledDependentOnlyTracksAvailability()
{
    build();
    m_graph->procSetEnabled(false);
    QCOMPARE(m_graph->activeCalls, QList<bool>{false});
    m_spectrum->procSetEnabled(false);
    QVERIFY(!m_graph->procAviable());
    // The graph was already inactive, so losing its dependency as well brings no second call.
    QCOMPARE(m_graph->activeCalls.size(), 1);

    // Enabled while unavailable: the flag is stored, the state stays inactive.
    m_graph->procSetEnabled(true);
    QVERIFY(m_graph->procEnabled());
    QCOMPARE(m_graph->activeCalls.size(), 1);

    m_spectrum->procSetEnabled(true);
    QVERIFY(m_graph->procAviable());
    QCOMPARE(m_graph->activeCalls, (QList<bool>{false, true}));

    // A graph the user switched off stays inactive when the spectrum returns.
    m_graph->procSetEnabled(false);
    m_spectrum->procSetEnabled(false);
    m_spectrum->procSetEnabled(true);
    QVERIFY(m_graph->procAviable());
    // The three entries are the graph switched off, the spectrum's return with the graph's flag
    // set, and the graph switched off again. The last off and on of the spectrum adds nothing.
    QCOMPARE(m_graph->activeCalls, (QList<bool>{false, true, false}));
}

void TestShellPlugins::propagationIsTransitive()
{
    build(2);
    Probe *last = m_plugins.last();
    m_spectrum->procSetEnabled(false);
    QVERIFY(!last->procAviable());
    // One call, although the change passed through two plugins in between.
    QCOMPARE(last->activeCalls, QList<bool>{false});
    m_spectrum->procSetEnabled(true);
    QVERIFY(last->procAviable());
    QCOMPARE(last->activeCalls, (QList<bool>{false, true}));
}

void TestShellPlugins::missingDependencyAndUnconfigurable()
{
    build();
    auto *orphan = new Probe(QStringLiteral("Orphan"), true, {"NoSuchPlugin"});
    m_plugins.append(orphan);
    Environment::instance()->appendPlugin(orphan);
    orphan->procCheckAviable();
    QVERIFY(!orphan->procAviable());
    QCOMPARE(orphan->activeCalls, QList<bool>{false});
    // Dependency names are case-sensitive.
    auto *wrongCase = new Probe(QStringLiteral("WrongCase"), true, {"spectrumplugin"});
    m_plugins.append(wrongCase);
    Environment::instance()->appendPlugin(wrongCase);
    wrongCase->procCheckAviable();
    QVERIFY(!wrongCase->procAviable());

    Probe *fixed = m_plugins.first();
    // A plugin built as not configurable ignores the switch: its flag stays set and no call
    // reaches it.
    fixed->procSetEnabled(false);
    QVERIFY(fixed->procEnabled());
    QVERIFY(fixed->activeCalls.isEmpty());
}

void TestShellPlugins::lookupAndDestroyedPluginsLeaveTheList()
{
    Environment *env = Environment::instance();
    // The environment lists its own plugins (the receive launcher) first.
    const int own = env->plugins().size();
    build();
    QCOMPARE(env->plugin(QStringLiteral("SpectrumPlugin")), m_spectrum);
    QCOMPARE(env->plugin(QStringLiteral("spectrumPlugin")), nullptr);
    QCOMPARE(env->plugins().size(), own + 3);

    // Taken out before the delete, otherwise cleanup() would delete it a second time.
    m_plugins.removeOne(m_spectrum);
    delete m_spectrum;
    QCOMPARE(env->plugins().size(), own + 2);
    QCOMPARE(env->plugin(QStringLiteral("SpectrumPlugin")), nullptr);
    // Availability is recomputed here by an explicit check, which now finds no plugin of that
    // name.
    m_graph->procCheckAviable();
    QVERIFY(!m_graph->procAviable());
}

void TestShellPlugins::settingsRoundTrip()
{
    build();
    m_graph->procSetEnabled(false);
    m_graph->own = 42;
    {
        // The inner scope destroys the QSettings object, which writes out pending changes before
        // they are read back.
        QSettings set;
        Environment::instance()->saveSettings(set);
    }
    QSettings check;
    QCOMPARE(check.value(QStringLiteral("TavrixEnviroment/ProcessPlugins/SpectrumGraphPlugin/Enabled")),
             QVariant(false));
    QCOMPARE(check.value(QStringLiteral("TavrixEnviroment/ProcessPlugins/SpectrumGraphPlugin/own")).toInt(),
             42);
    QCOMPARE(check.value(QStringLiteral("TavrixEnviroment/ProcessPlugins/InReceiveLauncher/Enabled")),
             QVariant(true));

    cleanup();
    // The Environment is set up again directly rather than through the init() slot, whose
    // clearSettings() call comes first and the stored values are still needed.
    Environment::instance()->init(nullptr, nullptr);
    build();
    QSettings set;
    Environment::instance()->loadSettings(set);
    QVERIFY(!m_graph->procEnabled());
    QCOMPARE(m_graph->own, 42);
    QVERIFY(m_graph->enabledSeenOnLoad); // own keys are read before the switch
    QCOMPARE(m_graph->activeCalls, QList<bool>{false});
    // Loading reports the state once even where it equals the default, so the spectrum gets a call
    // too.
    QCOMPARE(m_spectrum->activeCalls, QList<bool>{true});
}

void TestShellPlugins::settingsGarbageKeepsPluginsUsable()
{
    {
        QSettings set;
        set.setValue(QStringLiteral("TavrixEnviroment/ProcessPlugins/SpectrumPlugin/Enabled"),
                     QStringLiteral("false"));
        // A list stands where a boolean is expected. Only the graph's availability is checked
        // afterwards, so the test does not settle which flag such a value yields.
        set.setValue(QStringLiteral("TavrixEnviroment/ProcessPlugins/SpectrumGraphPlugin/Enabled"),
                     QStringList{QStringLiteral("x"), QStringLiteral("y")});
    }
    build();
    QSettings set;
    Environment::instance()->loadSettings(set);
    QVERIFY(!m_spectrum->procEnabled());
    QVERIFY(!m_graph->procAviable());
    m_spectrum->procSetEnabled(true);
    QCOMPARE(m_graph->procAviable(), true);
}

QTEST_MAIN(TestShellPlugins)
#include "tst_shell_plugins.moc"
