/*
 * Shows a book's fixed charges in an editable grid: one header row, then one row per charge in the
 * order `book_.FixedCharges()` returns them. FillGrid reads that list into `charges_`, which
 * ChargeAt maps grid rows onto, and it runs again after each add, edit or delete so the rows and
 * pointers stay current. Clicks on the two check columns toggle a charge's flags in the book at
 * once, and PaintCell draws those flags, greys inactive charges and colours money in blue. The
 * buttons and the edit-command state are enabled only while a charge row is selected.
 */
#include "ui/dialogs/FixedChargesDialog.h"

#include "lib/AppUtils.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/ImageCollection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {
namespace {
constexpr int kColumns = 11;
constexpr int kAmountColumn = 7;
constexpr std::u16string_view kHeaders[kColumns] = {u"番号",     u"適用",       u"月",      u"日",
                                                    u"自動入力", u"費目",       u"品名",    u"金額",
                                                    u"種別",     u"入出金口座", u"休日移動"};

// Any month without a special constant is shown as its number, e.g. 4 gives "4月".
QString MonthText(int month) {
    switch (month) {
    case FixedCharge::kEveryMonth:
        return QText(u"毎月");
    case FixedCharge::kEvenMonths:
        return QText(u"偶数月");
    case FixedCharge::kOddMonths:
        return QText(u"奇数月");
    default:
        return QString::number(month) + QText(u"月");
    }
}

QString ShiftText(int shift) {
    switch (shift) {
    case kNextBusinessDay:
        return QText(u"翌営業日");
    case kPreviousBusinessDay:
        return QText(u"前営業日");
    default:
        return QText(u"移動しない");
    }
}

// A charge counts as income when its tag carries kTagIncome or when its item's Kind() is 1, so
// either one is enough.
bool IsIncomeItemCharge(dzCARGO& book, const M_TAG& charge) {
    const TNode* item = book.ItemTree().FindById(charge.value);
    return (charge.flags2 & kTagIncome) != 0 || (item != nullptr && item->Kind() == 1);
}

// Money in is blue with a plus, whatever the sign says: a negative expense
// charge (a regular refund) reads as the entries it makes read in the day grid.
bool ChargeBringsMoneyIn(dzCARGO& book, M_TAG& charge) {
    const DvData body = ReadEntryBody(&charge).value_or(DvData{});
    return ListTbl::MoneyIn(IsIncomeItemCharge(book, charge), body.amount);
}

bool IsCheckColumn(int col) {
    return col == TSetFixedChargeForm::kActiveColumn ||
           col == TSetFixedChargeForm::kAutomaticColumn;
}
} // namespace

// Columns 0, 1 and 4 are left empty here, and FillGrid writes the row number into column 0. A body
// that cannot be read is treated as a default DvData rather than failing.
std::array<QString, 11> FixedChargeRowTexts(dzCARGO& book, M_TAG& charge) {
    std::array<QString, kColumns> t;
    const DvData body = ReadEntryBody(&charge).value_or(DvData{});
    const PackedDate cycle = static_cast<PackedDate>(charge.sortKey);
    t[2] = MonthText(DateMonth(cycle));
    // A day of 0 in the packed cycle date means the end of the month (月末).
    t[3] = DateDay(cycle) == 0 ? QText(u"月末") : QString::number(DateDay(cycle)) + QText(u"日");
    const TNode* item = book.ItemTree().FindById(charge.value);
    t[5] = item != nullptr ? QText(item->AncestorText(3).View()) : QStringLiteral("--");
    t[6] = item != nullptr ? QText(item->Text().View()) : QText(u"品名不明");
    t[kAmountColumn] = QText(FormatSidedAmount(static_cast<double>(body.amount),
                                               ChargeBringsMoneyIn(book, charge), u"+ "));
    // A quantity of 0 takes its kind from the amount-kind byte.
    const std::span<const std::uint8_t> bytes = ReadFullBody(&charge);
    // A nonzero quantity decides by its sign, negative meaning 概算額. With a quantity of 0, only a
    // body long enough to hold the amount-kind byte, with that byte 0, gives 概算額; a shorter body
    // reads as 確定.
    const bool estimate = body.quantity != 0 ? body.quantity < 0
                                             : bytes.size() > FixedCharge::kAmountKindAt &&
                                                   bytes[FixedCharge::kAmountKindAt] == 0;
    t[8] = QText(estimate ? u"概算額" : u"確定");
    t[9] = book.Accounts().FindAccount(body.accountId) != nullptr
               ? QText(book.Accounts().GetAccountName(body.accountId))
               : QText(u"引落口座不明");
    t[10] = ShiftText(FixedCharge::HolidayShift(body));
    return t;
}

