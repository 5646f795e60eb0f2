/*
 * Shows the book's events in a grid in one of two layouts, a month view and a six-month view, each
 * built by CalendarLayout from the book's current date. The grid takes its text from layout_ and
 * paints each cell through CalGridDrawCell. CalendarGrid passes mouse and key events to the page,
 * which turns them into several actions: choosing a day (which sets the book's current date), the
 * right-button plan menu, quick add, in-place subject editing, and dragging a plan to another day.
 * A memo panel floats over the lower right cells of the month view. It stores the month's memo
 * when it loses focus, when the page is left, and before every refill. The page listens to the
 * book and queues one refill after changes that may touch events; the undo, copy, paste, remove
 * and edit commands and printing act on the plan under mouseCell_.
 */
#include "ui/pages/CalendarPage.h"

#include "lib/MString.h"
#include "platform/gui/Desktop.h"
#include "print/PrintJob.h"
#include "store/book/CalendarEdits.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/BookSettingsDialog.h"
#include "ui/pages/EntryGridCommands.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TextBox.h"
#include "ui/widgets/WrappingToolBar.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace zl {
namespace {
constexpr TColor kEmptyCellBack = 0xF7F7F7;
constexpr TColor kEmptyCellText = 0x808080;
constexpr TColor kDayFrame = 0xA4A0A0;
constexpr TColor kMoreItemsText = 0xFF0000; // clBlue
// Index into the current colour scheme for the background of the header row.
constexpr int kSchemeHeader = 14;
// Horizontal inset, in pixels, of the text inside a month-view cell.
constexpr int kContentInset = 4;
// Point size of the seasonal day's name, smaller than the grid font.
constexpr int kSeasonPointSize = 9;

QColor Color(TColor color) {
    return ColorFromTColor(color);
}

// Reads the entry at the given index of CurrentColorScheme() and turns it into a QColor.
QColor SchemeColor(int index) {
    return ColorFromTColor(CurrentColorScheme()[static_cast<std::size_t>(index)]);
}

// Draws a single line left-aligned from the area's left, cut with an
// ellipsis; returns the x just past it.
int DrawLine(QPainter& painter, const QString& text, const QRect& area, const QColor& color,
             int align = Qt::AlignLeft) {
    // Draws nothing and returns the left edge, so a caller that adds a gap to the result only
    // moves on by that gap.
    if (text.isEmpty() || area.width() <= 0)
        return area.left();
    const QFontMetrics metrics(painter.font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    painter.setPen(color);
    // With Qt::AlignRight the text is drawn at the right, but the value returned is still left
    // plus the text's width; the right-aligned callers ignore it.
    painter.drawText(area, static_cast<int>(align) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return area.left() + metrics.horizontalAdvance(shown);
}

// A text of a day's line and the colour it is written in.
struct DayText {
    QString text;
    QColor color;
};

// Writes the texts left to right in the area, 4 pixels apart, in one font:
// smaller together when they would not fit, down to half size; below that
// the last that does not fit is cut with an ellipsis.
void DrawSharingTexts(QPainter& painter, std::initializer_list<DayText> texts, QRect area) {
    // Example: two non-empty texts 30 and 50 pixels wide need 30 + 4 + 50 = 84 pixels; empty texts
    // add neither width nor gap.
    constexpr int kGap = 4;
    const QFontMetrics metrics(painter.font());
    int needed = 0;
    for (const DayText& text : texts)
        if (!text.text.isEmpty())
            needed += (needed > 0 ? kGap : 0) + metrics.horizontalAdvance(text.text);
    painter.save();
    // The font is picked by FontToFitWidth from the needed and available widths; save() and
    // restore() return the painter to the caller's font afterwards.
    painter.setFont(FontToFitWidth(painter.font(), needed, area.width()));
    for (const DayText& text : texts)
        if (!text.text.isEmpty())
            area.setLeft(DrawLine(painter, text.text, area, text.color) + kGap);
    painter.restore();
}

// The action's data holds the record pointer as a qulonglong, put there by FillPlanMenu; an action
// that was never filled gives 0, so the result is null.
M_TAG* RecordOf(const QAction* item) {
    return reinterpret_cast<M_TAG*>(item->data().value<qulonglong>());
}

// Reads the event's full body and returns the name stored in it.
std::u16string NameOf(M_TAG* event) {
    return EventName(ReadFullBody(event));
}
} // namespace

// The calendar's grid: the page sees each press, move, release, double-click
// and key after the grid has moved its current cell.
class CalendarGrid : public Grid {
public:
    // The page is held by reference; the grid is created as the page's child, so it goes away with
    // the page.
    CalendarGrid(CalendarPage& page, QWidget* parent) : Grid(parent), page_(page) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base grid handles the press first; the page then works out the cell from the press
        // position on its own.
        Grid::mousePressEvent(event);
        page_.CalGridMouseDown(event->button(), event->position().toPoint(),
                               event->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Grid::mouseMoveEvent(event);
        // Moves are passed on only while the left button is held, since the page uses them only to
        // start a drag.
        if (event->buttons() & Qt::LeftButton)
            page_.CalGridMouseMove(event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Grid::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            page_.CalGridMouseUp(event->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Grid::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            page_.CalGridDblClick();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys go the other way round: the page sees them first, and the grid's own handling runs
        // only when CalGridKeyDown returns false.
        if (!page_.CalGridKeyDown(event->key()))
            Grid::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        Grid::keyReleaseEvent(event);
        // Auto-repeat releases are skipped, so a held arrow key chooses the day once, when it is
        // let go.
        if (!event->isAutoRepeat())
            page_.CalGridKeyUp();
    }

private:
    CalendarPage& page_;
};

CalendarPage::CalendarPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetCalendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    BuildToolBar();
    column->addWidget(toolBar_);

    auto* calendarGrid = new CalendarGrid(*this, this);
    // Kept as the base Grid pointer; the page's handlers are reached through CalendarGrid's
    // reference, not through this field.
    grid_ = calendarGrid;
    grid_->setObjectName(QStringLiteral("CalGrid"));
    grid_->setShowGrid(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->SetFixedRows(1);
    // The text is read from layout_ each time a cell asks for it, so replacing layout_ changes
    // what the cells show without refilling the model.
    grid_->Model().SetTextSource(
        [this](int col, int row) { return QText(layout_.Text(col, row)); });
    grid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { CalGridDrawCell(painter, cell); });
    SetCellHints(grid_, [this](const QPoint& at) { return CalGridHint(at); });
    column->addWidget(grid_, 1);
    // Built after grid_ exists, because the panel is a child of the grid's viewport.
    BuildMemoPanel();

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenuCal"));
    // This separator stays the first action; SetMenuActions puts commands above it, so the plan
    // items always sit at the bottom of the menu.
    popupMenu_->addSeparator();
    for (QAction*& item : planMenuItems_) {
        item = popupMenu_->addAction(QString());
        item->setVisible(false);
        // Each action captures itself, so a click can read the record stored in its own data.
        connect(item, &QAction::triggered, this, [this, item] { popEditPlanClick(item); });
    }
    // setChecked does not emit clicked, so this only picks the starting view; nothing is filled
    // until a book is set and a refill runs.
    monthButton_->setChecked(true);
}

CalendarPage::~CalendarPage() {
    // Removes the page from the book's listeners before the page goes away.
    SetBook(nullptr);
}

void CalendarPage::BuildToolBar() {
    toolBar_ = new WrappingToolBar(this);
    toolBar_->setObjectName(QStringLiteral("CalToolBar"));
    monthButton_ = MakeNavButton(toolBar_, "SpBtnViewMonth1", u"月間");
    sixMonthButton_ = MakeNavButton(toolBar_, "SpBtnViewMonth6", u"6ヶ月");
    // Both view buttons are auto-exclusive, so checking one unchecks the other; a click on either
    // refills the grid in the checked view.
    for (QToolButton* view : {monthButton_, sixMonthButton_}) {
        view->setCheckable(true);
        view->setAutoExclusive(true);
        toolBar_->AddWidget(view);
        connect(view, &QToolButton::clicked, this, [this] { PlanSpBtnClick(); });
    }
    toolBar_->AddSeparator();
    quickAddButton_ = MakeNavButton(toolBar_, "CalAddSpBtn", u"連続追加");
    quickAddButton_->setCheckable(true);
    SetHint(
        quickAddButton_,
        u"連続追加ボタン|このボタンを押しておくと、クリックするだけで予定を追加できるようになりま"
        u"す。紙の予定などからまとめて転記するのに便利です。再度ボタンを押すと解除されます。");
    newPlanButton_ = MakeNavButton(toolBar_, "CalNewSpBtn", u"新規");
    editPlanButton_ = MakeNavButton(toolBar_, "CalEditSpBtn", u"編集");
    SetHint(editPlanButton_,
            u"予定の編集|既存の「予定・休日」を編集します。始めに編集したい予定を選択してからこのボ"
            u"タンをクリックしてください。件名だけを編集したい場合は、その予定をダブルクリックすれ"
            u"ば編集できるようになります。");
    removePlanButton_ = MakeNavButton(toolBar_, "CalRemoveSpBtn", u"削除");
    SetHint(removePlanButton_, u"予定の削除|予定・休日を削除します。");
    for (QToolButton* button :
         {quickAddButton_, newPlanButton_, editPlanButton_, removePlanButton_})
        toolBar_->AddWidget(button);
    helpButton_ = MakeNavButton(toolBar_, "CalHelpBtn", u"ヘルプ");
    // The help topic is stored on the button as its tag, and the click handler below shows the
    // same topic.
    SetTagOf(helpButton_, kHelpTopic);
    toolBar_->AddWidget(helpButton_);

    connect(quickAddButton_, &QToolButton::clicked, this, [this] { CalAddSpBtnClick(); });
    connect(editPlanButton_, &QToolButton::clicked, this, [this] { CalEditSpBtnClick(); });
    connect(removePlanButton_, &QToolButton::clicked, this, [this] { CalRemoveSpBtnClick(); });
    connect(helpButton_, &QToolButton::clicked, this,
            [this] { ShowContextHelp(kHelpTopic, helpButton_); });
}

void CalendarPage::BuildMemoPanel() {
    // Parented to the grid's viewport so it lies over the cells; its position is set by
    // PlaceMemoPanel on every month-view layout.
    memoPanel_ = new QFrame(grid_->viewport());
    memoPanel_->setObjectName(QStringLiteral("PnlCalMemo"));
    memoPanel_->setFrameShape(QFrame::StyledPanel);
    memoPanel_->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(memoPanel_);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    memoUpButton_ = MakeNavButton(memoPanel_, "CalMemoUpBtn", u"▲");
    SetHint(memoUpButton_, u"月メモ画面拡大|このボタンを押すと月メモ画面を拡大できます。");
    memoDownButton_ = MakeNavButton(memoPanel_, "CalMemoDnBtn", u"▼");
    SetHint(memoDownButton_,
            u"月メモ画面縮小|このボタンを押すと拡大していた月メモ画面を縮小できます。");
    // Stays disabled until the panel has been enlarged with the up button.
    memoDownButton_->setEnabled(false);
    buttons->addWidget(memoUpButton_);
    buttons->addWidget(memoDownButton_);
    column->addLayout(buttons);
    memo_ = new TextBox(memoPanel_);
    memo_->setObjectName(QStringLiteral("CalMemo"));
    SetHint(memo_, u"今月のメモ|表示している月ごとにメモを記録しておくことができます。最大1,000文字"
                   u"まで記入できます。");
    // The page's eventFilter turns the input method on and off for the memo and stores it on focus
    // out.
    memo_->installEventFilter(this);
    column->addWidget(memo_, 1);
    connect(memoUpButton_, &QToolButton::clicked, this, [this] { CalMemoUpBtnClick(); });
    connect(memoDownButton_, &QToolButton::clicked, this, [this] { CalMemoDnBtnClick(); });
}

void CalendarPage::SetToolBarActions(QAction* newPlan, const QList<QAction*>& commands) {
    // The New button shows and triggers the given action in place of its own.
    if (newPlan != nullptr)
        newPlanButton_->setDefaultAction(newPlan);
    // The commands are inserted before the help button, so Help stays last on the tool bar.
    toolBar_->InsertActions(helpButton_, commands);
}

void CalendarPage::SetMenuActions(const QList<QAction*>& commands) {
    // The separator added in the constructor is the insertion point; a null entry in the list
    // becomes a separator.
    QAction* planItems = popupMenu_->actions().first();
    for (QAction* command : commands) {
        if (command == nullptr)
            popupMenu_->insertSeparator(planItems);
        else
            popupMenu_->insertAction(planItems, command);
    }
}

void CalendarPage::ApplyAppearance(const ColorScheme&, const QFont& font) {
    // Only the font is used; the row heights and column widths depend on font metrics, so the grid
    // is laid out again.
    grid_->setFont(font);
    TabSheetCalendarResize();
    grid_->viewport()->update();
}

void CalendarPage::SetBook(dzCARGO* book) {
    // Setting the same book again returns early, so the page is never added to one book's
    // listeners twice.
    if (Book() == book)
        return;
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    Page::SetBook(book);
    // The empty layout makes DayAt find no days and stops the layout code until the next refill;
    // memoMonth_ at 0 keeps CalMemoExit from storing the old text into the new book.
    layout_ = CalendarLayout();
    memoMonth_ = 0;
    memo_->clear();
    if (book != nullptr)
        book->AddListener(this);
}

int CalendarPage::ViewKind() const {
    // The grid's tag is set by each fill to the view it shows.
    return static_cast<int>(grid_->Tag());
}

int CalendarPage::DateMode() const {
    return sixMonthButton_->isChecked() ? kDateModeSixMonthView : kDateModeMonth;
}

// ---------------------------------------------------------------- filling

void CalendarPage::RefreshCalendarPage() {
    RedrawCalendar();
}

void CalendarPage::RedrawCalendar() {
    if (Book() == nullptr)
        return;
    // Without a book nothing is filled; the checked view button chooses which fill runs.
    if (sixMonthButton_->isChecked())
        FillSixMonthCalendar();
    else
        FillMonthCalendar();
    // Focus moves to the grid only when the page is on screen and the grid can take it.
    if (isVisible() && grid_->isEnabled())
        grid_->setFocus();
}

void CalendarPage::PlanSpBtnClick() {
    // The editor is closed first so it is not left over a cell whose content is about to change.
    CloseEditor();
    RedrawCalendar();
}

void CalendarPage::FillMonthCalendar() {
    // Stores the memo of the month being left before layout_ and memoMonth_ are replaced.
    CalMemoExit();
    memoPanel_->show();
    layout_ = CalendarLayout::Month(*Book(), Book()->CurrentDate());
    grid_->SetTag(CalendarLayout::kMonthView);
    ShowLayout();
    // The label row's cell in column 0 spans three rows; DrawMonthCell writes its text in a large
    // bold font.
    grid_->setSpan(layout_.LabelRow(), 0, 3, 1);
    emit dateCaptionRequested(kDateModeMonth);

    const PackedDate month = layout_.FirstMonth();
    // The memo is loaded and marked unmodified, so CalMemoExit stores it only after the user has
    // typed in it.
    memo_->setPlainText(QText(MonthMemoText(*Book(), month)));
    memoMonth_ = month;
    memo_->document()->setModified(false);
}

void CalendarPage::FillSixMonthCalendar() {
    CalMemoExit();
    // The memo belongs only to the month view, so its panel is hidden here.
    memoPanel_->hide();
    layout_ = CalendarLayout::SixMonths(*Book(), Book()->CurrentDate());
    grid_->SetTag(CalendarLayout::kSixMonthView);
    ShowLayout();
    emit dateCaptionRequested(kDateModeSixMonthView);
}

void CalendarPage::ShowLayout() {
    // filling_ is raised while the grid is resized and moved to the current cell.
    filling_ = true;
    grid_->clearSpans();
    grid_->SetRowCount(layout_.Rows());
    grid_->SetColCount(layout_.Cols());
    // One icon span per day, each reset to {0, 0}, so no press counts as a hit on a diary icon
    // until that day has been painted.
    diaryIconSpans_.assign(layout_.Days().size(), {0, 0});
    TabSheetCalendarResize();
    // The current cell and mouseCell_ both go to the current day, so the commands and hints work
    // on it at once.
    grid_->SetCurrentCell(layout_.CurrentCol(), layout_.CurrentRow());
    mouseCell_ = {layout_.CurrentCol(), layout_.CurrentRow()};
    grid_->viewport()->update();
    filling_ = false;
}

void CalendarPage::BookChanged(const BookChange& change) {
    // Entries alone (dated records after the events) leave the calendar as it is.
    const bool eventsMayDiffer = change.everything || change.settingsChanged ||
                                 change.orderChanged || change.firstKey < 0 || change.firstKey == 0;
    if (eventsMayDiffer)
        RefreshLater();
}

// The book must not change inside its notice, and the refill stores the memo.
void CalendarPage::RefreshLater() {
    // Several notices before the timer fires cause only one refill.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        // A hidden page or an open editor skips the refill; the flag is cleared already, so the
        // next notice queues a new one.
        if (isVisible() && !grid_->EditorShown())
            RedrawCalendar();
    });
}

// ---------------------------------------------------------------- layout

void CalendarPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize changes the cells' geometry, so an open editor is closed before the rows and
    // columns are laid out again.
    if (isVisible()) {
        CloseEditor();
        TabSheetCalendarResize();
    }
}

void CalendarPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The size may have changed while the page was hidden, so the layout is worked out again on
    // every show.
    TabSheetCalendarResize();
}

void CalendarPage::TabSheetCalendarResize() {
    // Nothing is laid out before the first fill, or after a book change has cleared the layout.
    if (layout_.Empty())
        return;
    if (layout_.ViewKind() == CalendarLayout::kMonthView)
        LayOutMonthView();
    else
        LayOutSixMonthView();
}

// The rows share the height: the header row 4 pixels more, the day rows the
// rest. The grid draws no lines of its own, so nothing is kept for them.
void CalendarPage::LayOutMonthView() {
    const QRect client = grid_->contentsRect();
    const int rows = CalendarLayout::kMonthRows;
    // Each row gets its share of the height less one pixel, and never less than 4; extra spreads a
    // sixth of what is left over the rows whose item-row index is 0, the day rows.
    const int h = std::max((client.height() - 4) / rows - 1, 4);
    const int extra = std::max((client.height() - rows * h - 4) / 6, 0);
    grid_->SetDefaultRowHeight(h);
    grid_->SetRowHeight(0, h + 4);
    for (int r = 1; r < rows; ++r)
        grid_->SetRowHeight(r, CalendarLayout::ItemRowOf(r) == 0 ? h + extra : h);
    // Columns 0–5 each take a seventh of the width and column 6 takes the rest. Example: at 703
    // pixels, columns 0–5 get 100 each and column 6 gets 103.
    const int width = std::max(client.width() / 7, 8);
    for (int c = 0; c < 6; ++c)
        grid_->SetColWidth(c, width);
    grid_->SetColWidth(6, std::max(client.width() - 6 * width, 8));
    PlaceMemoPanel();
}

