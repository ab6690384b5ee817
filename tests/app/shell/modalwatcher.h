#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Handles the modal dialogs that the code under test opens with exec():
// polls for the active modal widget and passes each new one, in order, to the
// handler, which must close it. handled() counts the dialogs seen.
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalWatcher(Handler handler) : m_handler(std::move(handler))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_current)
                return;
            m_current = w;
            ++m_handled;
            m_handler(w);
        });
        m_timer.start(10);
    }

    int handled() const { return m_handled; }

private:
    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_current; // cleared when the dialog is deleted
    int m_handled = 0;
};
