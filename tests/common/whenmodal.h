#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TavrixTest {

// Closes a modal widget that a test failed to close, so that the exec() that
// shows it returns and the test can go on to report.
inline void forceClose(QWidget *w)
{
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    else
        w->close();
}

inline QString describeWidget(QWidget *w)
{
    return QStringLiteral("\"%1\" (%2)").arg(w->windowTitle(), QLatin1String(w->metaObject()->className()));
}

} // namespace TavrixTest

// Runs f once the next modal dialog other than `after` is up. The code under
// test opens its dialogs with exec(), so the check polls from the event loop
// that exec() runs. Bounded both ways: a dialog that does not come within
// timeoutMs fails the test that armed the check, and one that f leaves open
// that long fails it and is closed, so a wrong handler never hangs the suite.
inline void whenModal(std::function<void(QWidget *)> f, QWidget *after = nullptr, int timeoutMs = 20000)
{
    struct State
    {
        std::function<void(QWidget *)> f;
        QWidget *after = nullptr;
        QByteArray test;
        QPointer<QWidget> handled;
        bool ran = false;
        int ticks = 0;
        int ticksLeft = 0;
    };
    auto state = std::make_shared<State>();
    state->f = std::move(f);
    state->after = after;
    state->test = QTest::currentTestFunction();
    state->ticks = state->ticksLeft = timeoutMs / 10;
    auto *timer = new QTimer();
    const auto finish = [timer](const QString &failure, bool sameTest) {
        timer->stop();
        timer->deleteLater();
        if (failure.isEmpty())
            return;
        if (sameTest)
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
        else
            qWarning("%s", qPrintable(failure));
    };
    QObject::connect(timer, &QTimer::timeout, [state, finish] {
        QWidget *w = QApplication::activeModalWidget();
        const bool sameTest = state->test == QTest::currentTestFunction();
        if (state->ran) {
            if (!state->handled || w != state->handled) {
                finish(QString(), sameTest);
            } else if (--state->ticksLeft <= 0) {
                finish(QStringLiteral("modal dialog %1 was still open after the test's handler ran")
                           .arg(TavrixTest::describeWidget(w)),
                       sameTest);
                TavrixTest::forceClose(w);
            }
        } else if (!sameTest) {
            finish(QStringLiteral("no modal dialog appeared for %1").arg(QLatin1String(state->test)), false);
        } else if (w && w != state->after) {
            state->handled = w;
            state->ran = true;
            state->ticksLeft = state->ticks;
            state->f(w);
        } else if (--state->ticksLeft <= 0) {
            finish(QStringLiteral("no modal dialog appeared"), true);
        }
    });
    timer->start(10);
}
