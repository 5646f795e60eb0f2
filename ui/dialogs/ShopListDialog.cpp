/*
 * Lists the shop groups and shops from the book's shop list in a grid, each with the amount and
 * number of items it drew over the period chosen in the combo box. The constructor builds the
 * widgets, BuildShopList fills rows_ (groups first), and FillGrid has TermComboBoxChange compute
 * the figures before ShowRows paints them. The user can sort rows by either figure or move them by
 * hand. A move by hand is written into the book at once through SwapWithNext. Ok passes every
 * record to ResortRecord in the grid's order and rebuilds the book's shop array. The create/edit
 * button opens the picker in edit mode and then rebuilds the list from scratch.
 */
#include "ui/dialogs/ShopListDialog.h"

#include "lib/NumberFormat.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace zl {
namespace {
// FormatFloat pattern used for both the amount and the count column, so both are grouped by
// thousands.
constexpr std::u16string_view kFigures = u"#,### ";
// Put in front of a group's name in the grid; it is the same mark the note label uses to explain
// group totals.
constexpr std::u16string_view kGroupMark = u"※";

// Reads the record's whole body on each call; BuildShopList and ShowRows both test rows through
// it.
bool IsGroup(M_TAG* record) {
    return IsGroupRecord(ReadFullBody(record));
}
} // namespace

TSetShopForm::TSetShopForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TSetShopForm"));
    setWindowTitle(QText(u"お店の管理"));
    auto* column = new QVBoxLayout(this);
    termCombo_ = Named(new QComboBox(this), "TermComboBox");
    for (std::u16string_view term :
         {u"過去６ヶ月の利用状況", u"過去一年の利用状況", u"全ての利用状況を集計"})
        termCombo_->addItem(QText(term));
    column->addWidget(termCombo_);
    auto* middle = new QHBoxLayout;
    // Four columns, matching the four headers set below; ShowRows writes only from row 1, so row 0
    // keeps the headers.
    shopGrid_ = MakeGrid(this, "Grid", 4, 2, 1, 0);
    shopGrid_->SetRowSelect(true);
    middle->addWidget(shopGrid_, 1);
    auto* side = new QVBoxLayout;
    sortCountButton_ = MakeButton(this, "SortCountBtn", u"利用点数の多い順", true);
    // The tags 0 and 1 are the same values SortBtnClick takes as `by`, and the lambdas below pass
    // them.
    SetTagOf(sortCountButton_, 0);
    sortValueButton_ = MakeButton(this, "SortValueBtn", u"利用金額の多い順", true);
    SetTagOf(sortValueButton_, 1);
    sortUpButton_ = MakeButton(this, "SortUpBtn", u"上へ移動", true);
    sortDownButton_ = MakeButton(this, "SortDownBtn", u"下へ移動", true);
    createNewShopButton_ = MakeButton(this, "CreateNewShopBtn", u"お店の作成・編集", true);
    for (QPushButton* b :
         {sortCountButton_, sortValueButton_, sortUpButton_, sortDownButton_, createNewShopButton_})
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    column->addLayout(middle, 1);
    noteLabel_ =
        Named(new QLabel(QText(u"※グループの金額・点数はグループ内の総計です。"), this), "LblNote");
    column->addWidget(noteLabel_);
    auto* buttons = new QHBoxLayout;
    okButton_ = MakeButton(this, "OkBtn", u"OK", true);
    cancelButton_ = MakeButton(this, "CancelBtn", u"Cancel", true);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    column->addLayout(buttons);
    resize(560, 480);

    int col = 0;
    for (std::u16string_view header : {u"番号", u"お店の名前", u"利用金額", u"利用点数"})
        shopGrid_->SetText(col++, 0, header);
    // Header cells are centred, the name column is left-aligned and the figures are right-aligned,
    // all fitted to the cell width. For example, a data cell in column 2 gets kDtRight and the
    // header of column 1 gets kDtCenter. Only selected data cells take the selected text colour.
    shopGrid_->SetDrawCellHook([this](QPainter& p, const GridCell& cell) {
        p.setBrush(shopGrid_->CellBackground(cell));
        p.setPen(cell.selected && !cell.fixed ? shopGrid_->Colors().selectedText
                                              : shopGrid_->Colors().text);
        const unsigned align =
            cell.fixed || cell.col == 1 ? (cell.fixed ? kDtCenter : kDtLeft) : kDtRight;
        DrawFittedText(p, cell.text.toStdU16String(), cell.rect, align | kDtVCenter | kDtSingleLine,
                       kFitToWidth);
    });
    connect(termCombo_, &QComboBox::currentIndexChanged, this, &TSetShopForm::TermComboBoxChange);
    connect(sortCountButton_, &QPushButton::clicked, this, [this] { SortBtnClick(0); });
    connect(sortValueButton_, &QPushButton::clicked, this, [this] { SortBtnClick(1); });
    connect(sortUpButton_, &QPushButton::clicked, this, &TSetShopForm::SortUpBtnClick);
    connect(sortDownButton_, &QPushButton::clicked, this, &TSetShopForm::SortDownBtnClick);
    connect(createNewShopButton_, &QPushButton::clicked, this,
            &TSetShopForm::CreateNewShopBtnClick);
    connect(okButton_, &QPushButton::clicked, this, &TSetShopForm::OkBtnClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // rows_ must be filled before FillGrid, which reads it to choose between the placeholder and
    // the real rows.
    BuildShopList();
    FillGrid();
}

void TSetShopForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitColumns();
}

// Two passes over the same array, groups on the first and shops on the second, each in the array's
// order. Two groups and three shops give G1, G2, S1, S2, S3. Usage stays empty until
// TermComboBoxChange fills it.
void TSetShopForm::BuildShopList() {
    rows_.clear();
    const std::vector<M_TAG*>& shops = book_.Shops().BuildNamedArray(RecordKind::Shop);
    for (const bool groups : {true, false})
        for (M_TAG* shop : shops)
            if (IsGroup(shop) == groups)
                rows_.push_back({shop, {}});
}

void TSetShopForm::FillGrid() {
    shopGrid_->setFont(okButton_->font());
    // The row height follows the button font plus 4 px, and the header row is 4 px taller.
    const int height = FontPixelHeight(okButton_) + 4;
    shopGrid_->SetDefaultRowHeight(height);
    shopGrid_->SetRowHeight(0, height + 4);
    if (rows_.empty()) {
        // With no shops, a single data row shows "1" and a "no shops registered" text, and columns
        // 2 and 3 are blanked.
        shopGrid_->SetRowCount(2);
        shopGrid_->SetText(0, 1, QStringLiteral("1"));
        shopGrid_->SetText(1, 1, QText(u"お店は未登録"));
        shopGrid_->SetText(2, 1, QString());
        shopGrid_->SetText(3, 1, QString());
    } else {
        TermComboBoxChange();
    }
    FitColumns();
}

// Number, amount and count columns are sized from sample texts; the name column takes what is left
// of the viewport less 4 px, but never less than its header text. With a viewport of 500 and
// widths 40, 100 and 70, it gets 286. showEvent calls this again because the viewport width is
// only settled once the dialog is shown.
void TSetShopForm::FitColumns() {
    shopGrid_->SetColWidth(0, TextWidthOn(shopGrid_, u"番号") + 8);
    shopGrid_->SetColWidth(2, TextWidthOn(shopGrid_, u"1,000,000,000"));
    shopGrid_->SetColWidth(3, TextWidthOn(shopGrid_, u"1,000,000"));
    const int rest = shopGrid_->viewport()->width() - shopGrid_->ColWidth(0) -
                     shopGrid_->ColWidth(2) - shopGrid_->ColWidth(3) - 4;
    shopGrid_->SetColWidth(1, std::max(rest, TextWidthOn(shopGrid_, u"お店の名前")));
}

