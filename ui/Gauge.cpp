/*
 * Paints a percentage bar from a position and a maximum held in the model. Each setter stores its
 * value and calls update(), which only queues a repaint, so several changes in a row can be
 * painted once. paintEvent() then works out the bar width and the percentage afresh.
 */
#include "Gauge.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace dvt {

TGauge::TGauge(QWidget* parent) : QWidget(parent) { setMinimumHeight(12); }

void TGauge::SetMaxValue(int maximum) {
    model_.SetMaxValue(maximum);
    update();
}

void TGauge::SetProgress(int position) {
    model_.SetProgress(position);
    update();
}

void TGauge::SetForeColor(GaugeColor color) {
    color_ = color;
    update();
}

int TGauge::PercentDone() const {
    const int max = model_.MaxValue();
    // Widened to 64 bits before multiplying, since a position above about 21 million times 100
    // overflows an int. The division truncates: 199 of 200 shows 99%.
    return max <= 0 ? 0 : int(qint64(model_.Progress()) * 100 / max);
}

QColor TGauge::PaintColor(GaugeColor c) { return c == GaugeColor::Red ? QColor(Qt::red) : QColor(Qt::blue); }

namespace {
double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double TGauge::ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TGauge::TextColorOn(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    // On blue (luminance 0.0722) white wins by about 8.6 to 2.4; on red (0.2126) black wins by
    // about 5.3 to 4.0.
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // drawRect() outlines one pixel beyond the rectangle's width and height, so the shrink keeps
    // the frame inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), kEmptyColor);
    const int max = model_.MaxValue();
    const int w = max <= 0 ? 0 : int(qint64(r.width()) * model_.Progress() / max);
    const QRect filled(r.left() + 1, r.top() + 1, w, r.height() - 1);
    if (w > 0) p.fillRect(filled, PaintColor(color_));
    p.setPen(Qt::black);
    p.drawRect(r);
    // The text may straddle the edge of the bar: each part in its own colour.
    const QString text = QString::number(PercentDone()) + "%";
    p.setClipRect(filled);
    p.setPen(TextColorOn(PaintColor(color_)));
    p.drawText(rect(), Qt::AlignCenter, text);
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(filled)));
    p.setPen(TextColorOn(kEmptyColor));
    p.drawText(rect(), Qt::AlignCenter, text);
}

}  // namespace dvt
