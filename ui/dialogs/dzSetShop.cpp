/*
 * The shop-management dialog lists shop records, groups first, with their amount and count over a
 * chosen period. Sort buttons reorder the rows, up and down move one row, and a button opens the
 * shop editor. rows_ pairs each record with its usage: BuildShopList fills the records,
 * TermComboBoxChange computes usage, and ShowRows writes the grid. Up and down moves are placed in
 * the book as they happen; OK calls ResortRecord on each row in displayed order inside one change
 * scope and rebuilds the shop array.
 */
#include "ui/dialogs/dzSetShop.h"

#include "lib/NumberFormat.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/dvSelectNote.h"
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
// This format pattern is passed to FormatFloat for both the amount and the count columns.
constexpr std::u16string_view kFigures = u"#,### ";
constexpr std::u16string_view kGroupMark = u"※";

bool IsGroup(M_TAG* record) {
    return IsGroupRecord(ReadFullBody(record));
}
} // namespace

TSetShopForm::TSetShopForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TSetShopForm"));
    setWindowTitle(QText(u"お店の管理"));
    auto* column = new QVBoxLayout(this);
    TermComboBox = Named(new QComboBox(this), "TermComboBox");
    for (std::u16string_view term :
         {u"過去６ヶ月の利用状況", u"過去一年の利用状況", u"全ての利用状況を集計"})
        TermComboBox->addItem(QText(term));
    column->addWidget(TermComboBox);
    auto* middle = new QHBoxLayout;
    ShopGrid = MakeGrid(this, "Grid", 4, 2, 1, 0);
    ShopGrid->SetRowSelect(true);
    middle->addWidget(ShopGrid, 1);
    auto* side = new QVBoxLayout;
    SortCountBtn = MakeButton(this, "SortCountBtn", u"利用点数の多い順", true);
    // Tags 0 and 1 match the values SortBtnClick takes for count and amount.
    SetTagOf(SortCountBtn, 0);
    SortValueBtn = MakeButton(this, "SortValueBtn", u"利用金額の多い順", true);
    SetTagOf(SortValueBtn, 1);
    SortUpBtn = MakeButton(this, "SortUpBtn", u"上へ移動", true);
    SortDownBtn = MakeButton(this, "SortDownBtn", u"下へ移動", true);
    CreateNewShopBtn = MakeButton(this, "CreateNewShopBtn", u"お店の作成・編集", true);
    for (QPushButton* b : {SortCountBtn, SortValueBtn, SortUpBtn, SortDownBtn, CreateNewShopBtn})
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    column->addLayout(middle, 1);
    LblNote =
        Named(new QLabel(QText(u"※グループの金額・点数はグループ内の総計です。"), this), "LblNote");
    column->addWidget(LblNote);
    auto* buttons = new QHBoxLayout;
    OkBtn = MakeButton(this, "OkBtn", u"OK", true);
    CancelBtn = MakeButton(this, "CancelBtn", u"Cancel", true);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    resize(560, 480);

    int col = 0;
    for (std::u16string_view header : {u"番号", u"お店の名前", u"利用金額", u"利用点数"})
        ShopGrid->SetText(col++, 0, header);
    ShopGrid->SetDrawCellHook([this](QPainter& p, const GridCell& cell) {
        p.setBrush(ShopGrid->CellBackground(cell));
        p.setPen(cell.selected && !cell.fixed ? ShopGrid->Colors().selectedText
                                              : ShopGrid->Colors().text);
        const unsigned align =
            cell.fixed || cell.col == 1 ? (cell.fixed ? kDtCenter : kDtLeft) : kDtRight;
        DrawFittedText(p, cell.text.toStdU16String(), cell.rect, align | kDtVCenter | kDtSingleLine,
                       kFitToWidth);
    });
    connect(TermComboBox, &QComboBox::currentIndexChanged, this, &TSetShopForm::TermComboBoxChange);
    connect(SortCountBtn, &QPushButton::clicked, this, [this] { SortBtnClick(0); });
    connect(SortValueBtn, &QPushButton::clicked, this, [this] { SortBtnClick(1); });
    connect(SortUpBtn, &QPushButton::clicked, this, &TSetShopForm::SortUpBtnClick);
    connect(SortDownBtn, &QPushButton::clicked, this, &TSetShopForm::SortDownBtnClick);
    connect(CreateNewShopBtn, &QPushButton::clicked, this, &TSetShopForm::CreateNewShopBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TSetShopForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    BuildShopList();
    FillGrid();
}

void TSetShopForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitColumns();
}

void TSetShopForm::BuildShopList() {
    rows_.clear();
    const std::vector<M_TAG*>& shops = book_.BuildNamedArray(RecordKind::Shop);
    // Two passes over the same list put every group before every plain shop, each pass keeping
    // BuildNamedArray's order.
    for (const bool groups : {true, false})
        for (M_TAG* shop : shops)
            if (IsGroup(shop) == groups)
                rows_.push_back({shop, {}});
}

