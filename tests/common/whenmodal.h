#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs f once the next modal dialog other than `after` is up. The code under
// test opens its dialogs with exec(), so the check polls from the event loop
// that exec() runs; the timer deletes itself once it has fired f.
inline void whenModal(std::function<void(QWidget *)> f, QWidget *after = nullptr)
{
    auto *timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, f, after] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != after) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start(10);
}
