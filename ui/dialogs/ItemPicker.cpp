/*
 * Lets the user pick an item from the book's item tree. A combo box lists the categories, plus a
 * balance entry when the target edit's tag is -1. A one-column grid lists the chosen category's
 * items as an indented tree whose branches open and close by click or by Left/Right. Each choice
 * is echoed into the target edit, or into the form's own hidden read-only edit when there is none,
 * and rejecting restores the target's earlier text. Ok, a double click or a search result goes
 * through Take, which accepts only once the ledger yields a transfer account for the node.
 * ShowSelGoodsDialog closes the tree's open branches around the modal form, restores them
 * afterwards, and may move a provisional item's uses onto the chosen item.
 */
#include "ui/dialogs/ItemPicker.h"

#include "lib/MString.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/ItemSearchDialog.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zl {
namespace {
constexpr std::u16string_view kBalanceEntry = u"口座残高を設定する";
// The category combo shows this many entries before scrolling.
constexpr int kCategoryRows = 14;
// Pixels of indent per level below the first listed row.
constexpr int kIndentStep = 14;
// Space kept free above the screen's bottom edge when placing the form.
constexpr int kScreenMargin = 32;
constexpr int kAccountItemClass = 2; // an account's own item

bool IsAccountItem(const TNode* node) {
    return node->Kind() == kAccountItemClass;
}
} // namespace

TSelGoodsForm::TSelGoodsForm(dzCARGO& book, TNode* current, QLineEdit* target, QWidget* parent)
    : QDialog(parent), book_(book), target_(target) {
    setObjectName(QStringLiteral("TSelGoodsForm"));
    setWindowTitle(QText(u" 品名の選択"));
    // A tag of -1 on the target edit marks a balance field, which adds the balance adjustment
    // entry to the categories.
    balanceItem_ = target != nullptr && TagOf(target) == -1;
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QText(u"費目"), this));
    itemsCombo_ = Named(new QComboBox(this), "ItemsComboBox");
    itemsCombo_->setMaxVisibleItems(kCategoryRows);
    top->addWidget(itemsCombo_, 1);
    column->addLayout(top);
    goodsPanel_ = MakePanel(this, "PnlGoods");
    auto* goods = new QVBoxLayout(goodsPanel_);
    goods->setContentsMargins(0, 0, 0, 0);
    goodsEdit_ = Named(new QLineEdit(goodsPanel_), "EditGoods");
    goodsEdit_->setReadOnly(true);
    goodsEdit_->setPlaceholderText(QText(u"品名"));
    goodsEdit_->hide();
    goods->addWidget(goodsEdit_);
    itemGrid_ = MakeGrid(goodsPanel_, "Grid", 1, 1, 0, 0);
    itemGrid_->SetRowSelect(true);
    QPalette listColour = itemGrid_->palette();
    listColour.setColor(QPalette::Base, ColorFromTColor(CurrentColorScheme()[12]));
    itemGrid_->setPalette(listColour);
    goods->addWidget(itemGrid_, 1);
    column->addWidget(goodsPanel_, 1);
    auto* buttons = new QHBoxLayout;
    helpLabel_ = Named(new QLabel(QText(u"品名選択の使い方"), this), "LblHelp");
    QFont link = helpLabel_->font();
    link.setUnderline(true);
    helpLabel_->setFont(link);
    helpLabel_->setStyleSheet(QStringLiteral("color: blue"));
    helpLabel_->setCursor(Qt::PointingHandCursor);
    searchButton_ = MakeButton(this, "BtnSearch", u"検索", true);
    inputButton_ = MakeButton(this, "InputBtn", u"Ok", true);
    inputButton_->setDefault(true);
    cancelButton_ = MakeButton(this, "CancelBtn", u"Cancel", true);
    buttons->addWidget(helpLabel_);
    buttons->addStretch();
    buttons->addWidget(searchButton_);
    buttons->addWidget(inputButton_);
    buttons->addWidget(cancelButton_);
    column->addLayout(buttons);
    resize(300, 420);

    // Every item cell is painted by DrawItemCell, which draws the tree's indent, branch markers
    // and highlight.
    itemGrid_->SetDrawCellHook(
        [this](QPainter& p, const GridCell& cell) { DrawItemCell(p, cell); });
    // Grid keys, viewport resizes, combo focus and keys, and help label clicks all pass through
    // eventFilter.
    itemGrid_->installEventFilter(this);
    itemGrid_->viewport()->installEventFilter(this);
    itemsCombo_->installEventFilter(this);
    helpLabel_->installEventFilter(this);
    connect(itemsCombo_, &QComboBox::activated, this, &TSelGoodsForm::ItemsComboBoxChange);
    connect(itemGrid_, &Grid::currentCellChanged, this,
            [this](int, int row) { GridSelectRow(row); });
    connect(itemGrid_, &Grid::cellClicked, this, [this](int, int row) { GridMouseDown(row); });
    connect(itemGrid_, &Grid::cellDoubleClicked, this, [this](int, int) { InputBtnClick(); });
    connect(inputButton_, &QPushButton::clicked, this, &TSelGoodsForm::InputBtnClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TSelGoodsForm::CancelBtnClick);
    connect(searchButton_, &QPushButton::clicked, this, &TSelGoodsForm::BtnSearchClick);
    // This runs on Cancel, Esc and closing alike: the result is dropped and the target gets its
    // earlier text back.
    connect(this, &QDialog::rejected, this, [this] {
        result_ = nullptr;
        if (target_ != nullptr)
            target_->setText(previousText_);
    });
    FormShow(current);
}

