#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Hands the next modal dialog other than `after` to a handler that must close
// it. The code under test opens its dialogs with exec(), so the check polls
// from the event loop exec() runs. A dialog that does not come within the
// time limit is reported by seen() being false; nothing waits for ever.
class ModalExpect : public QObject
{
public:
    explicit ModalExpect(std::function<void(QWidget *)> handler, int timeoutMs = 5000, QWidget *after = nullptr)
        : m_handler(std::move(handler)), m_after(after), m_timeoutMs(timeoutMs)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w != m_after) {
                m_timer.stop();
                m_seen = true;
                m_handler(w);
            } else if (m_elapsed.elapsed() > m_timeoutMs) {
                m_timer.stop();
            }
        });
        m_elapsed.start();
        m_timer.start(10);
    }

    bool seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_handler;
    QPointer<QWidget> m_after;
    int m_timeoutMs;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    bool m_seen = false;
};