void CalendarPage::LayOutSixMonthView() {
    const QRect client = grid_->contentsRect();
    // The rows are never lower than the font's pixel height; otherwise they share the height in
    // thirty-seconds, less one pixel each.
    const int rowHeight = std::max(FontPixelHeight(grid_), client.height() / 32 - 1);
    grid_->SetDefaultRowHeight(rowHeight);
    for (int r = 0; r < CalendarLayout::kSixMonthRows; ++r)
        grid_->SetRowHeight(r, rowHeight);
    // Rows that do not all fit scroll, and the scroll bar takes its width
    // from the months' room: the last month stays whole beside it.
    int room = client.width();
    if (rowHeight * CalendarLayout::kSixMonthRows > client.height())
        room -= grid_->verticalScrollBar()->sizeHint().width();
    // The narrow columns are as wide as " 18 " in the grid font.
    const int w = QFontMetrics(grid_->font()).horizontalAdvance(QStringLiteral(" 18 "));
    // Twelve narrow columns and 12 pixels come off the room, and six text columns share what is
    // left. Example: room 900 and w 30 give (900 − 360 − 12) / 6 − 1 = 87.
    const int textWidth = std::max((room - 12 * w - 12) / 6 - 1, 8);
    int used = 0;
    for (int c = 0; c < 17; ++c) {
        const int width = CalendarLayout::IsTextColumn(c) ? textWidth : w;
        grid_->SetColWidth(c, width);
        used += width;
    }
    // The last column takes whatever room the first seventeen leave, and at least 8 pixels.
    grid_->SetColWidth(17, std::max(room - used, 8));
}

