/*
 * Runs the item-name search dialog. Each edit of the query box reruns SearchItems over the book's
 * item tree and fills the grid with one row per match (number, name, place), storing the row's
 * node pointer in column 0. RunSearch, UpdateButtons and ShowPlace share current_, place_ and
 * results_: an exact name match selects its row and disables registering, while otherwise the
 * place label shows where a new name would go. Ok returns the selected row's node and unhides it
 * if hidden. Add registers the typed name under or after place_. Both end through accept, and
 * ShowSearchResultDialog reads Result afterwards.
 */
#include "ui/dialogs/ItemSearchDialog.h"

#include "lib/AppUtils.h"
#include "lib/ItemSearch.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zl {
namespace {
// Caps the query edit at 64 characters.
constexpr int kQueryLimit = 64;
// A node of this Kind cannot be a registration place; BtnCngPosClick refuses it with a message.
constexpr int kAccountItemClass = 2;
constexpr std::u16string_view kChoosePlace =
    u"品名を登録する場合は、右のボタンで登録場所を選択してください。";
// Text colour for rows whose node is hidden, unless the row is selected.
const QColor kHiddenText(128, 128, 128);
} // namespace

// The query goes into the edit first because RunSearch reads its text rather than the argument, so
// the grid already holds results before the first show.
TSearchResultForm::TSearchResultForm(dzCARGO& book, const MString& query, TNode* current,
                                     bool registering, QWidget* parent)
    : QDialog(parent), book_(book), registering_(registering), current_(current), query_(query) {
    setObjectName(QStringLiteral("TSearchResultForm"));
    setWindowTitle(QText(u"品名の検索と登録"));
    auto* layout = new QGridLayout(this);
    newGoodsEdit_ = Named(new QLineEdit(QText(query.View()), this), "NewGoods");
    newGoodsEdit_->setMaxLength(kQueryLimit);
    newGoodsEdit_->setPlaceholderText(QText(u"名称の一部を入力して検索"));
    newGoodsEdit_->setToolTip(QText(u"ここに名称の一部を入力して品名を検索・登録できます。\n"
                                    u"検索語句はスペースで区切って複数指定できます。"));
    newGoodsEdit_->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    selectGoodsButton_ = MakeButton(this, "BtnSelectGoods", u"一覧から選択", true);
    posLabel_ = Named(new QLabel(this), "PosLabel");
    posLabel_->setTextFormat(Qt::PlainText);
    posLabel_->setWordWrap(true);
    changePositionButton_ = MakeButton(this, "BtnCngPos", u"登録場所変更", true);
    resultLabel_ = Named(new QLabel(this), "LblResult");
    resultLabel_->setTextFormat(Qt::PlainText);
    resultGrid_ = MakeGrid(this, "Grid", 3, 2, 1, 0);
    resultGrid_->SetRowSelect(true);
    selectButton_ = MakeButton(this, "BtnSelect", u"Ok", true);
    selectButton_->setDefault(true);
    button2_ = MakeButton(this, "Button2", u"Cancel", true);
    addNewButton_ = MakeButton(this, "BtnAddNew", u"品名登録", true);
    // With autoDefault off, these buttons do not take over Enter while focused, so Ok stays the
    // only default button.
    for (QPushButton* b : {selectGoodsButton_, changePositionButton_, button2_, addNewButton_})
        b->setAutoDefault(false);
    layout->addWidget(newGoodsEdit_, 0, 0, 1, 3);
    layout->addWidget(selectGoodsButton_, 0, 3);
    layout->addWidget(posLabel_, 1, 0, 1, 3);
    layout->addWidget(changePositionButton_, 1, 3);
    layout->addWidget(resultLabel_, 2, 0, 1, 4);
    layout->addWidget(resultGrid_, 3, 0, 1, 4);
    layout->addWidget(addNewButton_, 4, 0);
    layout->addWidget(selectButton_, 4, 2);
    layout->addWidget(button2_, 4, 3);
    // The result grid takes spare height and the edit/label column takes spare width.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
    resize(560, 420);

    int col = 0;
    for (std::u16string_view header : {u"番号", u"品名", u"品名のある場所"})
        resultGrid_->SetText(col++, 0, header);
    // Rows are 1.4 times the font's pixel height, floored; a 16 px font gives 22 px rows and a 26
    // px header row.
    const int rowHeight = static_cast<int>(std::floor(FontPixelHeight(resultGrid_) * 1.4));
    resultGrid_->SetDefaultRowHeight(rowHeight);
    resultGrid_->SetRowHeight(0, rowHeight + 4);
    // Header cells are centred, the number column is right-aligned and the rest are left-aligned.
    // Selected body cells use the scheme's selected text colour, and hidden nodes are drawn grey.
    resultGrid_->SetDrawCellHook([this](QPainter& p, const GridCell& cell) {
        const TNode* node = cell.fixed ? nullptr : RowNode(cell.row);
        p.setBrush(resultGrid_->CellBackground(cell));
        QColor text = resultGrid_->Colors().text;
        if (cell.selected && !cell.fixed)
            text = resultGrid_->Colors().selectedText;
        else if (node != nullptr && node->IsHidden())
            text = kHiddenText;
        p.setPen(text);
        const unsigned align = cell.fixed ? kDtCenter : (cell.col == 0 ? kDtRight : kDtLeft);
        DrawFittedText(p, cell.text.toStdU16String(), cell.rect, align | kDtVCenter | kDtSingleLine,
                       0);
    });
    // The edit filter handles focus, Down and Enter; the header filter refits columns after the
    // user drags a column edge.
    newGoodsEdit_->installEventFilter(this);
    resultGrid_->horizontalHeader()->installEventFilter(this);
    // textEdited fires only on user typing, not on setText, so TakeRow and the picker filling the
    // edit do not rerun the search by themselves.
    connect(newGoodsEdit_, &QLineEdit::textEdited, this, [this] { RunSearch(true); });
    connect(resultGrid_, &Grid::cellClicked, this, [this](int, int row) { GridClick(row); });
    // Ok follows the current row: it is enabled only while RowNode maps that row to a node.
    connect(resultGrid_, &Grid::currentCellChanged, this,
            [this](int, int row) { selectButton_->setEnabled(RowNode(row) != nullptr); });
    connect(resultGrid_, &Grid::cellDoubleClicked, this,
            [this](int, int row) { GridDblClick(row); });
    connect(selectGoodsButton_, &QPushButton::clicked, this,
            &TSearchResultForm::BtnSelectGoodsClick);
    connect(changePositionButton_, &QPushButton::clicked, this, &TSearchResultForm::BtnCngPosClick);
    connect(selectButton_, &QPushButton::clicked, this, &TSearchResultForm::BtnSelectClick);
    connect(addNewButton_, &QPushButton::clicked, this, &TSearchResultForm::BtnAddNewClick);
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
    RunSearch(false);
    newGoodsEdit_->setFocus();
}

