#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class QDoubleSpinBox;
class QPushButton;
class QLedIndicator;

namespace Ui {
class KestoAsyncIoDialog;
}

namespace Tavrix {
class Error;
class kesto;
} // namespace Tavrix

// One-shot access to a module's digital lines and DAC channels outside any
// run: LED buttons or a hexadecimal value set the digital outputs, which
// "Output" writes in one go; "Input" reads every digital input; each DAC row
// writes its own value. The values entered are kept in the settings group
// "KestoAsyncIoDialog" between openings.
// Threads: GUI thread only.
class KestoAsyncIoDialog : public QDialog
{
    Q_OBJECT

public:
    KestoAsyncIoDialog(QWidget *parent, QSharedPointer<Tavrix::kesto> dev);
    ~KestoAsyncIoDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void asyncOut();
    void asyncIn();
    void asyncOutHexChanged();
    void asyncOutPinChanged();
    void asyncOutDacPressed();

private:
    struct AsyncPinState
    {
        int bit;
        QLedIndicator *led;
    };
    struct AsyncDacState
    {
        int ch;
        QPushButton *btn;
        QDoubleSpinBox *box;
    };

    void updateOutIndicators(unsigned int val);
    void addOutPin(int col, int bit, QString label);
    void addInPin(int col, int bit, QString label);
    void addDac(int ch);
    // Whether DAC channel ch may be written now: not while running generation uses it.
    bool dacUsable(int ch) const;
    void showError(const QString &caption, const QString &what, const Tavrix::Error &err);

    Ui::KestoAsyncIoDialog *m_ui;
    QSharedPointer<Tavrix::kesto> m_dev;
    unsigned m_outVal = 0;
    bool m_updating = false;
    QList<AsyncPinState> m_outPins;
    QList<AsyncPinState> m_inPins;
    QList<AsyncDacState> m_dacs;
};
