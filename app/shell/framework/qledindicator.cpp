/*
 * Paints a round lamp from the button's checked state and runs a timed blink on top of that state.
 * blink and blinkOff share two flags, one for a cycle in progress and one for a request that came
 * during it.
 */
#include "shell/framework/qledindicator.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

QLedIndicator::QLedIndicator(QWidget *parent, int size) : QAbstractButton(parent)
{
    setCheckable(true);
    setMinimumSize(size, size);
}

void QLedIndicator::setOnColor1(QColor c)
{
    m_onColor1 = c;
    update();
}

void QLedIndicator::setOffColor1(QColor c)
{
    m_offColor1 = c;
    update();
}

void QLedIndicator::setOnColor2(QColor c)
{
    m_onColor2 = c;
    update();
}

void QLedIndicator::setOffColor2(QColor c)
{
    m_offColor2 = c;
    update();
}

void QLedIndicator::setBlinkInterval(int ms)
{
    // A timer already started keeps its old interval; the next one uses the new.
    m_blinkInterval = ms;
}

void QLedIndicator::blink()
{
    // At 200 ms, a blink at 0 goes dark at 200 and ends at 400; a request at 100 starts the next
    // one at 400.
    if (m_blinking) {
        m_blinkPending = true;
        return;
    }
    m_blinking = true;
    setChecked(true);
    QTimer::singleShot(m_blinkInterval, this, &QLedIndicator::blinkOff);
}

void QLedIndicator::blinkOff()
{
    // Runs twice in a cycle: the first call finds the lamp lit and darkens it, the second ends the
    // cycle.
    if (isChecked()) {
        setChecked(false);
        QTimer::singleShot(m_blinkInterval, this, &QLedIndicator::blinkOff);
        return;
    }
    // Cleared before blink(), which would otherwise just set the pending flag again.
    m_blinking = false;
    if (m_blinkPending) {
        m_blinkPending = false;
        blink();
    }
}

void QLedIndicator::paintEvent(QPaintEvent *)
{
    // Drawing uses a square of 1000 units around the centre, so a widget of 50 by 80 pixels is
    // scaled by 0.05.
    const qreal scale = qMin(width(), height()) / 1000.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, 1));

    const QColor light(224, 224, 224);
    const QColor dark(28, 28, 28);
    auto drawRing = [&painter](int half, QPointF centre, const QColor &c0, const QColor &c1) {
        // The radius covers the largest ring, whose farthest point is about 707 + 500 = 1207 from
        // the gradient's centre.
        QRadialGradient gradient(centre, 1500);
        gradient.setColorAt(0, c0);
        gradient.setColorAt(1, c1);
        painter.setBrush(gradient);
        painter.drawEllipse(QRect(-half, -half, 2 * half, 2 * half));
    };
    drawRing(500, QPointF(-500, -500), light, dark);
    drawRing(450, QPointF(500, 500), light, dark);
    if (isChecked())
        drawRing(400, QPointF(-500, -500), m_onColor1, m_onColor2);
    else
        drawRing(400, QPointF(500, 500), m_offColor1, m_offColor2);
}

void QLedIndicator::resizeEvent(QResizeEvent *)
{
    update();
}
