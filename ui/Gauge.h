// The channel progress gauge: the position lives in a clamping GaugeModel
// (QProgressBar would ignore a value above its maximum), painted as a bar in
// the foreground colour with the percentage in the middle.
#pragma once

#include <QWidget>

#include "ChannelIo.h"

namespace dvt {

class TGauge : public QWidget, public IGauge {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    void SetMaxValue(int maximum) override;
    void SetProgress(int position) override;
    void SetForeColor(GaugeColor color) override;
    int MaxValue() const override { return model_.MaxValue(); }
    int Progress() const override { return model_.Progress(); }
    GaugeColor ForeColor() const { return color_; }
    int PercentDone() const;

    static QColor PaintColor(GaugeColor c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GaugeModel model_;
    GaugeColor color_ = GaugeColor::Blue;
};

}  // namespace dvt
