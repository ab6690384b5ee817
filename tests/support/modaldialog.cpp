/*
 * Drives modal dialogs from timers, because the code that opens one blocks in its event loop while
 * the timers keep firing there. Both ways must therefore be set up before the dialog opens.
 * whenModal() serves one dialog and then ends; ModalWatcher keeps polling and gives each new
 * dialog its handler or the next scripted step. Dialogs that stay open too long fail the test and
 * are closed, so that the blocked code can return.
 */
#include "support/modaldialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

namespace TavrixTest {

namespace {

constexpr int PollMs = 10;
constexpr int RetryTicks = 20;

void closeModal(QWidget *w)
{
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    else
        w->close();
}

// Fails the current test function, if it is still the one that asked.
void fail(const QByteArray &function, const QString &message)
{
    const char *current = QTest::currentTestFunction();
    if (current && function == current)
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        qWarning("%s (after %s ended)", qPrintable(message), function.constData());
}

} // namespace

void whenModal(const QString &what, std::function<void(QWidget *)> act, QWidget *after, int timeoutMs)
{
    auto *timer = new QTimer();
    auto *elapsed = new QElapsedTimer();
    elapsed->start();
    // Taken now, since the timer may fire after this test function has ended.
    const QByteArray function = QTest::currentTestFunction();
    QPointer<QWidget> skip = after;
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        const bool found = w && w != skip;
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        // Stopped before act() runs: act() may spin an event loop, and another tick would use the
        // deleted elapsed timer.
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (found) {
            act(w);
            return;
        }
        fail(function, what + QStringLiteral(" did not appear within %1 ms").arg(timeoutMs));
        // Here w can only be the dialog passed as after.
        if (w)
            closeModal(w);
    });
    timer->start(PollMs);
}

ModalWatcher::ModalWatcher(const QString &what, Handler handler, int timeoutMs)
    : m_what(what), m_handler(std::move(handler)), m_scripted(false), m_timeoutMs(timeoutMs),
      m_function(QTest::currentTestFunction())
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(PollMs);
}

ModalWatcher::ModalWatcher(const QString &what, int timeoutMs)
    : m_what(what), m_scripted(true), m_timeoutMs(timeoutMs), m_function(QTest::currentTestFunction())
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(PollMs);
}

// Steps are used up in order, one per new dialog, and only by a watcher built without a handler.
ModalWatcher &ModalWatcher::then(Handler step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

ModalWatcher &ModalWatcher::thenMessage(QMessageBox::StandardButton button)
{
    return then([button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // Without a matching button the box is still ended, with result 0.
        if (box && button != QMessageBox::NoButton && box->button(button))
            box->button(button)->click();
        else if (box)
            box->done(0);
        else
            closeModal(w);
    });
}

// The pointer leads into m_known and holds only until the next append.
ModalWatcher::Seen *ModalWatcher::find(QWidget *dialog)
{
    for (Seen &seen : m_known) {
        if (seen.dialog == dialog)
            return &seen;
    }
    return nullptr;
}

bool ModalWatcher::busy(QWidget *dialog) const
{
    for (const QPointer<QWidget> &w : m_busy) {
        if (w == dialog)
            return true;
    }
    return false;
}

void ModalWatcher::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        return;
    if (w != m_current) {
        m_current = w;
        // The time limit restarts whenever another dialog comes to the top, so a parent gets its
        // full time again after a nested one closes.
        m_ticks = 0;
        // Seen before (up again once a nested dialog closed), or the wait dialog: not new.
        if (find(w) || w->objectName() == QLatin1String("WaitDialog"))
            return;
        ++m_handled;
        if (auto *box = qobject_cast<QMessageBox *>(w))
            m_seen << box->windowTitle() + QLatin1Char('|') + box->text();
        Handler handler = m_handler;
        if (m_scripted) {
            // With the script used up, the dialog is noted and closed; the test is not failed
            // here.
            if (m_steps.empty()) {
                m_unexpected << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                                    w->windowTitle();
                m_known.append({w, Handler()});
                closeModal(w);
                return;
            }
            handler = m_steps.front();
            m_steps.pop_front();
        }
        m_known.append({w, handler});
        run(w, handler);
        return;
    }
    // A handler still at work bounds its own waits.
    if (busy(w))
        return;
    // Counts only polls with this dialog on top and no handler at work: a limit of 1000 ms is
    // reached at tick 100.
    ++m_ticks;
    if (m_ticks * PollMs >= m_timeoutMs) {
        m_unexpected << QStringLiteral("still open: ") + w->windowTitle();
        fail(m_function, m_what + QStringLiteral(": the dialog \"%1\" was not closed within %2 ms")
                                      .arg(w->windowTitle())
                                      .arg(m_timeoutMs));
        closeModal(w);
        return;
    }
    // A file dialog still open gets its handler again every 20 ticks, about 200 ms, so such a
    // handler must bear being repeated.
    if (m_ticks % RetryTicks == 0 && w->inherits("QFileDialog")) {
        const Seen *seen = find(w);
        if (seen && seen->handler)
            run(w, seen->handler);
    }
}

// Runs outside the timer's handler: a handler that opens a nested dialog or
// waits would otherwise keep the timer from firing until it returns.
void ModalWatcher::run(QWidget *dialog, const Handler &handler)
{
    if (!handler)
        return;
    // The dialog may be destroyed before the queued call runs.
    QPointer<QWidget> target(dialog);
    QMetaObject::invokeMethod(
        this,
        [this, target, handler] {
            if (!target)
                return;
            m_busy.append(target);
            handler(target);
            m_busy.removeOne(target);
            // A dialog destroyed during its handler leaves a null entry, which is cleared here.
            m_busy.removeAll(QPointer<QWidget>());
        },
        Qt::QueuedConnection);
}

} // namespace TavrixTest