TSetFixedChargeForm::TSetFixedChargeForm(dzCARGO& book, QWidget* parent)
    : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TSetFixedChargeForm"));
    setWindowTitle(QText(u"固定費の管理"));
    auto* column = new QVBoxLayout(this);
    grid_ = MakeGrid(this, "Grid", kColumns, 2, 1, 0);
    grid_->SetRowSelect(true);
    // Mouse tracking lets the viewport send MouseMove without a button held, so eventFilter can
    // switch the cursor over the check cells.
    grid_->viewport()->setMouseTracking(true);
    grid_->viewport()->installEventFilter(this);
    column->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    newButton_ = MakeButton(this, "Button1", u"固定費の新規作成", true);
    SetTagOf(newButton_, kNewTag);
    editButton_ = MakeButton(this, "BtnEdit", u"選択した固定費を編集");
    SetTagOf(editButton_, kEditTag);
    removeButton_ = MakeButton(this, "BtnRemove", u"選択した固定費を削除");
    closeButton_ = MakeButton(this, "BtnClose", u"Close", true);
    helpLabel_ = Named(new QLabel(QText(u"使い方はここをクリック"), this), "LblHelp");
    helpLabel_->setCursor(Qt::PointingHandCursor);
    helpLabel_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // The label has no click signal, so eventFilter turns its mouse release into LblHelpClick.
    helpLabel_->installEventFilter(this);
    for (QPushButton* b : {newButton_, editButton_, removeButton_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(helpLabel_);
    buttons->addWidget(closeButton_);
    column->addLayout(buttons);
    noteLabel_ =
        Named(new QLabel(QText(u"自動入力データは固定費として作成します"), this), "LblNote");
    column->addWidget(noteLabel_);
    resize(860, 420);

    for (int c = 0; c < kColumns; ++c)
        grid_->SetText(c, 0, kHeaders[c]);
    grid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { PaintCell(painter, cell); });
    connect(grid_, &Grid::cellClicked, this, &TSetFixedChargeForm::GridMouseDown);
    connect(grid_, &Grid::currentCellChanged, this, [this] { GridClick(); });
    // A double click on the header or on the "固定費なし" placeholder row opens nothing, because
    // ChargeAt gives nullptr there.
    connect(grid_, &Grid::cellDoubleClicked, this, [this](int, int row) {
        if (ChargeAt(row) != nullptr)
            Button1Click(kEditTag);
    });
    connect(newButton_, &QPushButton::clicked, this, [this] { Button1Click(kNewTag); });
    connect(editButton_, &QPushButton::clicked, this, [this] { Button1Click(kEditTag); });
    connect(removeButton_, &QPushButton::clicked, this,
            &TSetFixedChargeForm::RemoveAccountSpBtnClick);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    FillGrid();
}

M_TAG* TSetFixedChargeForm::ChargeAt(int row) const {
    // Row 0 is the header, so rows 1..n map to charges_[row-1]. Any other row, including the
    // placeholder row of an empty list, gives nullptr.
    if (row < 1 || row > static_cast<int>(charges_.size()))
        return nullptr;
    return charges_[static_cast<std::size_t>(row - 1)];
}

M_TAG* TSetFixedChargeForm::SelectedCharge() const {
    return ChargeAt(grid_->Row());
}