void TSetShopForm::FillGrid() {
    ShopGrid->setFont(OkBtn->font());
    // Rows are one font height plus 4 pixels; the header row gets 4 more.
    const int height = FontPixelHeight(OkBtn) + 4;
    ShopGrid->SetDefaultRowHeight(height);
    ShopGrid->SetRowHeight(0, height + 4);
    // With no shops, the grid shows the header and one placeholder row.
    if (rows_.empty()) {
        ShopGrid->SetRowCount(2);
        ShopGrid->SetText(0, 1, QStringLiteral("1"));
        ShopGrid->SetText(1, 1, QText(u"お店は未登録"));
        ShopGrid->SetText(2, 1, QString());
        ShopGrid->SetText(3, 1, QString());
    } else {
        TermComboBoxChange();
    }
    FitColumns();
}

void TSetShopForm::FitColumns() {
    ShopGrid->SetColWidth(0, TextWidthOn(ShopGrid, u"番号") + 8);
    ShopGrid->SetColWidth(2, TextWidthOn(ShopGrid, u"1,000,000,000"));
    ShopGrid->SetColWidth(3, TextWidthOn(ShopGrid, u"1,000,000"));
    // The name column takes the viewport width left over after the other three columns and 4
    // pixels, but never less than its header's width.
    const int rest = ShopGrid->viewport()->width() - ShopGrid->ColWidth(0) - ShopGrid->ColWidth(2) -
                     ShopGrid->ColWidth(3) - 4;
    ShopGrid->SetColWidth(1, std::max(rest, TextWidthOn(ShopGrid, u"お店の名前")));
}

void TSetShopForm::TermComboBoxChange() {
    if (rows_.empty())
        return;
    std::vector<M_TAG*> records;
    records.reserve(rows_.size());
    for (const Row& row : rows_)
        records.push_back(row.record);
    const std::vector<ShopUsage> usage =
        ComputeShopUsage(book_, records, UsageRangeOf(TermComboBox->currentIndex(), Today()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].usage = usage[i];
    ShowRows();
}

void TSetShopForm::ShowRows() {
    // Row 0 is the header, so grid row r shows rows_[r-1] numbered r.
    ShopGrid->SetRowCount(static_cast<int>(rows_.size()) + 1);
    int r = 1;
    for (const Row& row : rows_) {
        QString name = QText(dzCARGO::GetRecordText(row.record));
        if (IsGroup(row.record))
            name.prepend(QText(kGroupMark));
        ShopGrid->SetText(0, r, QString::number(r));
        ShopGrid->SetText(1, r, name);
        ShopGrid->SetText(2, r,
                          QText(FormatFloat(static_cast<double>(row.usage.amount), kFigures)));
        ShopGrid->SetText(3, r, QText(FormatFloat(row.usage.count, kFigures)));
        ++r;
    }
}

void TSetShopForm::SortBtnClick(int by) {
    // Equal figures keep their order, so the same book always sorts alike.
    std::stable_sort(rows_.begin(), rows_.end(), [by](const Row& a, const Row& b) {
        // Both sorts are descending: by 0 sorts on count, by 1 on amount.
        return by == 0 ? a.usage.count > b.usage.count : a.usage.amount > b.usage.amount;
    });
    ShowRows();
}

void TSetShopForm::SwapWithNext(int index) {
    // The swap in rows_ is written into the book at once, within a change scope, without waiting
    // for OK.
    std::swap(rows_[index], rows_[index + 1]);
    const dzCARGO::ChangeScope scope(book_);
    book_.PlaceRecordBefore(rows_[index].record, rows_[index + 1].record);
}

void TSetShopForm::SortUpBtnClick() {
    // The header is grid row 0, so this is the rows_ index; moving up needs index 1 or more.
    const int index = ShopGrid->Row() - 1;
    if (index < 1 || index >= static_cast<int>(rows_.size()))
        return;
    SwapWithNext(index - 1);
    ShowRows();
    // The selection follows the moved row: its new rows_ index, index-1, is grid row index.
    ShopGrid->SetCurrentCell(1, index);
}

void TSetShopForm::SortDownBtnClick() {
    const int index = ShopGrid->Row() - 1;
    if (index < 0 || index + 1 >= static_cast<int>(rows_.size()))
        return;
    SwapWithNext(index);
    ShowRows();
    // The moved row's new rows_ index is index+1, which is grid row index+2.
    ShopGrid->SetCurrentCell(1, index + 2);
}

void TSetShopForm::OkBtnClick() {
    {
        // The scope is closed before accept, once every record is resorted and the array rebuilt.
        const dzCARGO::ChangeScope scope(book_);
        for (const Row& row : rows_)
            book_.ResortRecord(row.record);
        book_.BuildShopArray();
    }
    accept();
}

void TSetShopForm::CreateNewShopBtnClick() {
    const int index = ShopGrid->Row() - 1;
    const std::int32_t current =
        index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[index].record->id : 0;
    ShowSelectNoteDialog(current, RecordKind::Shop, this, true);
    // Old cells are blanked because the editor may have added or removed shops; FillGrid then sets
    // the new row count.
    for (int r = 1; r < ShopGrid->RowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            ShopGrid->SetText(c, r, QString());
    BuildShopList();
    FillGrid();
}

void ShowSetShopDialog(QWidget* owner) {
    // Without an open book no dialog is shown.
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TSetShopForm form(*book, owner);
    // The font comes from the owner's top-level window, not from the owner widget.
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    form.exec();
}

} // namespace zl
