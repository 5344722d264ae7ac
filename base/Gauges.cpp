/*
 * Stores the bar's values and draws it from them. The setters only record a value and ask Qt for a
 * repaint; paintEvent then works out the filled share from the stored fields, so the order of the
 * setter calls doesn't matter.
 */
#include "base/Gauges.h"

#include <algorithm>

#include <QPainter>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::SetProgress(int value)
{
    m_progress = value;
    update();
}

void TGauge::SetMaxValue(int value)
{
    m_max = value;
    update();
}

void TGauge::SetForeColor(const QColor& color)
{
    m_fore = color;
    update();
}

void TGauge::SetBackColor(const QColor& color)
{
    m_back = color;
    update();
}

void TGauge::SetKind(TGaugeKind kind)
{
    m_kind = kind;
    update();
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), m_back);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A maximum of 0 or less shows an empty bar rather than dividing by it.
    const double share = m_max > 0 ? std::clamp(double(m_progress) / m_max, 0.0, 1.0) : 0.0;
    // Horizontal bars grow from the left and vertical ones from the bottom: at 25 of 100, an inner
    // height of 80 fills the lowest 20 rows.
    QRect bar = area;
    if (m_kind == gkHorizontalBar)
        bar.setWidth(int(area.width() * share));
    else
        bar.setTop(area.bottom() + 1 - int(area.height() * share));
    p.fillRect(bar, m_fore);
}