void CalendarPage::PlaceMemoPanel() {
    // The panel covers the cells from memoTopRow_ in column 3 down to the last row in column 6, 1
    // pixel inside them, and is raised over the viewport.
    const QRect first = grid_->visualRect(grid_->Model().index(memoTopRow_, 3));
    const QRect last = grid_->visualRect(grid_->Model().index(CalendarLayout::kMonthRows - 1, 6));
    memoPanel_->setGeometry(first.united(last).adjusted(1, 1, -1, -1));
    memoPanel_->raise();
}

void CalendarPage::CalMemoUpBtnClick() {
    // Each click moves the top up by one block of rows while it is below row 13; the down button
    // is enabled even when the top does not move.
    if (memoTopRow_ > 13)
        memoTopRow_ -= CalendarLayout::kBlockRows;
    memoDownButton_->setEnabled(true);
    TabSheetCalendarResize();
}

void CalendarPage::CalMemoDnBtnClick() {
    // Returns the panel to its starting top row and disables the down button until the next
    // enlargement.
    memoTopRow_ = kMemoPanelTopRow;
    memoDownButton_->setEnabled(false);
    TabSheetCalendarResize();
}

// ---------------------------------------------------------------- memo

void CalendarPage::CalMemoEnter() {
    platform::ImeOn(memo_);
}

BookSettingsPage CalendarPage::SettingsPageAsked() const {
    return BookSettingsPage::Calendar;
}

void CalendarPage::CalMemoExit() {
    // Nothing is stored without a book, before any month has been loaded, or when the text is
    // unchanged since it was loaded or last stored.
    if (Book() == nullptr || memoMonth_ == 0 || !memo_->document()->isModified())
        return;
    if (!StoreMonthMemo(*Book(), memoMonth_, memo_->toPlainText().toStdU16String())) {
        // The text stays in the box, unsaved, and the month's memo as it was.
        Book()->GetPrompts().Tell(kBookFullMessage);
        return;
    }
    // Cleared only after a store that worked, so an unchanged memo is not written again on the
    // next exit.
    memo_->document()->setModified(false);
}

bool CalendarPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_) {
        if (event->type() == QEvent::FocusIn)
            CalMemoEnter();
        else if (event->type() == QEvent::FocusOut) {
            platform::ImeOff(memo_);
            CalMemoExit();
        }
    }
    // The event is always passed on; the filter only watches the memo's focus changes.
    return QWidget::eventFilter(watched, event);
}

void CalendarPage::LeaveCalendarPage() {
    // Leaving the page closes the editor, hides the plan items left in the popup menu, and stores
    // the memo.
    CloseEditor();
    HidePlanMenuItems();
    CalMemoExit();
}

void CalendarPage::CalGridClick() {
    CloseEditor();
    RedrawCalendar();
}

// ---------------------------------------------------------------- plans

M_TAG* CalendarPage::SelectedPlan() const {
    // Uses mouseCell_, the cell of the last press or key release, and not the grid's current cell.
    return layout_.SelectedPlanAt(mouseCell_.x(), mouseCell_.y());
}

void CalendarPage::CloseEditor() {
    // Acts only when an editor is open.
    if (grid_->EditorShown())
        grid_->CancelEditor();
}

void CalendarPage::CalAddSpBtnClick() {
    CloseEditor();
    // While quick add is on, the edit, new and remove buttons are disabled; a press on a plan
    // place then opens an empty editor (see CalGridMouseDown).
    const bool adding = quickAddButton_->isChecked();
    for (QToolButton* button : {editPlanButton_, newPlanButton_, removePlanButton_})
        button->setEnabled(!adding);
}

void CalendarPage::CalEditSpBtnClick() {
    CloseEditor();
    // The selected plan is kept in editedPlan_; commandsChanged is sent even when no plan was
    // found.
    editedPlan_ = SelectedPlan();
    if (editedPlan_ != nullptr)
        emit planDialogRequested(editedPlan_);
    emit commandsChanged();
}

