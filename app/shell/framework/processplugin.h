#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>

class QSettings;

namespace TavrixStudio {

// One participant of a run: a named object with run hooks called by the run
// control in plugin-list order, an optional user switch ("Enabled", stored in
// the settings) and an availability that follows the plugins it depends on.
// A plugin is active when it is both enabled and available.
// Everything here is called in the GUI thread, except procEnabled() and
// procAviable(), which the block worker reads while the GUI may switch them.
class ProcessPlugin : public QObject
{
    Q_OBJECT
public:
    ProcessPlugin(QString name, bool configurable, QObject *parent = nullptr);

    bool procEnabled() const { return m_enabled; }
    bool procAviable() const { return m_available; }
    bool procConfigurable() const { return m_configurable; }

    // The user's switch; ignored for plugins that are not configurable.
    void procSetEnabled(bool en);
    // Recomputes availability from the dependencies found in the installed run context.
    void procCheckAviable();

    // Read and write the plugin's group (named after the plugin) of settings
    // positioned at the plugin list's group.
    void procLoadSettings(QSettings &settings);
    void procSaveSettings(QSettings &settings);

    virtual void procStartPrepare() {}
    virtual void procStart() {}
    // Must not wait: every plugin gets its stop request before any procStop.
    virtual void procStopRequest() {}
    virtual void procStop() {}
    virtual void procClear() {}
    virtual void retranslate() {}
    virtual QStringList procPluginDependencyNames() const { return {}; }
    // Called inside the plugin's own settings group.
    virtual void procProtLoadSettings(QSettings &) {}
    virtual void procProtSaveSettings(QSettings &) {}
    // Applies a change of the active state (show or hide widgets...).
    virtual void procProtSetEnabled(bool) {}

protected:
    // Applies a new active state and lets the dependent plugins re-check.
    void enableStateChanged(bool en);

private:
    bool m_configurable;
    std::atomic_bool m_enabled{true};
    std::atomic_bool m_available{true};
};

} // namespace TavrixStudio
