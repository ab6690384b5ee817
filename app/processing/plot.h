#pragma once

#include <qcustomplot.h>

#include "processing/plotconfigdialog.h"

class QSettings;
class QTimer;

// The chart of the time and spectrum graphs: per-axis scale configuration stored in
// the settings, a settings dialog on double click and redraws coalesced to one per
// 25 ms. A coalesced redraw is done in short pieces, one per event-loop pass with
// all charts taking turns, so that a key press or a paint waits for one piece at
// most: the axes and grid first, then the curves a few at a time, for a fraction
// of a millisecond each, onto their layer's own paint buffer. The widget shows
// the finished picture only.
// Main thread only.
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
    // True from the start of a coalesced redraw until its last piece is drawn.
    bool isRedrawing() const { return m_piece >= 0; }

public slots:
    void requestRelpot();
    void updateAxisAutoScale();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class RedrawPieces;

    // The pieces of a coalesced redraw; false once the last one is drawn.
    bool drawNextPiece();
    void startRedraw();
    // Draws the next curves onto the curve layer's buffer; true once all are drawn.
    bool drawCurves();
    // The curve layer's paint buffer since the last replot, null if there is none.
    QSharedPointer<QCPAbstractPaintBuffer> curveBuffer() const;
    // The curve layer visible and the widget showing again.
    void endRedraw();
    // endRedraw, and the next redraw started if one was asked for meanwhile.
    void finishRedraw();

    PlotConfigDialog::Config m_config;
    QString m_group;
    int m_xDecimals = 5;
    int m_yDecimals = 5;
    QTimer *m_replotTimer;
    bool m_autoScalePending = false;
    bool m_redrawAgain = false; // asked for while a redraw was in pieces
    int m_piece = -1;           // 0: the first piece is next, 1: curves, -1: no redraw
    int m_nextCurve = 0;        // the curve layer's next curve to draw
    bool m_ownReplot = false;   // the first piece's replot is under way
    QCPLayer *m_curveLayer;
};

Q_DECLARE_METATYPE(QSharedPointer<QCPGraphDataContainer>)
