/*
 * Shows a recording's progress in a label that stays hidden until the controller reports a start.
 * A timer then polls the controller's statistics twice a second, until the stop signal halts it
 * and hides the label.
 */
#include "shell/recordindicator.h"

#include "acquisition/recordcontroller.h"

#include <QLocale>
#include <QTime>

namespace TavrixStudio {

RecordIndicator::RecordIndicator(RecordController *controller, QWidget *parent)
    : QLabel(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("recordIndicator"));
    hide();
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &RecordIndicator::refresh);
    connect(controller, &RecordController::recordingStarted, this, [this] {
        // Filled before it is shown, since the first timer tick comes only 500 ms later and old
        // text would show until then.
        refresh();
        show();
        m_timer.start();
    });
    connect(controller, &RecordController::recordingStopped, this, [this] {
        m_timer.stop();
        hide();
    });
}

void RecordIndicator::refresh()
{
    const auto s = m_controller->stats();
    const QLocale locale;
    // 3725000 ms gives 3725 s, shown as 1:02:05; the hours run on past 24.
    const qint64 secs = s.elapsedMs / 1000;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(secs / 3600)
                             .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(secs % 60, 2, 10, QLatin1Char('0'));
    const QString samples = s.samples >= 1000000 ? tr("%1 MS").arg(locale.toString(double(s.samples) / 1e6, 'f', 1))
                                                 : tr("%1 S").arg(locale.toString(qulonglong(s.samples)));
    // A negative count means the free space is not known; zero is still shown as a size.
    const QString free = s.freeBytes >= 0 ? locale.formattedDataSize(s.freeBytes) : tr("unknown");
    setText(tr("Recording %1, %2, %3, free %4").arg(time, samples, locale.formattedDataSize(s.fileBytes), free));
    setToolTip(m_controller->path());
}

} // namespace TavrixStudio
