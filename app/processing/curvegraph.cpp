#include "processing/curvegraph.h"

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
    m_lines.resize(int(end - begin));
    QPointF *out = m_lines.data();
    for (auto it = begin; it != end; ++it, ++out)
        *out = QPointF((it->key - keys.lower) / keySize * width + left,
                       bottom - (it->value - values.lower) / valueSize * height);

    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    drawPolyline(painter, m_lines); // gaps at NaN and infinite points, as QCPGraph leaves them
}

} // namespace TavrixStudio
