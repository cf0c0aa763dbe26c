#include "Gauge.h"

#include <QPainter>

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
    return max <= 0 ? 0 : int(qint64(model_.Progress()) * 100 / max);
}

QColor TGauge::PaintColor(GaugeColor c) { return c == GaugeColor::Red ? QColor(Qt::red) : QColor(Qt::blue); }

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), Qt::white);
    const int max = model_.MaxValue();
    const int w = max <= 0 ? 0 : int(qint64(r.width()) * model_.Progress() / max);
    if (w > 0) p.fillRect(QRect(r.left() + 1, r.top() + 1, w, r.height() - 1), PaintColor(color_));
    p.setPen(Qt::black);
    p.drawRect(r);
    p.setPen(Qt::gray);
    p.drawText(rect(), Qt::AlignCenter, QString::number(PercentDone()) + "%");
}

}  // namespace dvt