void CalendarPage::CalRemoveSpBtnClick() {
    // Nothing happens unless a day lies under the last pressed cell; the calendar is refilled only
    // when the delete works.
    if (Book() == nullptr || layout_.DayAt(mouseCell_.x(), mouseCell_.y()) == nullptr)
        return;
    CloseEditor();
    M_TAG* plan = SelectedPlan();
    if (plan != nullptr && Book()->Calendar().DeleteEvent(plan, true))
        RedrawCalendar();
    emit commandsChanged();
}

void CalendarPage::popEditPlanClick(QAction* item) {
    // A null record, from an action that was never filled, opens nothing.
    if (M_TAG* plan = RecordOf(item))
        emit planDialogRequested(plan);
}

void CalendarPage::HidePlanMenuItems() {
    for (QAction* item : planMenuItems_)
        item->setVisible(false);
}

void CalendarPage::FillPlanMenu(const DayInfo& day) {
    std::size_t used = 0;
    auto add = [&](M_TAG* record, const std::u16string& caption) {
        QAction* item = planMenuItems_[used++];
        item->setText(QText(caption));
        item->setData(QVariant::fromValue(reinterpret_cast<qulonglong>(record)));
        item->setVisible(true);
    };
    // A first anniversary that is a personal holiday comes first in the menu, with the &0 key.
    if (day.firstAnniversary != nullptr &&
        day.firstAnniversary->kind == RecordKind::PersonalHoliday)
        add(day.firstAnniversary, NameOf(day.firstAnniversary) + u" を編集(&0)");
    // The loop stops when the fixed set of menu actions is used up; any further plans on the day
    // get no item.
    for (int i = 0; i < day.itemCount && used < planMenuItems_.size(); ++i) {
        M_TAG* item = day.items[static_cast<std::size_t>(i)];
        if (item->kind != RecordKind::Plan && item->kind != RecordKind::PersonalHoliday)
            continue;
        std::u16string caption = NameOf(item) + u" を編集";
        // Access keys follow the item's place in day.items, not its place in the menu. Example:
        // items [entry, plan A, plan B] give A the key &2 and B &3, since the entry is skipped.
        if (i < 9)
            caption += u"(&" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u")";
        add(item, caption);
    }
    // Actions left over from an earlier day with more plans are hidden.
    for (std::size_t i = used; i < planMenuItems_.size(); ++i)
        planMenuItems_[i]->setVisible(false);
}

// ---------------------------------------------------------------- grid events

void CalendarPage::SelectDay(const DayInfo& day) {
    emit commandsChanged();
    // The book's current date becomes the chosen day, then listeners are told the date has
    // changed.
    Book()->SetCurrentDate(day.date);
    emit currentDateChanged();
}

