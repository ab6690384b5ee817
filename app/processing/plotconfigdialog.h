/*
 * Carries the scales of a chart's two axes into an edit and back out, by value both ways.
 */
#pragma once

#include <QDialog>

namespace Ui {
class PlotConfigDialog;
}

// Edits the axis scales of one chart. Main thread only.
class PlotConfigDialog : public QDialog
{
    Q_OBJECT
public:
    struct AxeConfig
    {
        // While set, the chart fits the axis to its curves and leaves min and max unused.
        bool autoscale = true;
        double min = 0.0;
        double max = 0.0;
    };
    struct Config
    {
        AxeConfig x;
        AxeConfig y;
    };

    PlotConfigDialog(QWidget *parent, PlotConfigDialog::Config config, int xDecimals, int yDecimals);
    ~PlotConfigDialog() override;

    Config config() const { return m_config; }

public slots:
    void accept() override;

private:
    Ui::PlotConfigDialog *m_ui;
    Config m_config;
};
