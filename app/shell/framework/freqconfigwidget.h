#pragma once

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSettings;

// Frequency editor: a number in the chosen unit (Hz, KHz, MHz) beside the unit
// choice; the value and its limits are kept in hertz, so switching the unit
// changes only what is shown. GUI thread only.
class FreqConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FreqConfigWidget(QWidget *parent = nullptr);

    double value() const { return m_value; }
    double maximum() const { return m_max; }
    double minimum() const { return m_min; }
    int unitMultCoef() const;

    void saveUnitSettings(QSettings &set, const QString &group) const;
    void loadUnitSettings(QSettings &set, const QString &group);

signals:
    // Every change of the value, by code or by the user.
    void valueChanged(double val);
    // Changes made by the user only.
    void valueChangedFromUi(double val);
    void unitChanged(int mult);

public slots:
    void setValue(double val);
    void setReadOnly(bool readOnly);
    void setMaximum(double max);
    void setMinimum(double min);
    void setUnitReadOnly(bool readOnly);
    void setUnitMultCoef(int mult);
    void onUnitChanged(int idx);
    void onValueChanged(double val);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDoubleSpinBox *m_spin;
    QComboBox *m_unit;
    double m_value = 0;
    double m_max = 100000;
    double m_min = 0;
};
