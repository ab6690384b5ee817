#include "support/modaldialog.h"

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
    const QByteArray function = QTest::currentTestFunction();
    QPointer<QWidget> skip = after;
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        const bool found = w && w != skip;
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (found) {
            act(w);
            return;
        }
        fail(function, what + QStringLiteral(" did not appear within %1 ms").arg(timeoutMs));
        if (w)
            closeModal(w);
    });
    timer->start(PollMs);
}

ModalWatcher::ModalWatcher(const QString &what, Handler handler, int timeoutMs)
    : m_what(what), m_handler(std::move(handler)), m_timeoutMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(PollMs);
}

void ModalWatcher::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        return;
    if (w == m_current) {
        ++m_ticks;
        if (m_ticks * PollMs >= m_timeoutMs) {
            QTest::qFail(qPrintable(m_what + QStringLiteral(" was not closed within %1 ms").arg(m_timeoutMs)),
                         __FILE__, __LINE__);
            closeModal(w);
            return;
        }
        if (m_ticks % RetryTicks != 0)
            return;
    } else {
        ++m_handled;
        m_current = w;
        m_ticks = 0;
    }
    m_handler(w);
}

} // namespace TavrixTest