void TSelGoodsForm::FormShow(TNode* current) {
    // The category list is built on first use when the book has none yet.
    if (book_.ItemNames().Categories().empty())
        book_.ItemNames().BuildCategoryArray();
    for (TNode* category : book_.ItemNames().Categories())
        itemsCombo_->addItem(QText(category->Text().View()),
                             QVariant::fromValue(static_cast<void*>(category)));
    if (balanceItem_ && book_.ItemNames().BalanceAdjustItem() != nullptr)
        itemsCombo_->addItem(QText(kBalanceEntry), QVariant::fromValue(static_cast<void*>(
                                                       book_.ItemNames().BalanceAdjustItem())));
    // Only a real target has text to restore. Without one, choices go to the hidden edit and
    // searching is not offered.
    if (target_ != nullptr) {
        previousText_ = target_->text();
    } else {
        target_ = goodsEdit_;
        searchButton_->hide();
    }
    // The current item is looked up by id in the tree, so an item not in the tree preselects
    // nothing and the first category is shown.
    TNode* item = current != nullptr ? book_.ItemTree().FindById(current->id) : nullptr;
    int categoryIndex = -1;
    if (item != nullptr) {
        for (int i = 0; i < itemsCombo_->count() && categoryIndex < 0; ++i) {
            auto* category = static_cast<TNode*>(itemsCombo_->itemData(i).value<void*>());
            if (category == item || category->Contains(item))
                categoryIndex = i;
        }
    }
    if (categoryIndex < 0) {
        if (itemsCombo_->count() > 0)
            ItemsComboBoxChange(0);
        return;
    }
    itemsCombo_->setCurrentIndex(categoryIndex);
    category_ = static_cast<TNode*>(itemsCombo_->itemData(categoryIndex).value<void*>());
    // A category passed as the current item shows that category with its first row current.
    if (item == category_) {
        ItemsComboBoxChange(categoryIndex);
        return;
    }
    // Ancestors are opened first so the item has a row for FillItems to select.
    item->OpenAncestors();
    FillItems(category_, item);
    itemGrid_->setFocus();
}

// ---------------------------------------------------------------- the lists

void TSelGoodsForm::ItemsComboBoxChange(int index) {
    auto* category = static_cast<TNode*>(itemsCombo_->itemData(index).value<void*>());
    if (category == nullptr)
        return;
    itemsCombo_->setCurrentIndex(index);
    category_ = category;
    // The category itself becomes the choice, so Ok before any row is picked takes the category.
    chosen_ = category;
    ShowChoice(category);
    FillItems(category, nullptr);
    highlight_ = kHighlightIdle;
    itemGrid_->viewport()->update();
}

void TSelGoodsForm::FillItems(TNode* category, TNode* select) {
    // filling_ stops GridSelectRow from treating the refill's own current-cell change as a choice.
    // When `select` has no row, row 0 is made current without changing chosen_.
    filling_ = true;
    FillItemGrid(*itemGrid_, category);
    itemGrid_->SetColWidth(0, itemGrid_->viewport()->width());
    const int row = RowOf(select);
    itemGrid_->SetCurrentCell(0, row >= 0 ? row : 0);
    filling_ = false;
    if (row >= 0) {
        chosen_ = select;
        ShowChoice(select);
    }
}

TNode* TSelGoodsForm::RowNode(int row) const {
    if (row < 0 || row >= itemGrid_->RowCount())
        return nullptr;
    // Each row's node is the object of its only cell.
    return itemGrid_->ObjectPointer<TNode>(0, row);
}

