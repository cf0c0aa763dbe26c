// The channel progress gauge: the position lives in a clamping GaugeModel
// (QProgressBar would ignore a value above its maximum), painted as a bar in
// the foreground colour with the percentage in the middle, drawn in the
// colour that reads best on each part of the bar it crosses.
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
    static constexpr QColor kEmptyColor{255, 255, 255};
    // Black or white, whichever reads better on the background.
    static QColor TextColorOn(const QColor& background);
    // The contrast ratio of two colours, 1 to 21 (WCAG relative luminance).
    static double ContrastRatio(const QColor& a, const QColor& b);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GaugeModel model_;
    GaugeColor color_ = GaugeColor::Blue;
};

}  // namespace dvt
