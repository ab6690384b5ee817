#pragma once

#include "whenmodal.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Handles the modal dialogs that the code under test opens with exec():
// polls for the active modal widget and passes each new one, in order, to the
// handler, which must close it. A dialog still open some ticks later goes to
// the handler again; one still open after that for about ten seconds fails the
// test and is closed, so that a handler that cannot close it never hangs the
// suite. handled() counts the dialogs seen.
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalWatcher(Handler handler) : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (w == m_current && ++m_ticks < retryTicks)
                return;
            if (w != m_current) {
                ++m_handled;
                m_tries = 0;
            } else if (++m_tries >= maxTries) {
                QTest::qFail(qPrintable(QStringLiteral("modal dialog %1 was still open after the test's handler "
                                                       "ran %2 times")
                                            .arg(TavrixTest::describeWidget(w))
                                            .arg(m_tries)),
                             __FILE__, __LINE__);
                TavrixTest::forceClose(w);
                m_ticks = 0;
                return;
            }
            m_current = w;
            m_ticks = 0;
            m_handler(w);
        });
        m_timer.start(10);
    }

    int handled() const { return m_handled; }

private:
    static constexpr int retryTicks = 20;
    static constexpr int maxTries = 50;
    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current; // cleared when the dialog is deleted
    int m_handled = 0;
    int m_ticks = 0;
    int m_tries = 0;
};
