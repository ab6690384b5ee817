#pragma once

#include <qcustomplot.h>

namespace TavrixStudio {

// A channel's curve on a chart. Drawn as QCPGraph draws it, except that a
// bare line on two plain linear axes maps its points to pixels in one inline
// pass of its own: QCPAxis::coordToPixel, called twice for every point of
// every curve at every redraw, was the largest single cost of a redraw. The
// gaps in the line and the value range for the axes' autoscale are found by
// inline loops too: QCustomPlot's own loops call Qt's out-of-line qIsNaN
// and qIsInf for every point, a tenth of the main thread's time with blocks
// flowing. Main thread only, like the chart.
class CurveGraph : public QCPGraph
{
public:
    CurveGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Whether the curve's settings and axes let it map its own points.
    bool mapsItself() const;
    // Draws the curve, if it is set visible, with `painter` as its layer draws
    // it: clipped to the axis rect, with the curve's own antialiasing.
    void drawAsOnLayer(QCPPainter *painter);

    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    QVector<QPointF> m_lines; // pixel points of the last draw, kept for the next one
};

} // namespace TavrixStudio
