#pragma once

#include <QLabel>

namespace zl {

// A one-line label that never widens or heightens its window: a text longer
// than the room it is given ends in "…", and its hint then shows all of it.
// text() is always the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    bool Elided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateHint();
};

} // namespace zl