void TSetFixedChargeForm::FillGrid() {
    const int height = FontPixelHeight(grid_) + 2;
    grid_->SetDefaultRowHeight(height);
    grid_->SetRowHeight(0, height + 4);
    // charges_ is replaced before any cell refers to it, so pointers to a charge that was just
    // deleted are dropped here.
    charges_ = book_.FixedCharges().FixedCharges();
    const int rows = static_cast<int>(charges_.size());
    grid_->Model().ClearCells();
    // At least one body row is always kept: 0 charges gives 2 rows, with "固定費なし" in column 6 of
    // row 1.
    grid_->SetRowCount(std::max(rows, 1) + 1);
    // Headers are written again after the cells are cleared.
    for (int c = 0; c < kColumns; ++c)
        grid_->SetText(c, 0, kHeaders[c]);
    for (int r = 1; r <= rows; ++r) {
        M_TAG* charge = charges_[static_cast<std::size_t>(r - 1)];
        std::array<QString, kColumns> texts = FixedChargeRowTexts(book_, *charge);
        texts[0] = QString::number(r);
        for (int c = 0; c < kColumns; ++c)
            grid_->SetText(c, r, texts[static_cast<std::size_t>(c)]);
        grid_->SetObjectPointer(0, r, charge);
    }
    if (rows == 0)
        grid_->SetText(6, 1, QText(u"固定費なし"));
    grid_->SetTag(rows + 1);
    // The current row is kept where possible. For example, if row 5 of 5 was selected and one
    // charge was deleted, the clamp moves it to row 4.
    const int row = std::clamp(grid_->Row(), 1, std::max(rows, 1));
    grid_->SetCurrentCell(0, row);
    FitColumns();
    grid_->viewport()->update();
    // GridClick is called explicitly so the buttons match the new list even if the current cell
    // did not change.
    GridClick();
}

void TSetFixedChargeForm::FitColumns() {
    const std::pair<int, std::u16string_view> samples[] = {
        {0, u"番号"},        {1, u"適用"},     {2, u" 偶数月 "},
        {3, u" 月末 "},      {4, u"自動入力"}, {5, u"費目・費目"},
        {7, u" 0,000,000 "}, {8, u" 確定額 "}, {10, u" 休日移動 "}};
    int used = 0;
    for (const auto& [col, sample] : samples) {
        // Columns 0 and 1 get 4 pixels beyond their sample text.
        const int extra = col <= 1 ? 4 : 0;
        grid_->SetColWidth(col, TextWidthOn(grid_, sample) + extra);
        used += grid_->ColWidth(col);
    }
    // Whatever width is left goes to the item-name column 6 and the account column 9, at least 120
    // pixels in all. For example, rest 300 gives 180 and 120. Taking column 9 as the remainder
    // keeps the sum exact: 121 gives 72 and 49.
    const int rest = std::max(grid_->viewport()->width() - used - 11, 120);
    grid_->SetColWidth(6, rest * 60 / 100);
    grid_->SetColWidth(9, rest - rest * 60 / 100);
}

// The viewport width is only settled once the dialog is shown or resized, so the widths are fitted
// again then.
void TSetFixedChargeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitColumns();
}

void TSetFixedChargeForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitColumns();
}

void TSetFixedChargeForm::GridClick() {
    const bool selected = SelectedCharge() != nullptr;
    editButton_->setEnabled(selected);
    removeButton_->setEnabled(selected);
}

// Toggling writes to the book at once. Only a repaint is needed, because the check image and the
// grey text are both drawn from the flags, not from cell texts.
void TSetFixedChargeForm::GridMouseDown(int col, int row) {
    M_TAG* charge = ChargeAt(row);
    if (charge == nullptr || !IsCheckColumn(col))
        return;
    BookFixedCharges& charges = book_.FixedCharges();
    if (col == kActiveColumn)
        charges.SetFixedChargeActive(charge, !BookFixedCharges::FixedChargeActive(charge));
    else
        charges.SetFixedChargeAutomatic(charge, !BookFixedCharges::FixedChargeAutomatic(charge));
    grid_->viewport()->update();
}

void TSetFixedChargeForm::Button1Click(int tag) {
    // A new charge is created by passing nullptr. Editing needs a selected charge.
    M_TAG* charge = tag == kEditTag ? SelectedCharge() : nullptr;
    if (tag == kEditTag && charge == nullptr)
        return;
    // The grid is reloaded only when the editor returns a non-null result.
    if (ShowEditGoodsDialog(charge, TEditGoodsForm::kFixedCharge) != nullptr)
        FillGrid();
    grid_->setFocus();
}

