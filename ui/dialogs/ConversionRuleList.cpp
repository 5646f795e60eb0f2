/*
 * Lists the book's item-conversion rules in a grid, one per row in the order they are applied, and
 * lets the user create, edit, delete, reorder them and toggle settlement. Grid row n shows rule n
 * of the book's conversion rule list, which FillList rebuilds from the book before each full
 * refill. RuleAt maps a row back to its record, and row 0 is the header. Changes go straight into
 * the book through ShowXcngGoodsDialog, WriteConversionRule, DeleteRecord and PlaceRecordBefore,
 * and done rebuilds the list once more on close.
 */
#include "ui/dialogs/ConversionRuleList.h"

#include "import/ConversionRules.h"
#include "lib/AppUtils.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/ConversionRuleEditor.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/ImageCollection.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {
namespace {
constexpr int kSettleColumn = 1;
// clang-format off
constexpr const char16_t* kHeaders[] = {u"番号", u"結合", u"変換条件", u"一致語句", u"記帳する品名"};
// clang-format on
} // namespace

TConvGoodsForm::TConvGoodsForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("ConvGoodsForm"));
    setWindowTitle(QStringLiteral("品名変換リストの一覧"));
    BuildControls();
    resize(620, 420);
}

TConvGoodsForm::~TConvGoodsForm() = default;

void TConvGoodsForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    grid_ = MakeGrid(this, "Grid", 5, 2, 1, 0);
    grid_->SetRowSelect(true);
    for (int col = 0; col < 5; ++col)
        grid_->SetText(col, 0, kHeaders[col]);
    // The settle column gets no text; after the default paint, data rows with a readable rule get
    // image 1 for a settling rule or image 0 otherwise, centred in the cell.
    grid_->SetDrawCellHook([this](QPainter& painter, const GridCell& cell) {
        grid_->PaintCellDefault(painter, cell);
        if (cell.col != kSettleColumn || cell.fixed)
            return;
        if (const std::optional<ConversionRule> rule = ReadConversionRule(RuleAt(cell.row))) {
            const QPixmap box = TImageForm::Instance()
                                    .List(ImageListId::ConvGoodsImgList)
                                    .Pixmap(rule->settle ? 1 : 0);
            painter.drawPixmap(cell.rect.center() - QPoint(box.width() / 2, box.height() / 2), box);
        }
    });
    layout->addWidget(grid_, 1);
    layout->addWidget(
        new QLabel(QStringLiteral("※条件はリストの上から順番に適用されます。"), this));

    auto* buttons = new QHBoxLayout;
    createNewButton_ = MakeButton(this, "BtnCreateNew", u"新規作成", true);
    editButton_ = MakeButton(this, "BtnEdit", u"選択した条件を編集", true);
    removeButton_ = MakeButton(this, "BtnRemove", u"選択した条件を削除", true);
    buttons->addWidget(createNewButton_);
    buttons->addWidget(editButton_);
    buttons->addWidget(removeButton_);
    auto* sort = Named(new QGroupBox(QStringLiteral(" 変換リストの並べ替え "), this), "GroupSort");
    auto* sortLayout = new QHBoxLayout(sort);
    sortUpButton_ = MakeButton(sort, "SortUpBtn", u"選択条件を一つ上へ", true);
    sortDownButton_ = MakeButton(sort, "SortDownBtn", u"選択条件を一つ下へ", true);
    sortLayout->addWidget(sortUpButton_);
    sortLayout->addWidget(sortDownButton_);
    buttons->addWidget(sort);
    buttons->addStretch();
    closeButton_ = MakeButton(this, "BtnClose", u"Close", true);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(grid_, &Grid::cellClicked, this, [this](int col, int row) { GridClick(col, row); });
    connect(grid_, &Grid::cellDoubleClicked, this, [this] { BtnEditClick(); });
    connect(createNewButton_, &QPushButton::clicked, this, [this] { BtnCreateNewClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { BtnRemoveClick(); });
    connect(sortUpButton_, &QPushButton::clicked, this, [this] { SortUpBtnClick(); });
    connect(sortDownButton_, &QPushButton::clicked, this, [this] { SortDownBtnClick(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void TConvGoodsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    grid_->SetColors(GridColors::FromScheme(CurrentColorScheme()));
    FillList(nullptr);
    const QFontMetrics metrics(grid_->font());
    const int number = metrics.horizontalAdvance(QStringLiteral("番号")) + 4;
    grid_->SetColWidth(0, number);
    grid_->SetColWidth(1, number);
    grid_->SetColWidth(2, metrics.horizontalAdvance(QStringLiteral("変換条件")) + 16);
    // The number and settle columns share the header's width plus 4, the condition column gets its
    // header plus 16, and what remains after a 4-pixel margin is split 40/60. A 600-pixel viewport
    // with widths 30 and 80 leaves 456, giving 182 and 273.
    const int rest = grid_->viewport()->width() - 4 - 2 * number - grid_->ColWidth(2);
    grid_->SetColWidth(3, rest * 40 / 100);
    grid_->SetColWidth(4, rest * 60 / 100);
}

// However the list is closed, the import sees the rules as they now are.
void TConvGoodsForm::done(int) {
    book_.Shops().BuildConversionRuleList();
    // Whatever code the close passes, the dialog reports Accepted, so callers cannot tell Close
    // from Escape.
    QDialog::done(QDialog::Accepted);
}

M_TAG* TConvGoodsForm::RuleAt(int row) const {
    // Row 0 is the header and never maps to a record.
    return row >= 1 ? book_.Shops().ConversionRuleList().Get(row) : nullptr;
}

void TConvGoodsForm::FillList(M_TAG* select) {
    // Rebuilds the book's list first so that row numbers match the current records.
    const int count = book_.Shops().BuildConversionRuleList();
    // The rows are the header, one row per rule, and one more row past the last rule, which
    // ShowRule blanks when it holds no readable rule.
    grid_->SetRowCount(count + 2);
    // Row 1 is selected when select is null or is no longer listed.
    int selected = 1;
    for (int row = 1; row <= count + 1; ++row) {
        M_TAG* rule = RuleAt(row);
        ShowRule(row, rule);
        if (rule != nullptr && rule == select)
            selected = row;
    }
    grid_->SetCurrentCell(0, selected);
}

void TConvGoodsForm::ShowRule(int row, M_TAG* record) {
    const std::optional<ConversionRule> rule = ReadConversionRule(record);
    // A missing or unreadable record blanks the whole row, so text left from a removed rule is
    // cleared.
    if (!rule) {
        for (int col = 0; col < 5; ++col)
            grid_->SetText(col, row, QString());
        return;
    }
    const TNode* item = book_.ItemTree().FindById(rule->itemId);
    grid_->SetText(0, row, QString::number(row));
    grid_->SetText(2, row, RuleConditionText(*rule));
    grid_->SetText(3, row, RuleWordText(*rule));
    // An item id no longer in the tree shows a placeholder name.
    grid_->SetText(4, row, item != nullptr ? item->Text().View() : u"(品名不明)");
}

void TConvGoodsForm::GridClick(int col, int row) {
    M_TAG* record = RuleAt(row);
    std::optional<ConversionRule> rule = ReadConversionRule(record);
    // Only the settle column toggles, and only on rows with a readable rule.
    if (col != kSettleColumn || !rule)
        return;
    rule->settle = !rule->settle;
    WriteConversionRule(book_, record, *rule);
    // A repaint is enough, since the draw hook re-reads the rule for each cell.
    grid_->viewport()->update();
}

void TConvGoodsForm::BtnCreateNewClick() {
    if (M_TAG* made = ShowXcngGoodsDialog(this, book_, nullptr, nullptr))
        FillList(made);
    grid_->setFocus();
}

void TConvGoodsForm::BtnEditClick() {
    M_TAG* record = RuleAt(grid_->Row());
    if (record == nullptr)
        return;
    if (M_TAG* changed = ShowXcngGoodsDialog(this, book_, record, nullptr))
        ShowRule(grid_->Row(), changed);
    grid_->setFocus();
}

void TConvGoodsForm::BtnRemoveClick() {
    M_TAG* record = RuleAt(grid_->Row());
    // Asks for confirmation; any answer other than 1 keeps the rule.
    if (record == nullptr ||
        ShowMessageBox(u"削除します。よろしいですか？", u"Zemlark", kMessageAskYesNo) != 1)
        return;
    const std::optional<ConversionRule> rule = ReadConversionRule(record);
    // The item is looked up before deleting, because the record is gone afterwards; its usage is
    // updated once the record is deleted.
    TNode* item = rule ? book_.ItemTree().FindById(rule->itemId) : nullptr;
    book_.DeleteRecord(record);
    if (item != nullptr)
        book_.ItemNames().UpdateItemUsage(item, false);
    FillList(nullptr);
    grid_->setFocus();
}

void TConvGoodsForm::SortUpBtnClick() {
    const int row = grid_->Row();
    M_TAG* record = RuleAt(row);
    // The first rule, in row 1, cannot move up.
    if (row < 2 || record == nullptr)
        return;
    book_.PlaceRecordBefore(record, RuleAt(row - 1));
    // Refills the list and keeps the moved rule selected in its new row.
    FillList(record);
}

void TConvGoodsForm::SortDownBtnClick() {
    const int row = grid_->Row();
    M_TAG* record = RuleAt(row);
    M_TAG* below = RuleAt(row + 1);
    // The last rule has no rule below it, and the trailing blank row has no rule at all.
    if (record == nullptr || below == nullptr)
        return;
    // The rule below moves up past it: the selected rule goes down one place.
    book_.PlaceRecordBefore(below, record);
    FillList(record);
}

} // namespace zl
