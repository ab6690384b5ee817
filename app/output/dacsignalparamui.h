#pragma once

#include "output/outsignal.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QDoubleSpinBox;
class QFormLayout;

namespace Tavrix {
class DevOutInfo;
} // namespace Tavrix

// Editor of one signal type in the signal parameters dialog: adds the type's
// rows to the dialog's form, fills them from the signal to show (when it is
// of this type) or with the type's defaults, and builds a new signal from the
// fields. The dialog deletes the widgets; the editor only forgets them.
// GUI thread only.
class DacSignalParamUi : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Shown name of the type, as the signal descriptions show it.
    virtual QString showName() const = 0;
    virtual QString typeName() const = 0;
    virtual void createUi(const Tavrix::DevOutInfo *info, int ch, QFormLayout *layout) = 0;
    virtual void freeUi() {}
    void setSignal(QSharedPointer<Tavrix::DacSignal> signal) { m_signal = std::move(signal); }
    virtual QSharedPointer<Tavrix::DacSignal> createSignal() const = 0;

protected:
    // The signal to show when it has this editor's type, else null.
    template<typename T> const T *shownSignal() const
    {
        return m_signal && m_signal->typeName() == typeName() ? static_cast<const T *>(m_signal.data())
                                                              : nullptr;
    }

    // Appends a row with a spin box limited to min..max, clamping value into it.
    static QDoubleSpinBox *addRow(QFormLayout *layout, const QString &label, double min, double max,
                                  int decimals, const QString &suffix, double value);
    // " <unit name>" of the channel (volts unless the device says otherwise).
    static QString unitSuffix(const Tavrix::DevOutInfo *info, int ch);
    static QString hertzSuffix();

private:
    QSharedPointer<Tavrix::DacSignal> m_signal;
};