void TSetFixedChargeForm::RemoveAccountSpBtnClick() {
    M_TAG* charge = SelectedCharge();
    if (charge == nullptr)
        return;
    // Any answer other than 1 leaves the charge in place.
    if (ShowMessageBox(u"削除してよろしいですか？", nullptr, kMessageAskYesNo) != 1)
        return;
    // FillGrid must follow straight away: the deleted pointer is still in charges_ and in the
    // grid's object pointers until it runs.
    book_.FixedCharges().DeleteFixedCharge(charge);
    FillGrid();
}

void TSetFixedChargeForm::LblHelpClick() {
    OpenHelpPage(u"help_12");
}

// Edit and remove are offered exactly when the buttons are enabled, that is, when a charge row is
// selected.
EditCommandState TSetFixedChargeForm::EditState() const {
    EditCommandState state;
    state.edit = state.remove = SelectedCharge() != nullptr;
    return state;
}

QWidget* TSetFixedChargeForm::CommandControl() const {
    return grid_;
}

bool TSetFixedChargeForm::eventFilter(QObject* watched, QEvent* event) {
    // The release is consumed, so the label gets no further handling.
    if (watched == helpLabel_ && event->type() == QEvent::MouseButtonRelease) {
        LblHelpClick();
        return true;
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The event position is in viewport coordinates. It is mapped to the grid before
        // MouseToCell, which returns the column in x and the row in y.
        const QPoint cell =
            grid_->MouseToCell(grid_->viewport()->mapTo(grid_, move->position().toPoint()));
        const bool onSwitch = IsCheckColumn(cell.x()) && ChargeAt(cell.y()) != nullptr;
        grid_->viewport()->setCursor(onSwitch ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QDialog::eventFilter(watched, event);
}

void TSetFixedChargeForm::PaintCell(QPainter& painter, const GridCell& cell) const {
    painter.fillRect(cell.rect, grid_->CellBackground(cell));
    const GridColors colors = grid_->Colors();
    // Fixed cells never look up a charge; they only draw their text centred.
    M_TAG* charge = cell.fixed ? nullptr : ChargeAt(cell.row);
    if (cell.fixed) {
        painter.setPen(colors.text);
        DrawFittedText(painter, cell.text.toStdU16String(), cell.rect,
                       kDtCenter | kDtVCenter | kDtSingleLine, kFitToWidth);
        return;
    }
    if (charge != nullptr && IsCheckColumn(cell.col)) {
        const bool on = cell.col == kActiveColumn ? BookFixedCharges::FixedChargeActive(charge)
                                                  : BookFixedCharges::FixedChargeAutomatic(charge);
        const QPixmap box =
            TImageForm::Instance().List(ImageListId::SetFixedChargeImgList).Pixmap(on ? 1 : 0);
        painter.drawPixmap(cell.rect.center() - QPoint(box.width() / 2, box.height() / 2), box);
        return;
    }
    QColor pen = cell.selected ? colors.selectedText : colors.text;
    // Being inactive wins over colour: an inactive charge is grey in every column after 0, even an
    // amount that brings money in, which would otherwise be blue.
    if (charge != nullptr && cell.col > 0 && !BookFixedCharges::FixedChargeActive(charge))
        pen = Qt::gray;
    else if (charge != nullptr && cell.col == kAmountColumn && ChargeBringsMoneyIn(book_, *charge))
        pen = Qt::blue;
    painter.setPen(pen);
    unsigned align = kDtLeft;
    // Columns 0–3, 5, 8 and 10 are centred, the amount is right-aligned and the rest are
    // left-aligned. All are inset by 2 pixels on each side.
    if (cell.col <= 3 || cell.col == 5 || cell.col == 8 || cell.col == 10)
        align = kDtCenter;
    else if (cell.col == kAmountColumn)
        align = kDtRight;
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect.adjusted(2, 0, -2, 0),
                   align | kDtVCenter | kDtSingleLine, kFitToWidth);
}

void ShowFixedChargesDialog(QWidget* owner) {
    dzCARGO* book = CurrentBook();
    // Without an open book there is nothing to manage, so no dialog is shown.
    if (book == nullptr)
        return;
    TSetFixedChargeForm form(*book, owner);
    // The form takes the font of the owner's top-level window rather than its default, so the grid
    // metrics in FillGrid follow that font.
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    form.exec();
}

} // namespace zl