// Column 2's width depends on the viewport width, which is only final once the dialog is shown, so
// the columns are refitted here.
void TSearchResultForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitColumns();
}

// Untrimmed, so an edit holding only spaces counts as typed.
bool TSearchResultForm::Typed() const {
    return !newGoodsEdit_->text().isEmpty();
}

// Row 0 is the header; it and any out-of-range row give null.
TNode* TSearchResultForm::RowNode(int row) const {
    if (row < 1 || row >= resultGrid_->RowCount())
        return nullptr;
    return resultGrid_->ObjectPointer<TNode>(0, row);
}

// ---------------------------------------------------------------- the search

int TSearchResultForm::RunSearch(bool typed) {
    // The query always comes from the edit's current text.
    query_.Assign(newGoodsEdit_->text().toStdU16String());
    QString caption = QText(u" 検索結果");
    if (!query_.IsEmpty())
        caption += QStringLiteral("(") + QText(query_.View()) + QStringLiteral(")");
    resultLabel_->setText(caption + QText(u" から選択"));
    Tree& tree = book_.ItemTree();
    ItemSearchResult found = SearchItems(tree, query_.View());
    results_ = std::move(found.items);
    FillResults();
    TNode* exact = nullptr;
    // An exact match needs a tree node whose text equals the query and that is also among the
    // results. Its grid row is its index plus one for the header, so index 2 becomes row 3.
    if (!query_.IsEmpty())
        if (TNode* named = tree.FindByText(query_.View()))
            if (std::find(results_.begin(), results_.end(), named) != results_.end())
                exact = named;
    if (exact != nullptr) {
        const auto at = std::find(results_.begin(), results_.end(), exact) - results_.begin();
        resultGrid_->SetCurrentCell(1, static_cast<int>(at) + 1);
    } else {
        // Without an exact match, the first row is selected and current_ is offered as the
        // registration place.
        resultGrid_->SetCurrentCell(1, 1);
        ShowPlace(current_);
    }
    UpdateButtons(exact);
    // The return value is the number of marks the search words made.
    if (found.marks == 0 && typed)
        newGoodsEdit_->setFocus();
    return found.marks;
}