void CalendarPage::CalGridMouseDown(Qt::MouseButton button, const QPoint& at,
                                    const QPoint& globalAt) {
    const QModelIndex index = grid_->indexAt(at);
    // A press outside the cells gives (-1, -1), which finds no day.
    mouseCell_ = index.isValid() ? QPoint(index.column(), index.row()) : QPoint(-1, -1);
    // Each press first disarms any drag left over from the previous one.
    dragArmed_ = false;
    const DayInfo* day = layout_.DayAt(mouseCell_.x(), mouseCell_.y());
    if (Book() == nullptr || day == nullptr)
        return;
    SelectDay(*day);
    // A right press chooses the day first, so the menu opens on that day's plans.
    if (button == Qt::RightButton) {
        FillPlanMenu(*day);
        popupMenu_->popup(globalAt);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const int col = mouseCell_.x();
    const int row = mouseCell_.y();
    bool handled = false;
    if (day->diary != nullptr && layout_.IsDayTextCell(col, row)) {
        const auto [left, right] = diaryIconSpans_[static_cast<std::size_t>(DayIndex(*day))];
        // The press hits the icon only strictly inside the span recorded when the icon was last
        // painted; a hit also lets the next hint show the diary.
        diaryIconHit_ = at.x() > left && at.x() < right;
        diaryHintPending_ = diaryIconHit_;
        handled = diaryIconHit_;
    }
    if (quickAddButton_->isChecked() && layout_.IsPlanPlace(col, row)) {
        editedPlan_ = nullptr;
        OpenPlanEditor(col, row, QString());
        handled = true;
    }
    // noDrag_ is set by a double-click on the diary icon and blocks arming on the next left press
    // on a day; that press clears it.
    if (!handled && !noDrag_) {
        dragArmed_ = true;
        pressAt_ = at;
    }
    noDrag_ = false;
}

void CalendarPage::CalGridMouseMove(const QPoint& at) {
    if (!dragArmed_ || dragging_)
        return;
    // A drag starts only after the mouse has moved startDragDistance() pixels, counted as a
    // Manhattan length, from the press.
    if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // When no plan lies under the pressed cell, the drag is disarmed and not tried again until the
    // next press.
    dragging_ = CalGridDragOver();
    if (dragging_)
        grid_->viewport()->setCursor(Qt::DragMoveCursor);
    else
        dragArmed_ = false;
}

void CalendarPage::CalGridMouseUp(const QPoint& at) {
    // Only a drag that really started drops; the cursor is reset on every release.
    const bool dropped = dragging_;
    dragArmed_ = dragging_ = false;
    grid_->viewport()->unsetCursor();
    if (!dropped)
        return;
    const QModelIndex index = grid_->indexAt(at);
    if (index.isValid())
        CalGridDragDrop({index.column(), index.row()});
}

bool CalendarPage::CalGridDragOver() {
    if (layout_.DayAt(mouseCell_.x(), mouseCell_.y()) == nullptr || grid_->EditorShown())
        return false;
    editedPlan_ = SelectedPlan();
    return editedPlan_ != nullptr;
}

void CalendarPage::CalGridDragDrop(const QPoint& cell) {
    const DayInfo* day = layout_.DayAt(cell.x(), cell.y());
    if (day == nullptr || editedPlan_ == nullptr || Book() == nullptr)
        return;
    const PackedDate target = day->date;
    // When the move fails, editedPlan_, the current date and the grid stay as they were.
    if (!MovePlanToDay(*Book(), editedPlan_, target))
        return;
    editedPlan_ = nullptr;
    // On success the current date follows the plan to its new day before the refill.
    Book()->SetCurrentDate(target);
    emit currentDateChanged();
    RedrawCalendar();
    emit commandsChanged();
}

// The day under the mouse: its lines, or its diary once after a press on
// its mark; the hint stays while the mouse is on the day's cells.
std::optional<CellHint> CalendarPage::CalGridHint(const QPoint& at) {
    const QPoint cell = grid_->MouseToCell(at);
    const DayInfo* day = layout_.DayAt(cell.x(), cell.y());
    if (Book() == nullptr || day == nullptr)
        return std::nullopt;
    CellHint hint;
    hint.stays = DayBlockRect(cell.x(), cell.y());
    // The hint sits below the day's cells at the cell's left edge, at most 40 widths of 'M' wide.
    hint.at = {grid_->CellRect(cell.x(), cell.y()).left(), hint.stays.bottom() + 1};
    hint.maxWidth = 40 * QFontMetrics(grid_->font()).horizontalAdvance(QLatin1Char('M'));
    // The diary request is used once; right after a double-click has opened the diary, the hint is
    // returned with no text.
    if (diaryHintPending_) {
        diaryHintPending_ = false;
        if (diaryOpened_) {
            diaryOpened_ = false;
            return hint;
        }
        if (day->diary == nullptr)
            return std::nullopt;
        hint.text = QText(DiaryText(*Book(), day->diary));
        return hint;
    }
    hint.text = QText(CalendarDayHint(*Book(), *day, Today()));
    return hint;
}

// The cells of the day the cell belongs to: its row's three columns in the
// six-month view, its block's four rows in the month view.
QRect CalendarPage::DayBlockRect(int col, int row) const {
    if (layout_.ViewKind() == CalendarLayout::kSixMonthView) {
        // Example: column 7 gives first 6, so the rectangle spans columns 6 to 8 of that row.
        const int first = col - col % 3;
        return grid_->CellRect(first, row).united(grid_->CellRect(first + 2, row));
    }
    const int first = row - CalendarLayout::ItemRowOf(row);
    return grid_->CellRect(col, first)
        .united(grid_->CellRect(col, first + CalendarLayout::kBlockRows - 1));
}

void CalendarPage::CalGridDblClick() {
    // A double-click on the diary icon opens the diary and does not edit a plan; noDrag_ keeps the
    // press that follows from starting a drag.
    if (diaryIconHit_) {
        diaryIconHit_ = false;
        diaryOpened_ = true;
        dragArmed_ = false;
        emit diaryRequested();
        noDrag_ = true;
        return;
    }
    const int col = mouseCell_.x();
    const int row = mouseCell_.y();
    if (layout_.DayAt(col, row) == nullptr)
        return;
    // In the month view the day-number row of a block is never edited.
    if (layout_.ViewKind() == CalendarLayout::kMonthView && CalendarLayout::ItemRowOf(row) == 0)
        return;
    dragArmed_ = false;
    editedPlan_ = layout_.EditablePlanAt(col, row);
    // The editor starts with the existing plan's name, or empty for a new one.
    OpenPlanEditor(col, row, editedPlan_ != nullptr ? QText(NameOf(editedPlan_)) : QString());
}

void CalendarPage::OpenPlanEditor(int col, int row, const QString& text) {
    // The start text is kept so that CommitCalendarEdit can ignore an edit that changed nothing.
    editorStartText_ = text;
    QLineEdit* editor =
        grid_->ShowEditor(col, row, text, [this](int c, int r, const QString& typed) {
            CommitCalendarEdit(c, r, typed);
            return Grid::Commit::Taken;
        });
    if (editor == nullptr)
        return;
    // The typed subject is limited to the name length an event body can hold.
    editor->setMaxLength(static_cast<int>(EventBody::kNameUnits));
    platform::ImeOn(editor);
}

void CalendarPage::CommitCalendarEdit(int col, int row, const QString& text) {
    const DayInfo* day = layout_.DayAt(col, row);
    // Unchanged text returns early and leaves editedPlan_ as it was.
    if (Book() == nullptr || day == nullptr || text == editorStartText_)
        return;
    const PackedDate date = day->date;
    M_TAG* plan = editedPlan_;
    editedPlan_ = nullptr;
    // The plan (null for a new one) and the day's date go to CommitPlanSubject with the text
    // trimmed.
    CommitPlanSubject(*Book(), plan, date, text.trimmed().toStdU16String());
    // The editor closes from inside its own events: refill once they are done.
    QTimer::singleShot(0, this, [this] { RedrawCalendar(); });
}

bool CalendarPage::CalGridKeyDown(int key) {
    const int col = grid_->Col();
    const int row = grid_->Row();
    if (layout_.ViewKind() == CalendarLayout::kSixMonthView) {
        // In the six-month view, only Left and Right on a text column are the page's own; all
        // other keys go to the grid.
        if (!CalendarLayout::IsTextColumn(col) || (key != Qt::Key_Left && key != Qt::Key_Right))
            return false;
        // The cursor moves by the three columns of a month to the same day in the next or previous
        // month. Example: column 4 goes to 1 or 7; at the edges the key is used up and the cursor
        // stays.
        const int next = key == Qt::Key_Left ? col - 3 : col + 3;
        if (next >= 0 && next < layout_.Cols())
            grid_->SetCurrentCell(next, row);
        return true;
    }
    const int k = CalendarLayout::ItemRowOf(row);
    // Escape on an item row goes up to the block's day-number row.
    if (key == Qt::Key_Escape && k > 0) {
        grid_->SetCurrentCell(col, row - k);
        return true;
    }
    // Down from the last item row jumps two rows, past the next block's day-number row, to its
    // first item row.
    if (key == Qt::Key_Down && k == 3 && row + 2 < layout_.Rows()) {
        grid_->SetCurrentCell(col, row + 2);
        return true;
    }
    // Up from the first item row jumps back two rows to the previous block's last item row, never
    // into the header row.
    if (key == Qt::Key_Up && k == 1 && row - 2 >= 1) {
        grid_->SetCurrentCell(col, row - 2);
        return true;
    }
    return false;
}

void CalendarPage::CalGridKeyUp() {
    // After keyboard moves, mouseCell_ follows the grid's current cell, so the commands and drag
    // checks use the day moved to.
    mouseCell_ = {grid_->Col(), grid_->Row()};
    if (const DayInfo* day = layout_.DayAt(mouseCell_.x(), mouseCell_.y()); day && Book())
        SelectDay(*day);
}

// ---------------------------------------------------------------- drawing

int CalendarPage::DayIndex(const DayInfo& day) const {
    // Valid only for a DayInfo that lives in layout_.Days(); the index is its distance from the
    // start of that vector.
    return static_cast<int>(&day - layout_.Days().data());
}

void CalendarPage::CalGridDrawCell(QPainter& painter, const GridCell& cell) {
    // Before any fill, or without a book, the grid paints the cell in its default way.
    if (Book() == nullptr || layout_.Empty()) {
        grid_->PaintCellDefault(painter, cell);
        return;
    }
    if (cell.row == 0) {
        // The header row is filled with the scheme's header colour and its text is shrunk to fit
        // the cell's width.
        painter.setBrush(SchemeColor(kSchemeHeader));
        painter.setPen(Qt::black);
        DrawFittedText(painter, cell.text.toStdU16String(), cell.rect,
                       kDtCenter | kDtVCenter | kDtSingleLine | kDtNoPrefix, kFitToWidth);
        return;
    }
    const DayInfo* day = layout_.DayAt(cell.col, cell.row);
    if (layout_.ViewKind() == CalendarLayout::kSixMonthView)
        DrawSixMonthCell(painter, cell, day);
    else
        DrawMonthCell(painter, cell, day);
}

QRect CalendarPage::DrawSeasonalDay(QPainter& painter, const DayInfo& day, QRect area, int gap) {
    if (day.seasonalDay == nullptr)
        return area;
    painter.save();
    // The name is drawn right-aligned in a smaller, non-bold font; the painter's font is restored
    // afterwards.
    QFont small = painter.font();
    small.setPointSize(kSeasonPointSize);
    small.setBold(false);
    painter.setFont(small);
    const QString name = QText(NameOf(day.seasonalDay));
    const int width = QFontMetrics(small).horizontalAdvance(name);
    DrawLine(painter, name, area, Color(SeasonColor(day.seasonalDay)), Qt::AlignRight);
    painter.restore();
    // The area loses the name's width and the gap, so later drawing stays clear of it. Example: a
    // 40-pixel name with gap 5 moves the right edge 45 pixels left.
    area.setRight(area.right() - width - gap);
    return area;
}

QRect CalendarPage::DrawDiaryIcon(QPainter& painter, const DayInfo& day, QRect area) {
    if (day.diary == nullptr)
        return area;
    const ImageList& weather = TImageForm::Instance().List(ImageListId::MainImgListWeather);
    // The low 16 bits of the diary body's second word select the weather picture, mapped by
    // WeatherPicture into the image list's range.
    const int code = static_cast<int>(EventSecondWord(ReadFullBody(day.diary)) & 0xFFFF);
    const LayoutUnits& units = CurrentLayoutUnits();
    // The icon is no taller than the area, and sits one glyph width plus half the row padding in
    // from the right edge.
    const int size = std::min(units.glyphSize, area.height());
    const int left = area.right() - units.glyphSize - units.rowPadding / 2;
    const QRect icon(left, area.top() + (area.height() - size) / 2, size, size);
    weather.Icon(WeatherPicture(code, weather.Count())).paint(&painter, icon);
    // Records the icon's horizontal span for the press hit test in CalGridMouseDown, so a press
    // counts as a hit only after the cell has been painted.
    diaryIconSpans_[static_cast<std::size_t>(DayIndex(day))] = {icon.left(), icon.right()};
    area.setRight(icon.left() - 2);
    return area;
}

void CalendarPage::DrawSixMonthCell(QPainter& painter, const GridCell& cell, const DayInfo* day) {
    const BookSettings& settings = Book()->GetBookSettings();
    if (day == nullptr) {
        painter.fillRect(cell.rect, Color(kEmptyCellBack));
        return;
    }
    const bool textColumn = CalendarLayout::IsTextColumn(cell.col);
    // Only the text column shows the selection colours; the narrow columns keep the day-type
    // colours.
    const bool selected = textColumn && cell.selected;
    const QColor back =
        selected ? SchemeColor(kSchemeSelectedBack) : DayTypeBack(settings, day->dayType);
    const QColor text =
        selected ? SchemeColor(kSchemeSelectedText) : DayTypeText(settings, day->weekdayOrHoliday);
    painter.setBrush(back);
    painter.setPen(text);
    // The narrow columns only show their fitted text, with no background fill or frame of their
    // own.
    if (!textColumn) {
        DrawFittedText(painter, cell.text.toStdU16String(), cell.rect,
                       kDtCenter | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0);
        return;
    }
    painter.fillRect(cell.rect, back);
    // The weather icon and the seasonal day keep their places at the right;
    // the holidays, the first anniversary and the items share the rest.
    QRect area = cell.rect.adjusted(2, 0, -2, 0);
    // The weather icon is drawn unless the view settings hide it.
    if (Book()->GetViewSettings().hideDiaryIcon == 0)
        area = DrawDiaryIcon(painter, *day, area);
    area = DrawSeasonalDay(painter, *day, area, 3);
    const DayText holidays{cell.text, text};
    const DayText anniversary =
        day->firstAnniversary == nullptr
            ? DayText{}
            : DayText{QText(EventTextOn(*Book(), *day, day->firstAnniversary)),
                      DayTypeText(settings, day->firstAnniversary->kind)};
    const DayText items{QText(SixMonthItemsText(*day)),
                        selected ? SchemeColor(kSchemeSelectedText) : QColor(Qt::black)};
    // The holidays, the anniversary and the item summary share the width that the icon and the
    // seasonal day leave.
    DrawSharingTexts(painter, {holidays, anniversary, items}, area);
    if (selected) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.rect.adjusted(0, 0, -1, -1));
    }
}

