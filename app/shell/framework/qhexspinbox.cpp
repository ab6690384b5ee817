/*
 * Maps the int of a spin box to unsigned hexadecimal text and back. setBitsWidth fixes the digit
 * count and the limit that textFromValue and validate then use.
 */
#include "shell/framework/qhexspinbox.h"

#include <QKeyEvent>

#include <limits>

namespace {
const QString hexPrefix = QStringLiteral("0x");
}

QHexSpinBox::QHexSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setPrefix(hexPrefix);
    setDisplayIntegerBase(16);
    setBitsWidth(16);
}

void QHexSpinBox::setBitsWidth(unsigned bits)
{
    // The cap keeps the shift below within 64 bits.
    bits = qMin(bits, 32u);
    m_bits = bits;
    // Rounds up to whole digits: 16 bits give 4, 10 bits give 3.
    m_digits = static_cast<int>((bits + 3) / 4);
    m_maxValue = (quint64(1) << bits) - 1;
    if (bits <= 30)
        setRange(0, static_cast<int>(m_maxValue));
    else
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QValidator::State QHexSpinBox::validate(QString &text, int &pos) const
{
    QString copy = text;
    if (copy.startsWith(hexPrefix))
        copy.remove(0, hexPrefix.size());
    const int before = copy.size();
    copy = copy.trimmed();
    // The cursor moves left by the blanks removed: in "0x 1F", position 5 becomes 4.
    pos = qBound(0, pos - (before - copy.size()), hexPrefix.size() + copy.size());
    if (copy.isEmpty())
        return QValidator::Intermediate;
    text = hexPrefix + copy.toUpper();
    bool ok = false;
    const qulonglong v = copy.toULongLong(&ok, 16);
    // With 8 bits, FF is accepted and 100 is refused.
    return ok && v <= m_maxValue ? QValidator::Acceptable : QValidator::Invalid;
}

QString QHexSpinBox::textFromValue(int value) const
{
    // Going through unsigned shows -1 as FFFFFFFF at 32 bits; valueFromText turns that back into
    // -1.
    return QString::number(u(value), 16).toUpper().rightJustified(m_digits, QLatin1Char('0'));
}

int QHexSpinBox::valueFromText(const QString &text) const
{
    QString t = text;
    if (t.startsWith(hexPrefix))
        t.remove(0, hexPrefix.size());
    return i(t.trimmed().toUInt(nullptr, 16));
}

void QHexSpinBox::keyPressEvent(QKeyEvent *event)
{
    QSpinBox::keyPressEvent(event);
    // Return must not reach the default button of the surrounding dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
