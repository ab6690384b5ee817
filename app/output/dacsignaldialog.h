#pragma once

#include <QDialog>
#include <QSharedPointer>

namespace Ui {
class DacSignalDialog;
}

namespace Tavrix {
class DacSignal;
class DevOutInfo;
class DevOutSyncConfig;
} // namespace Tavrix

class DacSignalParamUi;

// Chooses the signal and the preset of one DAC channel. The type box selects
// one of four editors whose rows follow it in the form; switching types starts
// the new type from its defaults unless it is the channel's current type. OK
// writes signal and preset into the configuration; the channel's enable flag
// is left alone. GUI thread only; one exec() per dialog.
class DacSignalDialog : public QDialog
{
    Q_OBJECT

public:
    DacSignalDialog(QWidget *parent, const Tavrix::DevOutInfo *info, Tavrix::DevOutSyncConfig *cfg, int ch);
    ~DacSignalDialog() override;

    // A new signal from the active editor's fields, or null without one.
    QSharedPointer<Tavrix::DacSignal> getSignal() const;

public slots:
    void accept() override;

private slots:
    void setUiByIdx(int idx);
    void updatePresetValState();

private:
    Ui::DacSignalDialog *m_ui;
    int m_fixedRows;
    QList<DacSignalParamUi *> m_editors;
    DacSignalParamUi *m_active = nullptr;
    Tavrix::DevOutSyncConfig *m_cfg;
    const Tavrix::DevOutInfo *m_info;
    int m_ch;
    QSharedPointer<Tavrix::DacSignal> m_signal;
};
