#pragma once

#include "lib/PrintLayout.h"
#include "print/PrintJob.h"

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>

class QFrame;
class QPainter;
class QRubberBand;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace zl {

class TPrnImageForm;

// The white page box: paints the report through the form, and shows a
// focus rectangle while the left button drags over it.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(TPrnImageForm& form, QWidget* parent);
    ~PreviewPage() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TPrnImageForm& form_;
    std::unique_ptr<QRubberBand> band_;
    QPoint pressedAt_;
};

// The page box of the preview for a page of physical height and width (in
// dots) in a scroll box's client area, at zoom 1 or 2: portrait pages fill
// 94 % of the height (at least 300), others 90 % of the width (at least
// 400). A printer without a page is taken as A4.
QSize PreviewPageSize(int clientWidth, int clientHeight, int physicalHeight, int physicalWidth,
                      int zoom);

// The print preview ("印刷イメージ"): the report's first page as it will
// come out of the printer, zoomed, with the paper and margins changed
// through the print settings and printed from here.
class TPrnImageForm : public QDialog {
    Q_OBJECT
public:
    TPrnImageForm(Report report, PrintLayout& layout, QPrinter& printer, QWidget* parent = nullptr);
    ~TPrnImageForm() override;

    int Zoom() const { return zoom_; }
    bool Printing() const { return printing_; }
    // Lays the page box out for the scroll box as it is now.
    void LayoutPage();
    // Paints the report's page onto a painter of the page box's size.
    void RenderPage(QPainter& painter, QSize box);

    PreviewPage* pageBox;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* zoomOutButton_ = nullptr;
    QPushButton* zoomInButton_ = nullptr;
    QPushButton* wholePageButton_ = nullptr;
    QPushButton* paperSetupButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QFrame* shadow_ = nullptr;

    void SetZoom(int zoom);
    void PaperSetupClick();
    void PrintClick();

    Report report_;
    PrintLayout& layout_;
    QPrinter& printer_;
    int zoom_ = 1;
    bool printing_ = false;
};

// The preview command: the printer's geometry read afresh, the preview
// shown modally over the parent.
void ShowPrintPreview(QWidget* parent, const Report& report);

} // namespace zl
