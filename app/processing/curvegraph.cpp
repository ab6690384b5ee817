#include "processing/curvegraph.h"

#include <cmath>

namespace TavrixStudio {

namespace {

bool plainLinear(const QCPAxis *axis, Qt::Orientation orientation)
{
    return axis && axis->orientation() == orientation && axis->scaleType() == QCPAxis::stLinear &&
           !axis->rangeReversed() && axis->axisRect();
}

} // namespace

CurveGraph::CurveGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

bool CurveGraph::mapsItself() const
{
    // Fills, scatters, selections and adaptive sampling work on QCPGraph's own
    // point lists; a curve with any of them is drawn by QCPGraph.
    return plainLinear(mKeyAxis.data(), Qt::Horizontal) && plainLinear(mValueAxis.data(), Qt::Vertical) &&
           mLineStyle == lsLine && mScatterStyle.isNone() && mBrush.style() == Qt::NoBrush && !mChannelFillGraph &&
           !mAdaptiveSampling && selection().isEmpty();
}

void CurveGraph::drawAsOnLayer(QCPPainter *painter)
{
    // The layer itself stays hidden while a chart's redraw is in pieces.
    if (!visible())
        return;
    painter->save();
    painter->setClipRect(clipRect().translated(0, -1));
    applyDefaultAntialiasingHint(painter);
    draw(painter);
    painter->restore();
}

void CurveGraph::draw(QCPPainter *painter)
{
    if (!mapsItself() || painter->modes().testFlag(QCPPainter::pmVectorized)) {
        QCPGraph::draw(painter);
        return;
    }
    if (mPen.style() == Qt::NoPen || mPen.color().alpha() == 0)
        return;
    const QCPRange keys = mKeyAxis->range();
    const QCPRange values = mValueAxis->range();
    if (keys.size() <= 0 || mDataContainer->isEmpty())
        return;
    // The axes' own linear mapping, term for term, so every point lands on
    // the very pixel coordToPixel gives it.
    const QCPAxisRect *keyRect = mKeyAxis->axisRect();
    const QCPAxisRect *valueRect = mValueAxis->axisRect();
    const double left = keyRect->left(), width = keyRect->width();
    const double bottom = valueRect->bottom(), height = valueRect->height();
    const double keySize = keys.size(), valueSize = values.size();

    // The visible points and the nearest one beyond each edge, as QCPGraph takes them.
    const auto begin = mDataContainer->findBegin(keys.lower);
    const auto end = mDataContainer->findEnd(keys.upper);
    const int count = int(end - begin);
    m_lines.resize(count);
    QPointF *out = m_lines.data();
    for (auto it = begin; it != end; ++it, ++out)
        *out = QPointF((it->key - keys.lower) / keySize * width + left,
                       bottom - (it->value - values.lower) / valueSize * height);

    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    if (mParentPlot->plottingHints().testFlag(QCP::phFastPolylines)) {
        drawPolyline(painter, m_lines); // its line by line drawing
        return;
    }
    // As drawPolyline draws lines on a chart (not PDF): a 1 px pen drawn cosmetic.
    if (qFuzzyCompare(painter->pen().widthF(), 1.0)) {
        QPen pen = painter->pen();
        pen.setWidth(0);
        painter->setPen(pen);
    }
    // Gaps where QCPGraph leaves them: at points whose pixel x is NaN or y is NaN or infinite.
    const QPointF *points = m_lines.constData();
    int segmentStart = 0;
    for (int i = 0; i < count; ++i) {
        if (std::isnan(points[i].x()) || !std::isfinite(points[i].y())) {
            painter->drawPolyline(points + segmentStart, i - segmentStart);
            segmentStart = i + 1;
        }
    }
    painter->drawPolyline(points + segmentStart, count - segmentStart);
}

QCPRange CurveGraph::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain,
                                   const QCPRange &inKeyRange) const
{
    if (inSignDomain != QCP::sdBoth || inKeyRange != QCPRange())
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    // The smallest and largest value that is not NaN, as QCPDataContainer::valueRange.
    double lower = 0.0, upper = 0.0;
    bool found = false;
    for (const QCPGraphData &point : *mDataContainer) {
        const double v = point.value;
        if (std::isnan(v))
            continue;
        if (!found) {
            lower = upper = v;
            found = true;
        }
        lower = v < lower ? v : lower;
        upper = v > upper ? v : upper;
    }
    foundRange = found;
    return found ? QCPRange(lower, upper) : QCPRange();
}

} // namespace TavrixStudio
