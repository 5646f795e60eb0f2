/*
 * Shows the report's page scaled into a scroll area, on a silver sheet with a black shadow frame
 * behind the page box. PreviewPageSize picks the box size from the viewport, the printer's page
 * and the zoom. LayoutPage centres and sizes the box, its shadow and the sheet; it runs on show,
 * on each viewport resize, on zoom changes, after accepted paper settings and after printing. The
 * page box paints by calling back into RenderPage, which maps printer dots onto the box. The
 * printing_ flag stops that painting while a print job runs.
 */
#include "ui/dialogs/PrintPreview.h"

#include "print/MCanvas.h"
#include "print/PrinterSetup.h"
#include "ui/dialogs/PrintJob.h"
#include "ui/dialogs/PrintSettingsDialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

namespace {

// The shadow sits this many pixels right of and below the page, and the sheet keeps twice this
// beyond the page so the shadow stays in view.
constexpr int kShadowOffset = 7;
// A4 at 1,200 dots per inch, for a printer that gives no page.
constexpr int kFallbackHeight = 14033;
constexpr int kFallbackWidth = 9917;
constexpr int kFallbackResolution = 1200;

QPushButton* ToolButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}

// The page the preview shows: the printer's, or A4 at 1,200 dots per inch
// with the layout's margins when the printer gives none.
PrintLayout ShownPage(const PrintLayout& layout) {
    // Both sides must be positive. Otherwise the copy below takes the fallback page with zero
    // offsets and a printable area equal to the whole sheet.
    if (layout.physicalHeight > 0 && layout.physicalWidth > 0)
        return layout;
    PrintLayout a4 = layout;
    a4.resolution = kFallbackResolution;
    a4.physicalHeight = a4.printableHeight = kFallbackHeight;
    a4.physicalWidth = a4.printableWidth = kFallbackWidth;
    a4.verticalOffset = a4.horizontalOffset = 0;
    return a4;
}

} // namespace

QSize PreviewPageSize(int clientWidth, int clientHeight, int physicalHeight, int physicalWidth,
                      int zoom) {
    if (physicalHeight <= 0 || physicalWidth <= 0) {
        physicalHeight = kFallbackHeight;
        physicalWidth = kFallbackWidth;
    }
    const double aspect = double(physicalHeight) / physicalWidth;
    // A4's aspect is 14,033 / 9,917 ≈ 1.415, so it counts as portrait: in an 800×600 client at
    // zoom 1 the height is 600 × 0.94 = 564 and the width 564 / 1.415 ≈ 398. A square page takes
    // the width branch.
    if (aspect > 1) {
        const int height = std::max(300, static_cast<int>(clientHeight * 0.94 * zoom));
        return {static_cast<int>(height / aspect), height};
    }
    // At zoom 2 a client width of 800 gives 1,440, so the box outgrows the viewport and scrolls.
    const int width = std::max(400, static_cast<int>(clientWidth * 0.9 * zoom));
    return {width, static_cast<int>(width * aspect)};
}

// ---------------------------------------------------------------- page box

PreviewPage::PreviewPage(TPrnImageForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("PaintBox1"));
    setAutoFillBackground(false);
}

PreviewPage::~PreviewPage() = default;

void PreviewPage::paintEvent(QPaintEvent*) {
    // Set only across PrintClick's print job; during that time the page box draws nothing.
    if (form_.Printing())
        return;
    QPainter painter(this);
    form_.RenderPage(painter, size());
}

void PreviewPage::mousePressEvent(QMouseEvent* event) {
    // Only a left press without Shift starts a band. The band is made on the first press, then
    // reused, and is owned by the page box.
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier))
        return;
    pressedAt_ = event->position().toPoint();
    if (!band_)
        band_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(pressedAt_, QSize()));
    band_->show();
}

void PreviewPage::mouseMoveEvent(QMouseEvent* event) {
    if (band_ && band_->isVisible())
        band_->setGeometry(QRect(pressedAt_, event->position().toPoint()).normalized());
}

void PreviewPage::mouseReleaseEvent(QMouseEvent*) {
    if (band_ && band_->isVisible()) {
        // The band only marks an area: releasing hides it and repaints the page without acting on
        // what was chosen.
        band_->hide();
        update();
    }
}

void PreviewPage::mouseDoubleClickEvent(QMouseEvent*) {
    update();
}

// ---------------------------------------------------------------- form

