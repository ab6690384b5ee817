#pragma once

#include "core/error.h"

#include <QDialog>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

class QComboBox;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class OutSignalConfigCtl;

namespace Ui {
class KestoConfigDialog;
}

namespace Tavrix {
class kesto;
class kestoConfig;
} // namespace Tavrix

// The configuration window of one module: what the module is (serial number,
// firmware versions, fitted options) and its whole configuration (channel
// table, rates, synchronisation, reference, pull-ups, output rate, mode and
// DAC signals, processor firmware). It edits a copy of the module's
// configuration and applies it with Apply or Ok; a failed apply keeps the
// window open with the user's entries and the module on its previous
// configuration. While the module's ADC runs the window only shows.
// GUI thread only.
class KestoConfigDialog : public QDialog
{
    Q_OBJECT

public:
    KestoConfigDialog(QWidget *parent, QSharedPointer<Tavrix::kesto> dev);
    ~KestoConfigDialog() override;

    // Makes the module plugin's configuration action (and double-click) run
    // this dialog modally for the chosen module.
    static void registerConfigAction();

public slots:
    void accept() override;

private slots:
    Tavrix::Error setConfig();
    void updateRefFreqElems();
    void adcMaxInChFreqChanged(int state);
    void chModeChanged();
    void chRangeChanged();
    void chAvgChanged();
    void updateCommChState(int i);
    void cellDataChanged(int row, int col);
    void setMaxAdcFreq();
    void setMaxAdcChFreq();
    void allChEnChanged(int row, int col);
    void allChModeChanged();
    void allChRangeChanged();
    void allChAvgChanged(int val);
    void digLinesConfig();
    void addOption(QString text, bool val);

private:
    // Widgets of one channel table row.
    struct ChUi
    {
        QTableWidgetItem *enabled = nullptr;
        QComboBox *mode = nullptr;
        QComboBox *range = nullptr;
        QSpinBox *avg = nullptr;
    };

    void fillChUi(QTableWidget *table, int row, ChUi *ui, QString name, bool editable);
    void addRangeItem(QComboBox *box, double maxVal, unsigned rangeNum);
    void fillSyncBox(QComboBox *box, int value);
    void setComboBoxItemByData(QComboBox *box, int value);
    void updateAllChState();
    // Gives every editable channel the all-channels tick, unless it is partial.
    void applyAllChTick();
    // Row of the channel table whose mode, range or averaging box is w, or -1.
    int rowOfWidget(QObject *w) const;
    int checkedRows() const;

    Ui::KestoConfigDialog *m_ui;
    QSharedPointer<Tavrix::kesto> m_device;
    QSharedPointer<Tavrix::kestoConfig> m_config;
    QList<ChUi> m_chUi;
    ChUi m_allChUi;
    // Taken with tryLock only: changes made by the all-channels row must not
    // feed back into it.
    QMutex m_rowLock;
    OutSignalConfigCtl *m_outSignals = nullptr;
};