void TSetShopForm::TermComboBoxChange() {
    // Leaves the placeholder rows of an empty list untouched.
    if (rows_.empty())
        return;
    std::vector<M_TAG*> records;
    records.reserve(rows_.size());
    for (const Row& row : rows_)
        records.push_back(row.record);
    // One usage entry comes back per record, in the order passed in, so usage[i] belongs to
    // rows_[i]. The combo index (six months, one year, all) and today's date pick the range.
    const std::vector<ShopUsage> usage =
        ComputeShopUsage(book_, records, UsageRangeOf(termCombo_->currentIndex(), Today()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].usage = usage[i];
    ShowRows();
}

void TSetShopForm::ShowRows() {
    // The extra row is the header. r is both the grid row and the number shown, so numbers follow
    // the current order, not record ids.
    shopGrid_->SetRowCount(static_cast<int>(rows_.size()) + 1);
    int r = 1;
    for (const Row& row : rows_) {
        QString name = QText(BookShops::GetRecordText(row.record));
        if (IsGroup(row.record))
            name.prepend(QText(kGroupMark));
        shopGrid_->SetText(0, r, QString::number(r));
        shopGrid_->SetText(1, r, name);
        shopGrid_->SetText(2, r,
                           QText(FormatFloat(static_cast<double>(row.usage.amount), kFigures)));
        shopGrid_->SetText(3, r, QText(FormatFloat(row.usage.count, kFigures)));
        ++r;
    }
}

void TSetShopForm::SortBtnClick(int by) {
    // Equal figures keep their order, so the same book always sorts alike.
    std::stable_sort(rows_.begin(), rows_.end(), [by](const Row& a, const Row& b) {
        // Descending, so the largest count (by 0) or amount (by 1) comes first.
        return by == 0 ? a.usage.count > b.usage.count : a.usage.amount > b.usage.amount;
    });
    ShowRows();
}

void TSetShopForm::SwapWithNext(int index) {
    // The swap in rows_ comes first, then the record now at index is placed before the one now
    // after it, so the book's order matches the grid at once, inside one change scope.
    std::swap(rows_[index], rows_[index + 1]);
    const dzCARGO::ChangeScope scope(book_);
    book_.PlaceRecordBefore(rows_[index].record, rows_[index + 1].record);
}

void TSetShopForm::SortUpBtnClick() {
    // Grid row r shows rows_[r-1]. Index 0 (the top row) and -1 (the header) cannot move up. For
    // example, grid row 3 gives index 2; rows 1 and 2 are swapped, and the cursor goes to grid row
    // 2, where the item now is.
    const int index = shopGrid_->Row() - 1;
    if (index < 1 || index >= static_cast<int>(rows_.size()))
        return;
    SwapWithNext(index - 1);
    ShowRows();
    shopGrid_->SetCurrentCell(1, index);
}

void TSetShopForm::SortDownBtnClick() {
    // The last row cannot move down. Grid row 3 gives index 2; rows 2 and 3 are swapped, and the
    // item now sits at rows_[3], which is grid row 4 (index + 2).
    const int index = shopGrid_->Row() - 1;
    if (index < 0 || index + 1 >= static_cast<int>(rows_.size()))
        return;
    SwapWithNext(index);
    ShowRows();
    shopGrid_->SetCurrentCell(1, index + 2);
}

void TSetShopForm::OkBtnClick() {
    {
        // The scope closes before accept, so the re-sort and the rebuilt shop array are one
        // finished change when the dialog ends.
        const dzCARGO::ChangeScope scope(book_);
        for (const Row& row : rows_)
            book_.ResortRecord(row.record);
        book_.Shops().BuildShopArray();
    }
    accept();
}

void TSetShopForm::CreateNewShopBtnClick() {
    const int index = shopGrid_->Row() - 1;
    // The selected row's record id, or 0 when the header or no row is current; the picker opens on
    // it.
    const std::int32_t current =
        index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[index].record->id : 0;
    // The picker can create, rename, remove and reorder shops, so its result is ignored and the
    // list is read again below.
    ShowSelectNoteDialog(current, RecordKind::Shop, this, true);
    // Every data cell is blanked first so that no text from the old list stays in a row the new
    // list leaves empty.
    for (int r = 1; r < shopGrid_->RowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            shopGrid_->SetText(c, r, QString());
    BuildShopList();
    FillGrid();
}

void ShowSetShopDialog(QWidget* owner) {
    dzCARGO* book = CurrentBook();
    // Without an open book nothing is shown.
    if (book == nullptr)
        return;
    TSetShopForm form(*book, owner);
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    form.exec();
}

} // namespace zl