void CalendarPage::DrawMonthCell(QPainter& painter, const GridCell& cell, const DayInfo* day) {
    const BookSettings& settings = Book()->GetBookSettings();
    if (day == nullptr) {
        painter.fillRect(cell.rect, Color(kEmptyCellBack));
        painter.setPen(Color(kEmptyCellText));
        // The label cell of an empty block is written in bold at 1.8 times the row height.
        // Example: a 20-pixel row gives a 36-pixel font.
        if (cell.col == 0 && cell.row == layout_.LabelRow()) {
            painter.save();
            QFont big = painter.font();
            big.setPixelSize(std::max(grid_->RowHeight(cell.row) * 18 / 10, 8));
            big.setBold(true);
            painter.setFont(big);
            painter.drawText(cell.rect, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
            painter.restore();
        } else {
            painter.drawText(cell.rect.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                             cell.text);
        }
        return;
    }
    const int k = CalendarLayout::ItemRowOf(cell.row);
    // Only item rows show the selection colours; the day-number row shows a dotted frame instead.
    const bool selected = cell.selected && k > 0;
    painter.fillRect(cell.rect, selected ? SchemeColor(kSchemeSelectedBack)
                                         : DayTypeBack(settings, day->dayType));
    // Left and right lines on every row, a top line on the day-number row and a bottom line on the
    // third item row draw one box round each day's block.
    painter.setPen(Color(kDayFrame));
    painter.drawLine(cell.rect.topLeft(), cell.rect.bottomLeft());
    painter.drawLine(cell.rect.topRight(), cell.rect.bottomRight());
    if (k == 0)
        painter.drawLine(cell.rect.topLeft(), cell.rect.topRight());
    if (k == 3)
        painter.drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
    const QRect area = cell.rect.adjusted(kContentInset, 0, -kContentInset, 0);
    if (k == 0) {
        DrawMonthDayRow(painter, cell, *day, area);
        return;
    }
    // When ShowsMoreItems holds for this row, it shows MonthItemRowText right-aligned in the
    // overflow colour in place of an item.
    if (ShowsMoreItems(*day, k)) {
        DrawLine(painter, QText(MonthItemRowText(*Book(), *day, k)), area, Color(kMoreItemsText),
                 Qt::AlignRight);
        return;
    }
    // Item row k shows the (k−1)th item of the day; rows past the day's items keep only the
    // background and lines.
    M_TAG* item = k - 1 < day->itemCount ? day->items[static_cast<std::size_t>(k - 1)] : nullptr;
    if (item == nullptr)
        return;
    DrawLine(painter, QText(MonthItemRowText(*Book(), *day, k)), area,
             selected ? SchemeColor(kSchemeSelectedText) : DayTypeText(settings, item->kind));
}

void CalendarPage::DrawMonthDayRow(QPainter& painter, const GridCell& cell, const DayInfo& day,
                                   QRect area) {
    const BookSettings& settings = Book()->GetBookSettings();
    painter.save();
    QFont label = painter.font();
    label.setBold(true);
    // The day label is bold and 4 pixels lower than the row, never under 6 pixels.
    label.setPixelSize(std::max(cell.rect.height() - 4, 6));
    painter.setFont(label);
    const int labelEnd =
        DrawLine(painter, cell.text, area, DayTypeText(settings, day.weekdayOrHoliday));
    painter.restore();
    // The icon goes on first so it sits furthest right, with the seasonal day to its left.
    area = DrawDiaryIcon(painter, day, area);
    area = DrawSeasonalDay(painter, day, area, 5);
    // The texts start 4 pixels after the day label.
    area.setLeft(labelEnd + 4);
    // The holidays and the anniversary share what the day row leaves them.
    const DayText holidays{QText(HolidayNamesText(day)), DayTypeText(settings, kDayTypeHoliday)};
    const DayText anniversary =
        day.firstAnniversary == nullptr
            ? DayText{}
            : DayText{QText(EventTextOn(*Book(), day, day.firstAnniversary)),
                      DayTypeText(settings, day.firstAnniversary->kind)};
    DrawSharingTexts(painter, {holidays, anniversary}, area);
    // The current day shows a focus frame on its day row.
    if (cell.selected) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.rect.adjusted(1, 1, -2, -2));
    }
}

