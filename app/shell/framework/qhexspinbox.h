#pragma once

#include <QSpinBox>

// Spin box that edits an unsigned value of a given bit width in hexadecimal
// ("0x" prefix, upper-case digits padded to the width). Widths above 30 bits
// use the full int range and show its bit pattern unsigned. GUI thread only.
class QHexSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit QHexSpinBox(QWidget *parent = nullptr);

    void setBitsWidth(unsigned bits);
    unsigned bitsWidth() const { return m_bits; }

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static unsigned u(int i) { return static_cast<unsigned>(i); }
    static int i(unsigned u) { return static_cast<int>(u); }

    unsigned m_bits = 0;
    int m_digits = 0;
    quint64 m_maxValue = 0;
};
