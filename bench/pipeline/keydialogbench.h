#pragma once

#include <functional>

class QWidget;

namespace TavrixStudio {
class AdcBlockReceivePlugin;
class InReceiveLauncher;
} // namespace TavrixStudio

// Key press to dialog shown: a Ctrl+O press on the window opens the
// application settings dialog modally, as the main window's shortcut does.
// The time from the press being due to the dialog's first paint is taken
// first with the window idle, then while startRun() has continuous blocks
// flowing; stopRun() ends the run. All of it runs in the GUI thread.
int keyDialogBench(QWidget &window, TavrixStudio::AdcBlockReceivePlugin *blocks,
                   TavrixStudio::InReceiveLauncher *launcher, const std::function<void()> &startRun,
                   const std::function<void()> &stopRun, double seconds, double nominalSps);