void CalendarPage::ShowSpan(bool sixMonths) {
    // setChecked does not emit clicked, so this only sets the buttons; the grid is not refilled
    // here.
    monthButton_->setChecked(!sixMonths);
    sixMonthButton_->setChecked(sixMonths);
}

// ---------------------------------------------------------------- commands

EditCommandState CalendarPage::EditState() const {
    if (Book() == nullptr)
        return {};
    EditCommandState state;
    state.edit = true; // the plans dialog: the selected plan, or a new one
    state.undo = !Book()->EditBuffers().UndoBuffer().IsEmpty();
    state.paste = !Book()->EditBuffers().CopyBuffer().IsEmpty();
    // Copy and remove are on only when a plan lies under mouseCell_.
    state.copy = state.remove = SelectedPlan() != nullptr;
    state.dailyInput = true;
    return state;
}

QWidget* CalendarPage::CommandControl() const {
    return grid_;
}

void CalendarPage::UndoCommand() {
    if (Book() != nullptr)
        UndoLastEdit(*Book());
}

void CalendarPage::CopyCommand() {
    if (Book() != nullptr)
        CopyRecord(*Book(), SelectedPlan());
}

void CalendarPage::PasteCommand() {
    // Only a copied plan or holiday (the event kinds) is pasted here.
    constexpr std::int32_t kLastEventKind = 12;
    constexpr int kPasteMode = 1;
    dzCARGO* book = Book();
    if (book == nullptr || book->EditBuffers().CopyBuffer().IsEmpty() ||
        book->EditBuffers().CopyBuffer().kind > kLastEventKind)
        return;
    // The paste goes to the plan under mouseCell_.
    book->EditBuffers().ApplyEditBuffer(SelectedPlan(), kPasteMode);
}

void CalendarPage::EditCommand() {
    emit planDialogRequested(SelectedPlan());
}

void CalendarPage::RemoveCommand() {
    CalRemoveSpBtnClick();
}

std::u16string CalendarPage::PrintJobTitle() const {
    if (DateMode() == kDateModeMonth) {
        // The month view's title puts the current month's number before a fixed suffix; without a
        // book the number is 0.
        const int month = Book() != nullptr ? DateMonth(Book()->CurrentDate()) : 0;
        return QString::number(month).toStdU16String() + u"月カレンダー";
    }
    return u"６ヶ月カレンダー";
}

std::optional<Report> CalendarPage::PrintedReport() {
    if (Book() == nullptr)
        return std::nullopt;
    const Report report = DateMode() == kDateModeMonth ? MonthCalendarReport(*Book())
                                                       : SixMonthScheduleReport(*Book());
    // The built report keeps its paint function but takes the page's print title.
    return Report{PrintJobTitle(), report.paint};
}

} // namespace zl
