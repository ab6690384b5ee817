#pragma once

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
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

// Watches the modal dialogs for its lifetime and hands every new one, in order,
// to a handler that must close it: either one handler for all, or the next step
// of a script given with then(); a dialog with no step left is recorded in
// unexpected() and closed, so a wrong turn fails the test instead of hanging it.
//
// Handlers run from the event loop, outside the polling timer, so a handler may
// open a nested dialog (which is then the next new one) or wait for something.
// A dialog seen before that is up again once a nested one has closed is not new.
// A file dialog still open some ticks after its handler returned goes to it
// again (it may drop a selection made while it still reads its folder). A
// dialog still open timeoutMs after its handler returned fails the test naming
// `what` and is closed. The device tree's wait dialog closes itself and is left
// alone, within the same bound. Message boxes are recorded as "title|text".
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    // Every new dialog goes to handler.
    ModalWatcher(const QString &what, Handler handler, int timeoutMs = ModalTimeoutMs);
    // Every new dialog goes to the next step given with then().
    explicit ModalWatcher(const QString &what, int timeoutMs = ModalTimeoutMs);

    ModalWatcher &then(Handler step);
    // Records the next dialog (a message box) and closes it with button, or with
    // done(0) when none is given.
    ModalWatcher &thenMessage(QMessageBox::StandardButton button = QMessageBox::NoButton);

    // New dialogs seen so far.
    int handled() const { return m_handled; }
    // Steps of the script not yet used.
    int pending() const { return int(m_steps.size()); }
    // The message boxes seen, as "title|text".
    const QStringList &seen() const { return m_seen; }
    // Dialogs that came with no step left, or that were not closed in time.
    const QStringList &unexpected() const { return m_unexpected; }

private:
    struct Seen
    {
        QPointer<QWidget> dialog; // cleared when the dialog is deleted
        Handler handler;
    };

    void poll();
    void run(QWidget *dialog, const Handler &handler);
    Seen *find(QWidget *dialog);
    bool busy(QWidget *dialog) const;

    QString m_what;
    Handler m_handler;
    bool m_scripted;
    int m_timeoutMs;
    QByteArray m_function; // the test function that watches
    QTimer m_timer;
    std::deque<Handler> m_steps;
    QPointer<QWidget> m_current;
    QList<Seen> m_known;
    QList<QPointer<QWidget>> m_busy; // dialogs whose handler is running
    int m_handled = 0;
    int m_ticks = 0;
    QStringList m_seen;
    QStringList m_unexpected;
};

} // namespace TavrixTest