TPrnImageForm::TPrnImageForm(Report report, PrintLayout& layout, QPrinter& printer, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), layout_(layout), printer_(printer) {
    setObjectName(QStringLiteral("PrnImageForm"));
    setWindowTitle(QStringLiteral("印刷イメージ"));

    auto* toolBar = new QWidget(this);
    zoomOutButton_ = ToolButton(QStringLiteral("縮小"), "SpBtnZoomOut", toolBar);
    zoomInButton_ = ToolButton(QStringLiteral("拡大"), "SpBtnZoomIn", toolBar);
    wholePageButton_ = ToolButton(QStringLiteral("全表示"), "SpeedButton3", toolBar);
    paperSetupButton_ = ToolButton(QStringLiteral("用紙設定"), "SpBtnPrnSetup", toolBar);
    printButton_ = ToolButton(QStringLiteral("印刷"), "SpeedButton1", toolBar);
    closeButton_ = ToolButton(QStringLiteral("Close(&C)"), "SpBtnClose", toolBar);
    // Disabled at start because the zoom starts at 1; SetZoom keeps the two zoom buttons opposite.
    zoomOutButton_->setEnabled(false);
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(4, 2, 4, 2);
    for (QPushButton* button : {zoomOutButton_, zoomInButton_, wholePageButton_, paperSetupButton_,
                                printButton_, closeButton_})
        tools->addWidget(button);
    tools->addStretch();

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setBackgroundRole(QPalette::Dark);
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette silver = sheet->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    sheet->setPalette(silver);
    shadow_ = new QFrame(sheet);
    shadow_->setObjectName(QStringLiteral("Shadow"));
    shadow_->setAutoFillBackground(true);
    QPalette black = shadow_->palette();
    black.setColor(QPalette::Window, Qt::black);
    shadow_->setPalette(black);
    pageBox = new PreviewPage(*this, sheet);
    scrollBox_->setWidget(sheet);
    // The viewport's resizes reach eventFilter, which lays the page out again.
    scrollBox_->viewport()->installEventFilter(this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(toolBar);
    page->addWidget(scrollBox_, 1);

    connect(zoomInButton_, &QPushButton::clicked, this, [this] { SetZoom(2); });
    connect(zoomOutButton_, &QPushButton::clicked, this, [this] { SetZoom(1); });
    connect(wholePageButton_, &QPushButton::clicked, this, [this] { SetZoom(1); });
    connect(paperSetupButton_, &QPushButton::clicked, this, [this] { PaperSetupClick(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TPrnImageForm::~TPrnImageForm() = default;

void TPrnImageForm::LayoutPage() {
    const QSize client = scrollBox_->viewport()->size();
    const QSize box = PreviewPageSize(client.width(), client.height(), layout_.physicalHeight,
                                      layout_.physicalWidth, zoom_);
    // The scroll position is reset before the box moves, so the page is laid out from the sheet's
    // top-left.
    scrollBox_->horizontalScrollBar()->setValue(0);
    scrollBox_->verticalScrollBar()->setValue(0);
    QPoint at = pageBox->pos();
    // Each axis is centred only when the box fits; otherwise it keeps the box's current position
    // on that axis. An 800×600 client with a 398×564 box puts it at (201, 18).
    if (box.height() < client.height())
        at.setY((client.height() - box.height()) / 2);
    if (box.width() < client.width())
        at.setX((client.width() - box.width()) / 2);
    pageBox->setGeometry(QRect(at, box));
    shadow_->setGeometry(QRect(at + QPoint(kShadowOffset, kShadowOffset), box));
    QWidget* sheet = scrollBox_->widget();
    // At least the client area, and large enough for the page plus room for its shadow.
    sheet->resize(std::max(client.width(), at.x() + box.width() + 2 * kShadowOffset),
                  std::max(client.height(), at.y() + box.height() + 2 * kShadowOffset));
    // Raised above the shadow frame, which shares the sheet and overlaps the page.
    pageBox->raise();
    pageBox->update();
}

void TPrnImageForm::RenderPage(QPainter& painter, QSize box) {
    painter.fillRect(QRect(QPoint(0, 0), box), Qt::white);
    painter.setPen(Qt::black);
    // The page in printer dots, drawn to the box's scale: the report lays
    // its pages out as it does on the printer, at the printer's resolution.
    const PrintLayout page = ShownPage(layout_);
    // The real page uses the printer's vertical logical resolution; the fallback page uses its own
    // 1,200.
    const int dotsPerInch =
        page.physicalHeight == layout_.physicalHeight ? printer_.logicalDpiY() : page.resolution;
    painter.save();
    // Maps printer dots onto box pixels: a 398-pixel-wide box over a 9,917-dot page scales by
    // about 0.04.
    painter.scale(double(box.width()) / page.physicalWidth,
                  double(box.height()) / page.physicalHeight);
    painter.translate(page.horizontalOffset, page.verticalOffset);
    PrinterPageCanvas canvas(ReportCanvas(), painter, page, dotsPerInch);
    // Without a print layout the reports paint their first page only.
    ReportCanvas().SetPrintLayout(nullptr);
    if (report_.paint)
        report_.paint(ReportCanvas());
    painter.restore();
}

void TPrnImageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LayoutPage();
}

bool TPrnImageForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollBox_->viewport() && event->type() == QEvent::Resize)
        LayoutPage();
    return QDialog::eventFilter(watched, event);
}

void TPrnImageForm::SetZoom(int zoom) {
    zoom_ = zoom;
    zoomInButton_->setEnabled(zoom == 1);
    zoomOutButton_->setEnabled(zoom == 2);
    LayoutPage();
}

void TPrnImageForm::PaperSetupClick() {
    // Laid out again only when the settings dialog returns true.
    if (EditPrintSettings(this, layout_, printer_))
        LayoutPage();
}

void TPrnImageForm::PrintClick() {
    printing_ = true;
    RunPrintJob(this, report_, layout_, printer_);
    printing_ = false;
    // The print dialog may have changed the paper: lay the page out anew.
    LayoutPage();
}

void ShowPrintPreview(QWidget* parent, const Report& report) {
    // The printer's geometry is read into the shared layout before the form is built, so the first
    // layout already uses it.
    ReadPrinterLayout(CurrentPrintLayout());
    TPrnImageForm form(report, CurrentPrintLayout(), CurrentPrinter(), parent);
    form.exec();
}

} // namespace zl
