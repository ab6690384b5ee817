#pragma once

#include <QAbstractButton>
#include <QColor>

// Round LED drawn as three shaded rings; checked means lit. blink() lights it
// for one interval and keeps it dark for one more; requests arriving during a
// cycle collapse into one further blink. GUI thread only.
class QLedIndicator : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor onColor1 READ onColor1 WRITE setOnColor1)
    Q_PROPERTY(QColor onColor2 READ onColor2 WRITE setOnColor2)
    Q_PROPERTY(QColor offColor1 READ offColor1 WRITE setOffColor1)
    Q_PROPERTY(QColor offColor2 READ offColor2 WRITE setOffColor2)
public:
    QLedIndicator(QWidget *parent, int size);

    QColor onColor1() const { return m_onColor1; }
    QColor offColor1() const { return m_offColor1; }
    QColor onColor2() const { return m_onColor2; }
    QColor offColor2() const { return m_offColor2; }
    int blinkInterval() const { return m_blinkInterval; }

public slots:
    void setOnColor1(QColor c);
    void setOffColor1(QColor c);
    void setOnColor2(QColor c);
    void setOffColor2(QColor c);
    void setBlinkInterval(int ms);
    void blink();
    void blinkOff();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_onColor1{0, 255, 0};
    QColor m_onColor2{0, 192, 0};
    QColor m_offColor1{0, 28, 0};
    QColor m_offColor2{0, 128, 0};
    int m_blinkInterval = 200;
    bool m_blinking = false;
    bool m_blinkPending = false;
};