void TSearchResultForm::FillResults() {
    // filled_ stays false while the grid is rebuilt, so GridClick ignores clicks until it is done.
    filled_ = false;
    // With no results, the grid keeps the header plus one placeholder row with a cleared object.
    if (results_.empty()) {
        resultGrid_->SetRowCount(2);
        resultGrid_->SetText(0, 1, QStringLiteral(" "));
        resultGrid_->SetText(1, 1, QText(u"検索結果無"));
        resultGrid_->SetText(2, 1, QStringLiteral(" "));
        resultGrid_->SetObject(0, 1, 0);
    } else {
        // There is one row per result plus the header, so 3 results give 4 rows numbered 1 to 3.
        resultGrid_->SetRowCount(static_cast<int>(results_.size()) + 1);
        int row = 1;
        for (TNode* node : results_) {
            resultGrid_->SetText(0, row, QString::number(row) + QStringLiteral("  "));
            resultGrid_->SetText(1, row, QText(node->Text().View()));
            resultGrid_->SetText(2, row, QText(ItemPlace(*node).View()));
            resultGrid_->SetObjectPointer(0, row, node);
            ++row;
        }
    }
    FitColumns();
    filled_ = true;
}

void TSearchResultForm::FitColumns() {
    // Column 0 fits four digits and column 1 is 18 digits wide. Column 2 takes the remaining
    // viewport width but is never narrower than 8 digits, so the grid scrolls horizontally when
    // space is short.
    resultGrid_->SetColWidth(0, TextWidthOn(resultGrid_, u" 8888"));
    resultGrid_->SetColWidth(1, DigitsWidth(resultGrid_, 18));
    const int rest =
        resultGrid_->viewport()->width() - resultGrid_->ColWidth(0) - resultGrid_->ColWidth(1);
    resultGrid_->SetColWidth(2, std::max(rest, DigitsWidth(resultGrid_, 8)));
}

// ---------------------------------------------------------------- buttons and place

void TSearchResultForm::UpdateButtons(TNode* exact) {
    // An exact match leaves nothing to register: Ok is on, Add and place change are off, and
    // current_ moves to the match.
    if (exact != nullptr) {
        selectButton_->setEnabled(true);
        addNewButton_->setEnabled(false);
        changePositionButton_->setEnabled(false);
        posLabel_->setText(QText(ItemPlace(*exact).View()));
        current_ = exact;
        return;
    }
    // Ok takes the selected row, so it is there to press while a row holds an item.
    selectButton_->setEnabled(RowNode(resultGrid_->Row()) != nullptr);
    // With an empty edit there is no name to register, so Add and place change are both off.
    if (!Typed()) {
        addNewButton_->setEnabled(false);
        changePositionButton_->setEnabled(false);
        return;
    }
    changePositionButton_->setEnabled(true);
    // Add needs a place; without one, the label asks the user to choose it.
    addNewButton_->setEnabled(place_ != nullptr);
    if (place_ == nullptr)
        posLabel_->setText(QText(kChoosePlace));
}

// ShowPlace clears the label when nothing is typed. It silently ignores null, nodes outside the
// tree and nodes shallower than depth 3. A depth-3 node is registered into, while a deeper node is
// registered after. The same depth-4 split chooses AddNewChild or InsertNewAfter in
// BtnAddNewClick.
void TSearchResultForm::ShowPlace(TNode* node) {
    if (!Typed()) {
        posLabel_->clear();
        posLabel_->setToolTip(QString());
        return;
    }
    if (node == nullptr || book_.ItemTree().Contains(node) == nullptr || node->depth < 3)
        return;
    QString text = QText(ItemPlace(*node).View());
    if (node->depth < 4)
        text += QText(u" に登録します。");
    else
        text += QStringLiteral("/") + QText(node->Text().View()) + QText(u" の次に登録します。");
    posLabel_->setText(text);
    posLabel_->setToolTip(text);
    // Both the registration place and current_ follow the accepted node.
    place_ = node;
    current_ = node;
}

// ---------------------------------------------------------------- handlers

void TSearchResultForm::TakeRow(int row) {
    TNode* node = RowNode(row);
    if (node == nullptr)
        return;
    // The name goes into the edit without a re-search, and the row's node is then treated as an
    // exact match.
    newGoodsEdit_->setText(QText(node->Text().View()));
    UpdateButtons(node);
}

// Clicks that arrive while FillResults is rebuilding the grid are dropped.
void TSearchResultForm::GridClick(int row) {
    if (filled_)
        TakeRow(row);
}

void TSearchResultForm::GridDblClick(int row) {
    // A double-click confirms immediately, but only on a row that holds a node.
    TakeRow(row);
    if (RowNode(row) != nullptr)
        BtnSelectClick();
}

void TSearchResultForm::BtnSelectGoodsClick() {
    // The picker opens just below the edit's bottom-left corner and writes its choice into the
    // edit. Rerunning the search then makes the chosen name an exact match.
    const QPoint at = newGoodsEdit_->mapToGlobal(QPoint(0, newGoodsEdit_->height()));
    if (TNode* node = ShowSelGoodsDialog(nullptr, current_, at.x(), at.y(), newGoodsEdit_, false)) {
        current_ = node;
        newGoodsEdit_->setText(QText(node->Text().View()));
        RunSearch(false);
    }
    newGoodsEdit_->setFocus();
}