int TSelGoodsForm::RowOf(const TNode* node) const {
    if (node == nullptr)
        return -1;
    // A linear search over the rows; -1 when the node is not listed.
    for (int row = 0; row < itemGrid_->RowCount(); ++row)
        if (RowNode(row) == node)
            return row;
    return -1;
}

void TSelGoodsForm::ShowChoice(TNode* node) {
    if (target_ != nullptr && node != nullptr)
        target_->setText(QText(node->Text().View()));
}

void TSelGoodsForm::SelectNode(TNode* node) {
    FillItems(category_, node);
}

void TSelGoodsForm::GridSelectRow(int row) {
    if (filling_)
        return;
    if (TNode* node = RowNode(row)) {
        chosen_ = node;
        ShowChoice(node);
    }
}

void TSelGoodsForm::GridMouseDown(int row) {
    // A click puts the selection in its in-use colour. A click on a branch that is not an account
    // item closes it if open, or opens it through OpenOnly if closed. The list is then refilled
    // with the node still selected.
    highlight_ = kHighlightInUse;
    TNode* node = RowNode(row);
    if (node == nullptr)
        return;
    chosen_ = node;
    ShowChoice(node);
    if (node->HasChildren() && !IsAccountItem(node)) {
        if (node->IsOpen())
            node->flagsB &= ~NodeFlagB::kOpen;
        else
            book_.ItemTree().OpenOnly(node);
        SelectNode(node);
    }
    itemGrid_->viewport()->update();
}

bool TSelGoodsForm::GridKey(int key, Qt::KeyboardModifiers modifiers) {
    // Shift+Up moves to the category combo. Otherwise only Left and Right are handled, and true
    // swallows the key.
    if (key == Qt::Key_Up && (modifiers & Qt::ShiftModifier) != 0) {
        itemsCombo_->setFocus();
        return true;
    }
    TNode* node = RowNode(itemGrid_->Row());
    if (node == nullptr || (key != Qt::Key_Left && key != Qt::Key_Right))
        return false;
    highlight_ = kHighlightInUse;
    // Right opens a closed branch; on an open branch or a leaf it does nothing but is still
    // swallowed.
    if (key == Qt::Key_Right) {
        if (node->HasChildren() && !node->IsOpen()) {
            book_.ItemTree().OpenOnly(node);
            SelectNode(node);
        }
        return true;
    }
    if (node->HasChildren() && node->IsOpen()) {
        node->flagsB &= ~NodeFlagB::kOpen;
        SelectNode(node);
        return true;
    }
    // On a closed node Left goes up to the parent it stands in, and closes it.
    TNode* parent = node->Parent();
    // The category itself has no row, so Left on its top-level items goes nowhere.
    if (parent != nullptr && parent != category_ && RowOf(parent) >= 0) {
        parent->flagsB &= ~NodeFlagB::kOpen;
        SelectNode(parent);
    }
    return true;
}

