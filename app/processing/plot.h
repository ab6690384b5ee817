#pragma once

#include <qcustomplot.h>

#include "processing/plotconfigdialog.h"

class QSettings;
class QTimer;

// The chart of the time and spectrum graphs: per-axis scale configuration stored in
// the settings, a settings dialog on double click and redraws coalesced to one per
// 25 ms, kept apart from other charts' redraws. Main thread only.
class Plot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit Plot(QWidget *parent = nullptr);

    PlotConfigDialog::Config config() const { return m_config; }
    void setConfig(const PlotConfigDialog::Config &config) { m_config = config; }

    void updateCfg();
    void loadConfig(QSettings &settings, QString group, PlotConfigDialog::Config *defaults);
    void saveConfig(QSettings &settings);
    void setCfgDecimals(int xDecimals, int yDecimals);

    // Fits the autoscaled axes just before the next coalesced redraw, so a burst
    // of new curves costs one fit.
    void requestAutoScale();

public slots:
    void requestRelpot();
    void updateAxisAutoScale();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    PlotConfigDialog::Config m_config;
    QString m_group;
    int m_xDecimals = 5;
    int m_yDecimals = 5;
    QTimer *m_replotTimer;
    bool m_autoScalePending = false;
    bool m_redrawDeferred = false;
};

Q_DECLARE_METATYPE(QSharedPointer<QCPGraphDataContainer>)