void TSearchResultForm::BtnCngPosClick() {
    const QString caption = QText(u"登録場所の選択");
    const QPoint at = posLabel_->mapToGlobal(QPoint(0, posLabel_->height()));
    // The picker starts from the current place, or from current_ if no place is set yet, and
    // writes into no edit.
    TNode* node = ShowSelGoodsDialog(&caption, place_ != nullptr ? place_ : current_, at.x(),
                                     at.y(), nullptr, false);
    if (node != nullptr) {
        if (node->Kind() == kAccountItemClass) {
            ShowMessageBox(u"指定した箇所には登録できません。", nullptr, kMessageInfo);
        } else {
            // ShowPlace may still ignore the node, for example when it is too shallow or the edit
            // is empty; the buttons are refreshed either way.
            ShowPlace(node);
            UpdateButtons(nullptr);
        }
    }
    newGoodsEdit_->setFocus();
}

void TSearchResultForm::BtnSelectClick() {
    TNode* result = nullptr;
    // When current_ is the balance-adjust item, it is returned only in registering mode; otherwise
    // the dialog accepts with a null result. In all other cases the selected row's node is
    // returned.
    if (current_ != nullptr && current_ == book_.ItemNames().BalanceAdjustItem())
        result = registering_ ? current_ : nullptr;
    else
        result = RowNode(resultGrid_->Row());
    // Choosing a hidden item unhides it and saves the item states under a change scope held for
    // the rest of this block, then flags the pending change.
    if (result != nullptr && result->IsHidden()) {
        ShowMessageBox(u"「非表示設定」を解除します。", nullptr, kMessageInfo);
        const dzCARGO::ChangeScope scope(book_);
        result->Unhide();
        book_.ItemNames().SaveItemStates();
        book_.PendingChange().itemsChanged = true;
    }
    result_ = result;
    accept();
}

void TSearchResultForm::BtnAddNewClick() {
    // The name is trimmed, unlike Typed. Adding returns silently when the name is empty or no
    // place in the tree is set.
    const std::u16string name = newGoodsEdit_->text().trimmed().toStdU16String();
    Tree& tree = book_.ItemTree();
    if (name.empty() || place_ == nullptr || tree.Contains(place_) == nullptr)
        return;
    // A name that already exists is not added again; re-searching makes it the exact match
    // instead.
    if (tree.FindByText(name) != nullptr) {
        RunSearch(false);
        return;
    }
    const dzCARGO::ChangeScope scope(book_);
    TNode* added =
        place_->depth < 4 ? tree.AddNewChild(place_, name) : tree.InsertNewAfter(place_, name);
    // A node whose record cannot be stored is deleted again, so the tree never keeps an unstored
    // item. The dialog then stays open.
    if (added == nullptr || book_.ItemNames().StoreItemRecord(added) == nullptr) {
        if (added != nullptr)
            tree.DeleteNode(added);
        ShowMessageBox(u"品名を登録できませんでした。", nullptr, kMessageInfo);
        return;
    }
    book_.PendingChange().itemsChanged = true;
    result_ = added;
    accept();
}

bool TSearchResultForm::eventFilter(QObject* watched, QEvent* event) {
    // The header's mouse release is only observed and still passes on to the header.
    if (watched == static_cast<QObject*>(resultGrid_->horizontalHeader()) &&
        event->type() == QEvent::MouseButtonRelease) {
        FitColumns();
        return false;
    }
    if (watched != newGoodsEdit_)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // On focus, the cursor moves to the end without selecting, so typing appends to the query.
        newGoodsEdit_->end(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Down moves focus into the grid and is consumed.
    if (key == Qt::Key_Down) {
        resultGrid_->setFocus();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Enter takes the current row, and moves focus into the grid only when there is more than one
    // result to choose from. Enter is always consumed, so it never reaches the edit or triggers
    // the default Ok from here.
    if (!results_.empty()) {
        TakeRow(resultGrid_->Row());
        newGoodsEdit_->end(false);
        if (results_.size() > 1)
            resultGrid_->setFocus();
    }
    return true;
}

// Returns null when there is no current book or when the dialog is not accepted. The owner's font
// is copied so the dialog matches the active window.
TNode* ShowSearchResultDialog(const MString& query, TNode* current, bool registering) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return nullptr;
    QWidget* owner = QApplication::activeWindow();
    TSearchResultForm form(*book, query, current, registering, owner);
    if (owner != nullptr)
        form.setFont(owner->font());
    return form.exec() == QDialog::Accepted ? form.Result() : nullptr;
}

} // namespace zl