void TSelGoodsForm::DrawItemCell(QPainter& painter, const GridCell& cell) const {
    // Depth is measured from the first row. For example, a node at depth 3 under a first row at
    // depth 1 gets the second background and a 28-pixel indent. Account items are drawn flat and
    // without markers.
    const TNode* node = RowNode(cell.row);
    const ColorScheme& scheme = CurrentColorScheme();
    const QColor windowText = palette().color(QPalette::WindowText);
    QColor back = ColorFromTColor(scheme[12]);
    QColor text = windowText;
    const TNode* first = RowNode(0);
    QRect rect = cell.rect;
    QString shown = cell.text;
    if (node != nullptr && !IsAccountItem(node)) {
        if (first != nullptr && node->depth > first->depth)
            back = ColorFromTColor(scheme[13]);
        const int indent = first != nullptr ? std::max(node->depth - first->depth, 0) : 0;
        rect.setLeft(rect.left() + indent * kIndentStep);
        if (node->HasChildren())
            shown = (node->IsOpen() ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + shown;
        else
            shown = QStringLiteral("   ") + shown;
    }
    // The selected row's background is the scheme colour indexed by highlight_. Its text colour
    // changes only while the list is in use.
    if (cell.selected) {
        back = ColorFromTColor(scheme[static_cast<std::size_t>(highlight_)]);
        text = highlight_ == kHighlightInUse ? ColorFromTColor(scheme[8]) : windowText;
    }
    // The whole cell is filled before the indented text is drawn, so the indent area shares the
    // background.
    painter.fillRect(cell.rect, back);
    painter.setBrush(back);
    painter.setPen(text);
    DrawFittedText(painter, shown.toStdU16String(), rect, kDtLeft | kDtVCenter | kDtSingleLine,
                   kKeepBackground);
}

// ---------------------------------------------------------------- the buttons

void TSelGoodsForm::Take(TNode* node) {
    if (node == nullptr)
        return;
    // The node taken may differ from the one chosen. If none is given, the form stays open.
    if (TNode* taken = book_.Ledger().EnsureTransferAccount(node)) {
        result_ = taken;
        accept();
    }
}

void TSelGoodsForm::InputBtnClick() {
    Take(chosen_);
}

void TSelGoodsForm::CancelBtnClick() {
    reject();
}

void TSelGoodsForm::BtnSearchClick() {
    // The search starts from the target's current text, which is the last choice shown there.
    const MString query(target_ != nullptr ? target_->text().toStdU16String() : std::u16string());
    Take(ShowSearchResultDialog(query, chosen_, false));
}

bool TSelGoodsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == helpLabel_ && event->type() == QEvent::MouseButtonRelease) {
        // A release on the help label opens its page and is consumed.
        OpenHelpPage(u"selgoods");
        return true;
    }
    if (watched == itemGrid_->viewport() && event->type() == QEvent::Resize)
        itemGrid_->SetColWidth(0, itemGrid_->viewport()->width());
    if (watched == itemGrid_ && event->type() == QEvent::MouseButtonPress)
        highlight_ = kHighlightInUse;
    if (watched == itemsCombo_ && event->type() == QEvent::FocusIn) {
        highlight_ = kHighlightIdle;
        itemGrid_->viewport()->update();
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Every key press on the grid goes to GridKey. Keys it returns false for are handled by the
    // grid as usual.
    if (watched == itemGrid_)
        return GridKey(key->key(), key->modifiers());
    if (watched == itemsCombo_ && key->key() == Qt::Key_Down &&
        (key->modifiers() & Qt::ShiftModifier) != 0) {
        itemGrid_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening

namespace {
// The form at (x, y), or with its bottom there; kept on the screen.
void PlaceForm(QDialog& form, int x, int y, bool above, const QWidget* target) {
    // adjustSize first, so the height used for placing is the final one.
    form.adjustSize();
    int top = above ? y - form.height() : y;
    if (const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y))) {
        const QRect area = screen->availableGeometry();
        // For example, y 900, a 300-pixel form and a screen bottom of 1000: 900 + 300 + 32 passes
        // 1000, so the form is lifted by its own height plus the target's, ending above the
        // target.
        if (top + form.height() + kScreenMargin > area.bottom())
            top -= form.height() + (target != nullptr ? target->height() : 0);
        x = std::min(x, area.right() - form.width());
    }
    // After clamping to the screen's right edge, neither coordinate goes below 0.
    form.move(std::max(x, 0), std::max(top, 0));
}
} // namespace

TNode* ShowSelGoodsDialog(const QString* caption, TNode* current, int x, int y, QLineEdit* target,
                          bool above) {
    dzCARGO* book = CurrentBook();
    // With no open book there is nothing to pick from, so no form is shown.
    if (book == nullptr)
        return nullptr;
    Tree& tree = book->ItemTree();
    // The form starts with every branch closed. The earlier open branches are restored whether the
    // user picks or cancels.
    const std::vector<TNode*> open = tree.CollectOpen();
    tree.CloseAll();
    QWidget* owner = QApplication::activeWindow();
    TNode* result = nullptr;
    {
        // The form is destroyed at the end of this block, before the target is written and the
        // tree restored.
        TSelGoodsForm form(*book, current, target, owner);
        if (owner != nullptr)
            form.setFont(owner->font());
        if (caption != nullptr)
            form.setWindowTitle(*caption);
        PlaceForm(form, x, y, above, target);
        if (form.exec() == QDialog::Accepted)
            result = form.Result();
    }
    if (result != nullptr) {
        if (target != nullptr)
            target->setText(QText(result->Text().View()));
        // Only a provisional current item, still in the tree and different from the result, has
        // its uses reassigned. It is deleted only if the reassignment succeeded and it is still
        // flagged provisional.
        const bool provisional = current != nullptr && current != result &&
                                 tree.Contains(current) != nullptr &&
                                 (current->extra & NodeExtra::kProvisional) != 0;
        if (provisional && book->ItemNames().ReassignItem(result, current, true) &&
            (current->extra & NodeExtra::kProvisional) != 0)
            book->ItemNames().DeletePrivateItem(current);
    }
    tree.RestoreOpen(open);
    return result;
}

} // namespace zl
