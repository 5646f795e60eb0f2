#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <cmath>
#include <optional>
#include <vector>

namespace zl::test {

// One text as a painter wrote it: the text, the font and where it stands
// (left edge and width on the painted widget, in its pixels).
struct DrawnText {
    QString text;
    QFont font;
    double left = 0;
    double width = 0;
    double baseline = 0;
};

// A paint device that keeps the texts written on it and draws nothing: a
// widget rendered onto it tells what its painters wrote, in which font and
// where, so that a test can see a text cut or shrunk.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QWidget& like) : size_(like.size()), dpi_(like.logicalDpiY()) {}
    ~TextRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }

    // The texts as a reader sees them: the pieces Qt writes one after the
    // other on one line (it writes each script apart) joined into one.
    std::vector<DrawnText> Runs() const {
        std::vector<DrawnText> runs;
        for (const DrawnText& piece : engine_.texts) {
            if (!runs.empty()) {
                DrawnText& last = runs.back();
                constexpr double kTouching = 0.5;
                if (last.baseline == piece.baseline &&
                    std::abs(last.left + last.width - piece.left) < kTouching) {
                    last.text += piece.text;
                    last.width += piece.width;
                    continue;
                }
            }
            runs.push_back(piece);
        }
        return runs;
    }

    // The first run of text that reads `text`; nullopt when none does.
    std::optional<DrawnText> Find(const QString& text) const {
        for (const DrawnText& run : Runs())
            if (run.text == text)
                return run;
        return std::nullopt;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 1 << 24;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            const QPointF start = transform_.map(at);
            texts.push_back({item.text(), item.font(), start.x(), item.width(), start.y()});
        }
        Type type() const override { return User; }

        std::vector<DrawnText> texts;

    private:
        QTransform transform_;
    };

    QSize size_;
    int dpi_;
    mutable Engine engine_;
};

} // namespace zl::test
