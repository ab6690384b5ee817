#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace Tavrix {
class DevOutInfo;
class DevOutSyncConfig;
} // namespace Tavrix

// Drives the DAC rows of a device configuration dialog: row i pairs enable
// box i with read-only signal line i for DAC channel i. Clicking a line, or
// ticking a channel that has no signal yet, opens the signal dialog; every
// change goes straight into the configuration the dialog edits.
// GUI thread only; a child of the dialog it serves.
class OutSignalConfigCtl : public QObject
{
    Q_OBJECT

public:
    OutSignalConfigCtl(QWidget *parent, QSharedPointer<Tavrix::DevOutSyncConfig> cfg,
                       const Tavrix::DevOutInfo *info, QList<QCheckBox *> enBoxes, QList<QLineEdit *> sigEdits,
                       bool editable);

    bool eventFilter(QObject *obj, QEvent *event) override;

private slots:
    void onEnabledChanged(int state);
    void onTextChanged();

private:
    void showSigText(int ch);
    // Runs the signal dialog for channel ch; true when it was accepted.
    bool execSignalDialog(int ch);

    int m_rows;
    QWidget *m_dialog;
    QSharedPointer<Tavrix::DevOutSyncConfig> m_cfg;
    const Tavrix::DevOutInfo *m_info;
    QList<QCheckBox *> m_enBoxes;
    QList<QLineEdit *> m_sigEdits;
};
