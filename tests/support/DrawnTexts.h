#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextItem>
#include <QTransform>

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
    // Where the text stands, from its font's ascent to its descent, as the
    // painter's transform (a narrowing, a scale) put it.
    QRectF box;
    // Where its glyphs' ink stands, as the painter's transform put it: a
    // glyph may reach beyond its advance, or leave room inside it.
    QRectF ink;
    // The rectangle the painter filled last before it: the cell of a text
    // that is written over its cell's background.
    QRectF lastFill;
};

// A paint device that keeps the texts written on it and draws nothing: a
// widget rendered onto it tells what its painters wrote, in which font and
// where, so that a test can see a text cut or shrunk.
class TextRecorder : public QPaintDevice {
public:
    // A widget's size and resolution.
    template <class Widget>
    explicit TextRecorder(const Widget& like) : size_(like.size()), dpi_(like.logicalDpiY()) {}
    // A page of that size in dots at that resolution, as a printer gives it.
    TextRecorder(QSize size, int dotsPerInch) : size_(size), dpi_(dotsPerInch) {}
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
                    last.box = last.box.united(piece.box);
                    last.ink = last.ink.united(piece.ink);
                    continue;
                }
            }
            runs.push_back(piece);
        }
        return runs;
    }

    // Every text as the painter wrote it, piece by piece.
    const std::vector<DrawnText>& Pieces() const { return engine_.texts; }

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
        void drawRects(const QRectF* rects, int count) override {
            for (int i = 0; i < count; ++i)
                lastFill_ = transform_.mapRect(rects[i]);
        }
        void drawRects(const QRect* rects, int count) override {
            for (int i = 0; i < count; ++i)
                lastFill_ = transform_.mapRect(QRectF(rects[i]));
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            const QPointF start = transform_.map(at);
            const QRectF box = transform_.mapRect(QRectF(
                at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
            const QRectF ink = transform_.mapRect(
                QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(at));
            texts.push_back({item.text(), item.font(), start.x(), item.width(), start.y(), box, ink,
                             lastFill_});
        }
        Type type() const override { return User; }

        std::vector<DrawnText> texts;

    private:
        QTransform transform_;
        QRectF lastFill_;
    };

    QSize size_;
    int dpi_;
    mutable Engine engine_;
};

} // namespace zl::test
