#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Driving the modal dialogs that the code under test opens with exec(): the
// checks poll from the event loop that exec() runs. Both helpers are bounded:
// a dialog that does not come, or is not closed, fails the test with a message
// naming it and is closed by force, so the suite never hangs.
namespace TavrixTest {

constexpr int ModalTimeoutMs = 10000;

// Calls act once with the next modal dialog other than `after`. When none is up
// within timeoutMs, the test fails with "<what> did not appear"; a different
// modal dialog up at that moment is closed so that its exec() returns.
void whenModal(const QString &what, std::function<void(QWidget *)> act, QWidget *after = nullptr,
               int timeoutMs = ModalTimeoutMs);

// Passes every new modal dialog, in order, to the handler, which must close it.
// A dialog still open some ticks later goes to the handler again (a file dialog
// may drop a selection made while it is still reading its folder); one still
// open after timeoutMs is closed and fails the test naming `what`.
// handled() counts the dialogs seen.
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    ModalWatcher(const QString &what, Handler handler, int timeoutMs = ModalTimeoutMs);

    int handled() const { return m_handled; }

private:
    void poll();

    QString m_what;
    Handler m_handler;
    int m_timeoutMs;
    QTimer m_timer;
    QPointer<QWidget> m_current; // cleared when the dialog is deleted
    int m_handled = 0;
    int m_ticks = 0;
};

} // namespace TavrixTest
