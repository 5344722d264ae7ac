/*
 * Declares a widget whose state is five plain fields, read back by the getters and changed by
 * setters that schedule a repaint.
 */
#pragma once
// TGauge: the platform's bar gauge, filled from one end in proportion to Progress of MaxValue.
#include <QColor>
#include <QWidget>

enum TGaugeKind { gkHorizontalBar, gkVerticalBar };

class TGauge : public QWidget {
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return m_progress; }
    // Takes any number as it is; the limit to the 0 to maximum range is applied while painting, so
    // Progress() may return a value outside it.
    void SetProgress(int value);
    int MaxValue() const { return m_max; }
    void SetMaxValue(int value);
    QColor ForeColor() const { return m_fore; }
    void SetForeColor(const QColor& color);
    QColor BackColor() const { return m_back; }
    void SetBackColor(const QColor& color);
    TGaugeKind Kind() const { return m_kind; }
    void SetKind(TGaugeKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_progress = 0;
    int m_max = 100;
    QColor m_fore = Qt::black;
    QColor m_back = Qt::white;
    TGaugeKind m_kind = gkHorizontalBar;
};
