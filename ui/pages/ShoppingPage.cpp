/*
 * Builds the shopping page as two panels side by side. On the left, four conditions pick which
 * items are offered. On the right is the book's shopping list and a form that sends it by mail.
 * The offered items come either from ExtractShoppingItems, read through a text source over
 * candidates_, or, in browse mode, from the item tree written into the grid's cells, with each
 * row's node kept as column 0's object pointer. Ticks live on the item nodes as flags, so they
 * survive refills. The list buttons edit the book under changingBook_ and then reread the list
 * with BuildMailList, while BookChanged rebuilds everything for edits made elsewhere. Sending
 * gathers the ticked list rows into a mail and opens it as a URL, with a clipboard fallback.
 */
#include "ui/pages/ShoppingPage.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/Styling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zl {
namespace {

// Drawn in the name column of row 2 by both text sources when there is nothing to show.
constexpr std::u16string_view kNothingFound = u"検索抽出なし";
// Header plus three blank rows, so an empty grid still has the row 2 that carries the
// nothing-found note.
constexpr int kEmptyRowCount = 4;
constexpr int kMailBoxLimit = kShoppingTextLimit;
// Indices into the main image list: tick and untick for column 0 of both grids, closed and open
// for browse rows that have shown children.
constexpr int kTickImage = 8;
constexpr int kUntickImage = 7;
constexpr int kClosedImage = 1;
constexpr int kOpenImage = 2;
// The ancestor level whose text fills a candidate's category column.
constexpr int kCategoryDepth = 3;
// A browse row is indented by (depth − 4) glyphs plus 2 pixels, and by at least 2 pixels. For
// example, depth 6 with 16-pixel glyphs gives 34.
constexpr int kBrowseIndentDepth = 4;
constexpr int kMaxDropDownItems = 40;
// The columns of both grids.
constexpr int kTickCol = 0;
// Column 0 of both grids carries the drawn tick rather than text.
constexpr int kCategoryCol = 1;
constexpr int kNameCol = 2;
constexpr int kDateCol = 3;  // the extraction grid's last purchase
constexpr int kPriceCol = 3; // the list's bottom price
constexpr int kMemoCol = 4;

// Indexed by the radio button's id, which ShoppingRadioGroupClick casts to ShoppingExtraction,
// with browse at index 3. RefreshShoppingPage clamps the stored setting to 0..3 so the index stays
// inside these four.
constexpr std::u16string_view kConditions[] = {
    u"過去の購入履歴から自動的に検索",
    u"今月まだ購入していない品名を検索",
    u"過去に購入したことのある品名",
    u"品名リストから自分で選択する",
};
// Parallel to kConditions: the extraction box is retitled from the same id.
constexpr std::u16string_view kCaptions[] = {
    u" 過去の購入履歴から自動的に抽出した品名 ",
    u" 先月購入し今月まだ購入していない品名 ",
    u" 過去に購入したことのある品名 ",
    u" クリックして選択してください ",
};
// Shown after the mail's text has been put on the clipboard because opening the mail URL did not
// succeed.
constexpr std::u16string_view kMailerMissing =
    u"メールソフトが応答しませんでした。\n\n"
    u"宛先、タイトルと買物リストをクリップボードにコピーしました。"
    u"メールに貼り付けて送信してください。\n\n"
    u"メールを送信するプログラム（既定のメールソフト）が設定されているか確認してください。";
// Shown when ShoppingMailUrl reports that items were left out of the URL.
constexpr std::u16string_view kTooManyItems =
    u"一度に送信可能な品名数は80品までです。\nこの数を超える場合は、最初の80品名だけ送信します。"
    u"\n\nメール編集画面で確認してください。";

// The book's functions take UTF-16 strings, and this converts the widgets' texts for them.
std::u16string U16(const QString& text) {
    return text.toStdU16String();
}

// An empty hint sets no hint at all.
QPushButton* CommandButton(QWidget* parent, const char* name, std::u16string_view text,
                           std::u16string_view hint = {}) {
    QPushButton* button = MakeButton(parent, name, text, true);
    if (!hint.empty())
        SetHint(button, hint);
    return button;
}

// Editable with NoInsert, so Enter never adds the typed text to the drop-down. A text joins the
// list only in RegistMailText, once the book has stored it.
QComboBox* MailBox(QWidget* parent, const char* name) {
    auto* box = Named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // a title or address record keeps 25 units: a longer text could not be stored whole
    box->lineEdit()->setMaxLength(kMailBoxLimit);
    return box;
}

// A text of only spaces or punctuation does not count as an edit worth registering.
bool HasLetterOrDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The register button wakes when the user writes a letter or digit into the
// box: typed, composed through the input method or pasted. The box's line
// edit is fed by the combo box itself, past any event filter of the line
// edit, so the edit is heard from the line edit's own signal.
void EnableOnUserEdit(QComboBox* box, QPushButton* button) {
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, button,
                     [button](const QString& text) {
                         // This only ever enables. RegistMailText and RefreshShoppingPage are what
                         // turn the button off again.
                         if (HasLetterOrDigit(text))
                             button->setEnabled(true);
                     });
}

} // namespace

// The stretch factors 9 and 11 share spare width between the choice and list panels at about 45 to
// 55.
ShoppingPage::ShoppingPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetShoping"));
    auto* row = new QHBoxLayout(this);
    auto* choicePanel = Named(new QWidget(this), "SelectBuyPanel");
    auto* listPanel = Named(new QWidget(this), "ShoppingListPanel");
    BuildChoicePanel(choicePanel);
    BuildListPanel(listPanel);
    row->addWidget(choicePanel, 9);
    row->addWidget(listPanel, 11);
}

ShoppingPage::~ShoppingPage() {
    // Unregistering keeps the book from notifying a page that no longer exists.
    if (Book() != nullptr)
        Book()->RemoveListener(this);
}

void ShoppingPage::BuildChoicePanel(QWidget* panel) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    conditionGroup_ =
        Named(new QGroupBox(QText(u" 品名検索抽出条件 "), panel), "ShoppingRadioGroup");
    // Button ids 0 to 3 equal the indices of kConditions and kCaptions.
    conditions_ = new QButtonGroup(this);
    auto* choices = new QVBoxLayout(conditionGroup_);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QText(kConditions[i]), conditionGroup_);
        conditions_->addButton(radio, i);
        choices->addWidget(radio);
    }
    // idClicked fires only for user clicks. RefreshShoppingPage therefore calls the handler itself
    // after setChecked.
    connect(conditions_, &QButtonGroup::idClicked, this, [this] { ShoppingRadioGroupClick(); });
    column->addWidget(conditionGroup_);

    choiceBox_ = Named(new QGroupBox(QText(kCaptions[0]), panel), "SelectShopingBox");
    auto* box = new QVBoxLayout(choiceBox_);
    categoryPanel_ = MakePanel(choiceBox_, "PnlBuyItem");
    auto* categoryRow = new QHBoxLayout(categoryPanel_);
    categoryRow->setContentsMargins(2, 2, 2, 2);
    auto* categoryLabel = new QLabel(QText(u"費目"), categoryPanel_);
    labels_.push_back(categoryLabel);
    categoryCombo_ = Named(new QComboBox(categoryPanel_), "BuyItemsComboBox");
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(categoryCombo_, 1);
    // Hidden until browse mode shows it.
    categoryPanel_->hide();
    // activated fires only for user choices. StartShoppingItemBrowse calls the handler directly
    // after setting the index.
    connect(categoryCombo_, &QComboBox::activated, this, [this] { BuyItemsComboBoxChange(); });
    box->addWidget(categoryPanel_);

    // Starts with the four candidate columns, and browse mode cuts it to two.
    choiceGrid_ = MakeGrid(choiceBox_, "SelectShopingGrid", 4, kEmptyRowCount, 1, 0);
    choiceGrid_->SetRowSelect(true);
    choiceGrid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { DrawChoiceCell(painter, cell); });
    UseCandidateTexts(true);
    connect(choiceGrid_, &Grid::cellClicked, this,
            [this](int col, int r) { SelectShopingGridClick(col, r); });
    // The filter catches Enter on this grid to toggle the current row's tick.
    choiceGrid_->installEventFilter(this);
    box->addWidget(choiceGrid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* enterNote = Named(new QLabel(QText(u"EnterキーでOn/Off可"), choiceBox_), "LblEnterNote");
    labels_.push_back(enterNote);
    selectAllButton_ = CommandButton(choiceBox_, "BuySelectAllBtn", u"全選択");
    clearAllButton_ = CommandButton(choiceBox_, "BuyAllClearBtn", u"全解除");
    addToListButton_ = CommandButton(
        choiceBox_, "AddListSpBtn", u"追加",
        u"リスト追加|"
        u"左側の抽出品名のうち、チェックされた品名を「メールで送信するリスト」に追加します。");
    newListButton_ = CommandButton(
        choiceBox_, "SpBtnNewList", u"上書",
        u"リスト上書|左側の抽出品名のうち、チェックされた品名を「メールで送信するリスト」に上書きし"
        u"ます。上書き前の「メールで送信するリスト」は消去されます。");
    // The note has a line of its own above the buttons, so that it is never
    // squeezed beside them, whatever the font and the window's width.
    box->addWidget(enterNote);
    buttons->addStretch(1);
    buttons->addWidget(selectAllButton_);
    buttons->addWidget(clearAllButton_);
    buttons->addSpacing(12);
    buttons->addWidget(addToListButton_);
    buttons->addWidget(newListButton_);
    box->addLayout(buttons);
    connect(selectAllButton_, &QPushButton::clicked, this, [this] { BuySelectAllBtnClick(); });
    connect(clearAllButton_, &QPushButton::clicked, this, [this] { BuyAllClearBtnClick(); });
    connect(addToListButton_, &QPushButton::clicked, this, [this] { AddListSpBtnClick(); });
    connect(newListButton_, &QPushButton::clicked, this, [this] { SpBtnNewListClick(); });
    column->addWidget(choiceBox_, 1);
}

void ShoppingPage::BuildListPanel(QWidget* panel) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* listGroup = Named(new QGroupBox(QText(u" メールで送信するリスト "), panel), "GroupBox7");
    auto* list = new QVBoxLayout(listGroup);
    listGrid_ = MakeGrid(listGroup, "ShopingListGrid", 5, kEmptyRowCount, 1, 0);
    listGrid_->SetRowSelect(true);
    listGrid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { DrawListCell(painter, cell); });
    // Row r shows listRows_[r − 1] through ListRow. Row 0 holds the headers, and an empty list
    // shows only the nothing-found note.
    listGrid_->Model().SetTextSource([this](int col, int r) -> QString {
        if (r == 0) {
            static constexpr std::u16string_view kHeads[] = {u"", u"費目", u"品名", u"底値",
                                                             u"買物メモ"};
            return col < 5 ? QText(kHeads[col]) : QString();
        }
        if (listRows_.empty())
            return col == kNameCol && r == 2 ? QText(kNothingFound) : QString();
        const ShoppingListRow* line = ListRow(r);
        if (line == nullptr)
            return {};
        switch (col) {
        case kCategoryCol:
            return QText(line->category);
        case kNameCol:
            return QText(line->item->Text().View());
        case kPriceCol:
            return QText(BottomPriceText(line->bottomPrice));
        case kMemoCol:
            // The memo text is read from its book record each time the cell is asked for, so it
            // follows edits without refilling the grid.
            return line->memo != nullptr
                       ? QText(BookShops::GetNamedRecordText(line->memo, RecordKind::ShoppingLine))
                       : QString();
        default:
            return {};
        }
    });
    connect(listGrid_, &Grid::cellClicked, this,
            [this](int col, int r) { ShopingListGridClick(col, r); });
    list->addWidget(listGrid_, 1);
    auto* listButtons = new QHBoxLayout;
    auto* note = new QLabel(QText(u"※底値は過去3年の購入データから算出しています　"), listGroup);
    note->setWordWrap(true);
    labels_.push_back(note);
    clearListButton_ = CommandButton(
        listGroup, "SpeedButton11", u"リスト消去",
        u"リストを消去|「メールで送信するリスト」を全て消去します。消去する前に問い合わせ確認を行い"
        u"ませんので注意してください。");
    updateListButton_ = CommandButton(
        listGroup, "SpeedButton14", u"リスト更新",
        u"リストを更新|「メールで送信するリスト」のうち、チェックされていない品名を消去してリストを"
        u"更新します。消去する前に問い合わせ確認を行いませんので注意してください。");
    listButtons->addWidget(note, 1);
    listButtons->addWidget(clearListButton_);
    listButtons->addWidget(updateListButton_);
    list->addLayout(listButtons);
    connect(clearListButton_, &QPushButton::clicked, this, [this] { SpeedButton11Click(); });
    connect(updateListButton_, &QPushButton::clicked, this, [this] { SpeedButton14Click(); });
    column->addWidget(listGroup, 1);

    auto* sendGroup =
        Named(new QGroupBox(QText(u" 選択したリストをメールで送信 "), panel), "GroupBox8");
    auto* send = new QGridLayout(sendGroup);
    auto* titleLabel = new QLabel(QText(u"タイトル"), sendGroup);
    auto* addressLabel = new QLabel(QText(u"宛先メールアドレス"), sendGroup);
    labels_.push_back(titleLabel);
    labels_.push_back(addressLabel);
    titleBox_ = MailBox(sendGroup, "MailTitleBox");
    addressBox_ = MailBox(sendGroup, "MailAddressBox");
    registerTitleButton_ = MakeButton(sendGroup, "RegistTitleBtn", u"登録");
    registerAddressButton_ = MakeButton(sendGroup, "RegistMailBtn", u"登録");
    withPricesCheck_ =
        Named(new QCheckBox(QText(u"底値を付けて送信"), sendGroup), "ShopBPriceCheck");
    withPricesCheck_->setChecked(true);
    addressInMailerCheck_ =
        Named(new QCheckBox(QText(u"宛先はメールソフトで指定"), sendGroup), "ShopAdress");
    sendButton_ = CommandButton(sendGroup, "BitBtn1", u"メール送信");
    send->addWidget(titleLabel, 0, 0);
    send->addWidget(titleBox_, 0, 1);
    send->addWidget(registerTitleButton_, 0, 2);
    send->addWidget(addressLabel, 1, 0);
    send->addWidget(addressBox_, 1, 1);
    send->addWidget(registerAddressButton_, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(withPricesCheck_);
    options->addWidget(addressInMailerCheck_);
    options->addStretch(1);
    options->addWidget(sendButton_);
    send->addLayout(options, 2, 0, 1, 3);
    send->setColumnStretch(1, 1);
    // Both register buttons wake only on a user edit. They are disabled again after every refresh.
    EnableOnUserEdit(titleBox_, registerTitleButton_);
    EnableOnUserEdit(addressBox_, registerAddressButton_);
    connect(registerTitleButton_, &QPushButton::clicked, this,
            [this] { RegistMailText(titleBox_, registerTitleButton_, RecordKind::MailTitle); });
    connect(registerAddressButton_, &QPushButton::clicked, this, [this] {
        RegistMailText(addressBox_, registerAddressButton_, RecordKind::MailAddress);
    });
    connect(sendButton_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    column->addWidget(sendGroup);
}

// The extraction grid shows the candidates through a text source; the
// browse writes its rows into the cells.
void ShoppingPage::UseCandidateTexts(bool on) {
    // With the source dropped, the grid shows the cells that FillItemGridColumn writes in browse
    // mode.
    if (!on) {
        choiceGrid_->Model().SetTextSource({});
        return;
    }
    choiceGrid_->Model().SetTextSource([this](int col, int r) -> QString {
        if (r == 0) {
            static constexpr std::u16string_view kHeads[] = {u"", u"費目", u"品名", u"前回購入日"};
            return col < 4 ? QText(kHeads[col]) : QString();
        }
        if (candidates_.empty())
            return col == kNameCol && r == 2 ? QText(kNothingFound) : QString();
        // Row 1 shows candidates_[0], so row r maps to index r − 1, and rows past the end are
        // blank.
        const std::size_t at = static_cast<std::size_t>(r - 1);
        if (at >= candidates_.size())
            return {};
        const ShoppingCandidate& c = candidates_[at];
        switch (col) {
        case kCategoryCol:
            return QText(c.item->AncestorText(kCategoryDepth).View());
        case kNameCol:
            return QText(c.item->Text().View());
        case kDateCol:
            return QText(FormatDate(c.date, u"/S"));
        default:
            return {};
        }
    });
}

// ---- the book

void ShoppingPage::SetBook(dzCARGO* book) {
    // Switching to the same book keeps everything as it is.
    if (Book() == book)
        return;
    // An open memo editor is cancelled before the rows it edits are thrown away.
    if (listGrid_->EditorShown())
        listGrid_->CancelEditor();
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    Page::SetBook(book);
    // Everything that points into the old book is dropped: the candidates, the list rows, the
    // browsed category, the combo's stored node pointers and the grid cells' node pointers.
    candidates_.clear();
    listRows_.clear();
    browsedCategory_ = nullptr;
    categoryCombo_->clear();
    choiceGrid_->Model().ClearCells();
    choiceGrid_->SetRowCount(kEmptyRowCount);
    listGrid_->SetRowCount(kEmptyRowCount);
    if (book != nullptr)
        book->AddListener(this);
    choiceGrid_->viewport()->update();
    listGrid_->viewport()->update();
}

void ShoppingPage::BookChanged(const BookChange& change) {
    // changingBook_ is set by the page's own edits, which reread the list themselves. A hidden
    // page skips the rebuild.
    if (changingBook_ || !isVisible())
        return;
    // another part of the program changed items or records: what the grids
    // point at may be gone, so both are made again
    if (change.everything || change.itemsChanged || !change.removed.empty())
        RefreshShoppingPage();
}

void ShoppingPage::Leave() {
    // Commits a memo still being typed when the page is left.
    listGrid_->FinishEditor();
}

// ---- refresh

void ShoppingPage::RefreshShoppingPage() {
    if (Book() == nullptr)
        return;
    // Mail boxes are refilled and the list reread on every refresh, since records may have changed
    // anywhere in the book.
    FillMailBox(titleBox_, RecordKind::MailTitle, u"（ここにメールタイトルを入力）");
    FillMailBox(addressBox_, RecordKind::MailAddress, u"（ここにメールアドレスを入力）");
    registerTitleButton_->setEnabled(false);
    registerAddressButton_->setEnabled(false);
    BuildMailList();
    // A stored value outside 0..3 is clamped, so button(condition) always finds a button. For
    // example, 7 selects browse and −2 selects the first condition.
    const int condition = std::clamp<int>(Book()->GetViewSettings().shoppingExtraction, 0, 3);
    conditions_->button(condition)->setChecked(true);
    // Called directly because a programmatic setChecked emits no idClicked.
    ShoppingRadioGroupClick();
}

void ShoppingPage::FillMailBox(QComboBox* box, std::int32_t kind, std::u16string_view emptyText) {
    box->clear();
    // What to type goes in as a hint, never as text that a mail would carry.
    box->lineEdit()->setPlaceholderText(QText(emptyText));
    for (const std::u16string& text : MailTexts(*Book(), kind))
        box->addItem(QText(text));
    // The first stored text becomes current. With none, the edit is left empty so the placeholder
    // shows.
    if (box->count() > 0)
        box->setCurrentIndex(0);
    else
        box->clearEditText();
}

// ---- the extraction

bool ShoppingPage::Browsing() const {
    return conditions_->checkedId() == static_cast<int>(ShoppingExtraction::Browse);
}

void ShoppingPage::ShoppingRadioGroupClick() {
    if (Book() == nullptr)
        return;
    // checkedId is −1 when no button is checked, and that case falls back to the first condition.
    const int condition = std::max(0, conditions_->checkedId());
    // Ticks from the previous extraction are cleared, so each switch of condition starts with
    // nothing ticked.
    Book()->ItemTree().ClearFound();
    categoryPanel_->hide();
    // Reset to four columns and a working select-all. The browse branch below undoes both.
    choiceGrid_->SetColCount(4);
    selectAllButton_->setEnabled(true);
    choiceBox_->setTitle(QText(kCaptions[condition]));
    const auto extraction = static_cast<ShoppingExtraction>(condition);
    // Only the candidate modes read texts through the source, while browse writes its cells.
    UseCandidateTexts(extraction != ShoppingExtraction::Browse);
    if (extraction == ShoppingExtraction::Browse) {
        selectAllButton_->setEnabled(false);
        StartShoppingItemBrowse();
        return;
    }
    candidates_ = ExtractShoppingItems(*Book(), extraction, Today());
    ShowCandidates();
}

void ShoppingPage::ShowCandidates() {
    choiceGrid_->Model().ClearCells();
    // Rows are the candidates plus the header. Five candidates give 6 rows, and none gives
    // kEmptyRowCount.
    choiceGrid_->SetRowCount(candidates_.empty() ? kEmptyRowCount
                                                 : static_cast<int>(candidates_.size()) + 1);
    choiceGrid_->SetTopRow(1);
    choiceGrid_->SetCurrentCell(kNameCol, 1);
    LayOutChoiceGrid();
    choiceGrid_->viewport()->update();
}

void ShoppingPage::StartShoppingItemBrowse() {
    candidates_.clear();
    // Browse shows only the tick and the item column.
    choiceGrid_->SetColCount(2);
    categoryPanel_->show();
    categoryCombo_->clear();
    // The category array is rebuilt before Categories() is read, so it matches the current tree.
    Book()->ItemNames().BuildCategoryArray();
    // Only kind-0 categories enter the combo, each carrying its node pointer as item data. That
    // pointer is why SetBook clears the combo.
    for (TNode* category : Book()->ItemNames().Categories())
        if (category->Kind() == 0)
            categoryCombo_->addItem(QText(category->Text().View()),
                                    QVariant::fromValue(static_cast<void*>(category)));
    // Capped at 40 visible rows. The count is taken over every category, including those left out
    // of the combo.
    categoryCombo_->setMaxVisibleItems(
        std::min(static_cast<int>(Book()->ItemNames().Categories().size()), kMaxDropDownItems));
    if (categoryCombo_->count() > 0)
        categoryCombo_->setCurrentIndex(0);
    // Called directly since setting the index emits no activated.
    BuyItemsComboBoxChange();
}

void ShoppingPage::BuyItemsComboBoxChange() {
    choiceGrid_->Model().ClearCells();
    // An empty combo (index −1) leaves no browsed category and an empty item column.
    browsedCategory_ = categoryCombo_->currentIndex() >= 0
                           ? static_cast<TNode*>(categoryCombo_->currentData().value<void*>())
                           : nullptr;
    if (browsedCategory_ != nullptr)
        FillItemGridColumn(*choiceGrid_, 1, browsedCategory_);
    // The header is written after ClearCells has emptied row 0 along with the rest.
    choiceGrid_->SetText(1, 0, QText(u"品名"));
    LayOutChoiceGrid();
    choiceGrid_->viewport()->update();
}

TNode* ShoppingPage::ChoiceNode(int row) const {
    // Row 0 is the header and has no node.
    if (row < 1)
        return nullptr;
    if (Browsing())
        return choiceGrid_->ObjectPointer<TNode>(0, row);
    const std::size_t at = static_cast<std::size_t>(row - 1);
    return at < candidates_.size() ? candidates_[at].item : nullptr;
}

void ShoppingPage::ToggleFound(int row) {
    if (TNode* node = ChoiceNode(row)) {
        // The tick is kept on the node as kFound, not in the grid, so it stays when the grid is
        // refilled, for example after a browse branch opens.
        node->flagsB ^= NodeFlagB::kFound;
        choiceGrid_->viewport()->update();
    }
}

void ShoppingPage::SelectShopingGridClick(int col, int row) {
    TNode* node = ChoiceNode(row);
    if (node == nullptr)
        return;
    if (col == kTickCol) {
        ToggleFound(row);
        return;
    }
    // Outside the tick column, a click matters only in browse mode, and only on a node that has
    // shown children.
    if (!Browsing() || node->FirstShownChild() == nullptr)
        return;
    node->flagsB ^= NodeFlagB::kOpen;
    choiceGrid_->Model().ClearCells();
    FillItemGridColumn(*choiceGrid_, 1, nullptr);
    choiceGrid_->SetText(1, 0, QText(u"品名"));
    // The clicked node is found again by its pointer because opening or closing a branch above it
    // shifts the rows.
    for (int r = 1; r < choiceGrid_->RowCount(); ++r)
        if (choiceGrid_->ObjectPointer<TNode>(0, r) == node) {
            choiceGrid_->SetCurrentCell(1, r);
            break;
        }
    LayOutChoiceGrid();
    choiceGrid_->viewport()->update();
}

void ShoppingPage::BuySelectAllBtnClick() {
    // Every row that has a node is ticked. The button is disabled in browse mode.
    for (int r = 1; r < choiceGrid_->RowCount(); ++r)
        if (TNode* node = ChoiceNode(r))
            node->flagsB |= NodeFlagB::kFound;
    choiceGrid_->viewport()->update();
}

void ShoppingPage::BuyAllClearBtnClick() {
    if (Book() != nullptr)
        Book()->ItemTree().ClearFound();
    choiceGrid_->viewport()->update();
}

// ---- the list

void ShoppingPage::AddListSpBtnClick() {
    if (Book() == nullptr)
        return;
    // The guard keeps this edit's change notice from rebuilding the whole page. The flag is
    // restored on return, and BuildMailList rereads just the list.
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    AddFoundToShoppingList(*Book());
    BuildMailList();
}

void ShoppingPage::SpBtnNewListClick() {
    if (Book() == nullptr)
        return;
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    ClearShoppingList(*Book(), true);
    BuildMailList();
}

void ShoppingPage::SpeedButton11Click() {
    if (Book() == nullptr)
        return;
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    ClearShoppingList(*Book(), false);
    BuildMailList();
}

void ShoppingPage::SpeedButton14Click() {
    if (Book() == nullptr)
        return;
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    // Works from the rows shown, whose ticks are their items' kOnList states.
    DropUnlistedMemos(*Book(), listRows_);
    BuildMailList();
}

void ShoppingPage::BuildMailList() {
    // An open editor is cancelled because the rows it refers to are about to be replaced.
    if (listGrid_->EditorShown())
        listGrid_->CancelEditor();
    // Without a book the list is empty.
    listRows_ = Book() != nullptr ? ShoppingListRows(*Book()) : std::vector<ShoppingListRow>{};
    listGrid_->Model().ClearCells();
    listGrid_->SetRowCount(listRows_.empty() ? kEmptyRowCount
                                             : static_cast<int>(listRows_.size()) + 1);
    listGrid_->SetTopRow(1);
    listGrid_->SetCurrentCell(kNameCol, 1);
    LayOutListGrid();
    listGrid_->viewport()->update();
    // The window re-asks EditState, whose answer depends on the rows just built.
    emit commandsChanged();
}

const ShoppingListRow* ShoppingPage::ListRow(int row) const {
    const std::size_t at = static_cast<std::size_t>(row - 1);
    // Row 0 converts to a huge index, but the row >= 1 test rejects it first.
    return row >= 1 && at < listRows_.size() ? &listRows_[at] : nullptr;
}

void ShoppingPage::ShopingListGridClick(int col, int row) {
    const ShoppingListRow* line = ListRow(row);
    if (line == nullptr)
        return;
    if (col == kTickCol) {
        // kOnList decides whether the item goes into the mail and whether the update button keeps
        // it.
        line->item->state ^= NodeState::kOnList;
        listGrid_->viewport()->update();
    } else if (col == kMemoCol) {
        EditMemo(row);
    }
}

void ShoppingPage::EditMemo(int row) {
    const ShoppingListRow* line = ListRow(row);
    if (line == nullptr)
        return;
    QLineEdit* editor = listGrid_->ShowEditor(kMemoCol, row, listGrid_->Text(kMemoCol, row),
                                              [this, row](int, int, const QString& text) {
                                                  CommitShoppingListEdit(row, text);
                                                  return Grid::Commit::Taken;
                                              });
    // The editor may be null, and then there is nothing to limit.
    if (editor != nullptr) {
        // the memo record keeps 25 units
        editor->setMaxLength(kShoppingTextLimit);
        platform::ImeOn(editor);
    }
}

void ShoppingPage::CommitShoppingListEdit(int row, const QString& text) {
    const std::size_t at = static_cast<std::size_t>(row - 1);
    if (Book() == nullptr || row < 1 || at >= listRows_.size())
        return;
    ShoppingListRow& line = listRows_[at];
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    const std::u16string typed = U16(text);
    // SetShoppingMemo returns the memo record to keep. Null after an empty text is a cleared memo,
    // but null after typed text means the book could not store it.
    line.memo = SetShoppingMemo(*Book(), line.item, line.memo, typed);
    if (line.memo == nullptr && !typed.empty())
        Book()->GetPrompts().Tell(kBookFullMessage);
    listGrid_->viewport()->update();
}

// ---- titles and addresses

bool ShoppingPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter or Return on the extraction grid toggles the current row's tick and is consumed,
        // so the grid does not act on it as well.
        if (watched == choiceGrid_ &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            ToggleFound(choiceGrid_->Row());
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

void ShoppingPage::RegistMailText(QComboBox* box, QPushButton* button, std::int32_t kind) {
    if (Book() == nullptr)
        return;
    const std::u16string text = U16(box->currentText());
    const QScopedValueRollback<bool> ownEdit(changingBook_, true);
    // A failed store of an empty text is silent. A failed store of a non-empty text is reported as
    // the book being full.
    const bool stored = AddMailText(*Book(), kind, text);
    if (!stored) {
        if (!text.empty())
            Book()->GetPrompts().Tell(kBookFullMessage);
        return;
    }
    // Only a stored text joins the drop-down, and the button then sleeps until the next user edit.
    box->addItem(QText(text));
    button->setEnabled(false);
}

// ---- sending

void ShoppingPage::BitBtn1Click() {
    if (Book() == nullptr)
        return;
    // A memo still being edited is committed first, so the mail carries it.
    listGrid_->FinishEditor();
    ShoppingMail mail;
    mail.title = U16(titleBox_->currentText());
    // When the address is left to the mail program, the mail carries no address.
    if (!addressInMailerCheck_->isChecked())
        mail.address = U16(addressBox_->currentText());
    mail.withPrices = withPricesCheck_->isChecked();
    for (const ShoppingListRow& line : listRows_) {
        const TNode* item = line.item;
        // Only rows ticked kOnList are sent.
        if ((item->state & NodeState::kOnList) == 0)
            continue;
        MailItem sent;
        sent.name = item->Text().Str();
        // An item whose usage is 0 is sent without its bottom price.
        if (item->usage != 0)
            sent.bottomPrice = line.bottomPrice;
        // The memo is sent only for items flagged kListChecked, and then only if a memo record
        // exists.
        sent.hasMemo = (item->state & NodeState::kListChecked) != 0;
        if (sent.hasMemo && line.memo != nullptr)
            sent.memo = BookShops::GetNamedRecordText(line.memo, RecordKind::ShoppingLine);
        mail.items.push_back(std::move(sent));
    }
    const MailUrl url = ShoppingMailUrl(mail);
    // The warning comes before the mail opens. The URL still carries the items that fit.
    if (url.itemsLeftOut)
        ShowMessageBox(kTooManyItems, u"Zemlark", 0);
    // With no mail program the user still has the mail: on the clipboard.
    platform::OpenUrlWatched(url.url, [text = QText(ShoppingMailText(mail))] {
        QGuiApplication::clipboard()->setText(text);
        ShowMessageBox(kMailerMissing, u"Zemlark", 0);
    });
}

// ---- the window's commands

EditCommandState ShoppingPage::EditState() const {
    EditCommandState state;
    // The edit command is offered only while the current row is a real list row, not the header or
    // a blank row.
    state.edit = ListRow(listGrid_->Row()) != nullptr;
    return state;
}

QWidget* ShoppingPage::CommandControl() const {
    return listGrid_;
}

void ShoppingPage::EditCommand() {
    // Opens the memo editor on the current row, whatever column is current.
    EditMemo(listGrid_->Row());
}

// ---- layout and painting

void ShoppingPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    LayOutChoiceGrid();
    LayOutListGrid();
}

void ShoppingPage::LayOutChoiceGrid() {
    const LayoutUnits& units = CurrentLayoutUnits();
    // For example, a font height of 16 with a padding of 4 gives rows of 20 and a header of 28.
    const int rowHeight = std::abs(FontHeightOf(choiceGrid_->font())) + units.rowPadding;
    choiceGrid_->SetDefaultRowHeight(rowHeight);
    choiceGrid_->SetRowHeight(0, rowHeight + 8);
    // The tick column is 1.4 glyphs wide: 22 pixels for a 16-pixel glyph.
    const int tick = static_cast<int>(units.glyphSize * 1.4);
    const int width = choiceGrid_->viewport()->width();
    choiceGrid_->SetColWidth(0, tick);
    if (choiceGrid_->ColCount() == 4) {
        // The rest is split 24/52/24. A 500-pixel viewport with a 22-pixel tick leaves 477, giving
        // 114, 248 and 114, with the fractions cut.
        const int rest = width - tick - 1;
        choiceGrid_->SetColWidth(1, static_cast<int>(rest * 0.24));
        choiceGrid_->SetColWidth(2, static_cast<int>(rest * 0.52));
        choiceGrid_->SetColWidth(3, static_cast<int>(rest * 0.24));
    } else {
        // Browse mode gives the single item column everything past the tick, less 2 pixels.
        choiceGrid_->SetColWidth(1, width - tick - 2);
    }
}

void ShoppingPage::LayOutListGrid() {
    const LayoutUnits& units = CurrentLayoutUnits();
    const int rowHeight = std::abs(FontHeightOf(listGrid_->font())) + units.rowPadding;
    listGrid_->SetDefaultRowHeight(rowHeight);
    listGrid_->SetRowHeight(0, rowHeight + 8);
    const int tick = static_cast<int>(units.glyphSize * 1.4);
    // The rest is split 15/38/15/32. With a rest of 600, that gives 90, 228, 90 and 192.
    const int rest = listGrid_->viewport()->width() - tick - 3;
    listGrid_->SetColWidth(0, tick);
    listGrid_->SetColWidth(1, static_cast<int>(rest * 0.15));
    listGrid_->SetColWidth(2, static_cast<int>(rest * 0.38));
    listGrid_->SetColWidth(3, static_cast<int>(rest * 0.15));
    listGrid_->SetColWidth(4, static_cast<int>(rest * 0.32));
}

void ShoppingPage::DrawTick(QPainter& painter, const GridCell& cell, bool ticked) {
    // The background is filled first, so the mark sits on the cell's own selected or plain color.
    painter.fillRect(cell.rect, painter.brush());
    const int glyph = CurrentLayoutUnits().glyphSize;
    const ImageList& images = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    const QPixmap mark = images.Pixmap(ticked ? kTickImage : kUntickImage)
                             .scaled(glyph, glyph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int x = cell.rect.left() + (cell.rect.width() - glyph) / 2;
    const int y = cell.rect.top() + (cell.rect.height() - glyph) / 2;
    painter.drawPixmap(x, y, mark);
}

void ShoppingPage::DrawChoiceCell(QPainter& painter, const GridCell& cell) {
    if (cell.fixed) {
        choiceGrid_->PaintCellDefault(painter, cell);
        return;
    }
    const GridColors colors = choiceGrid_->Colors();
    painter.setBrush(choiceGrid_->CellBackground(cell));
    painter.setPen(cell.selected ? colors.selectedText : colors.text);
    const TNode* node = ChoiceNode(cell.row);
    // Rows without a node show only the background in the tick column.
    if (cell.col == kTickCol) {
        if (node != nullptr)
            DrawTick(painter, cell, node->IsFound());
        else
            painter.fillRect(cell.rect, painter.brush());
        return;
    }
    const std::u16string text = U16(cell.text);
    if (Browsing() && cell.col == 1 && node != nullptr) {
        const int glyph = CurrentLayoutUnits().glyphSize;
        painter.fillRect(cell.rect, painter.brush());
        // The formula of kBrowseIndentDepth is applied to the node's depth.
        const int indent = std::max(0, node->depth - kBrowseIndentDepth) * glyph + 2;
        if (node->FirstShownChild() != nullptr) {
            const ImageList& images = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
            const QPixmap mark =
                images.Pixmap(node->IsOpen() ? kOpenImage : kClosedImage)
                    .scaled(glyph, glyph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(cell.rect.left() + indent,
                               cell.rect.top() + (cell.rect.height() - glyph) / 2, mark);
        }
        QRect textRect = cell.rect;
        // The text starts after the indent, a glyph and a 2-pixel gap even when no mark is drawn,
        // so the names of siblings line up.
        textRect.setLeft(cell.rect.left() + indent + glyph + 2);
        DrawFittedText(painter, text, textRect, kDtLeft | kDtVCenter | kDtSingleLine,
                       kKeepBackground);
        return;
    }
    // Category and date are centred and fitted to the width, while the name is left-aligned and
    // not fitted.
    const bool centred = cell.col == kCategoryCol || cell.col == kDateCol;
    DrawFittedText(painter, text, cell.rect,
                   (centred ? kDtCenter : kDtLeft) | kDtVCenter | kDtSingleLine,
                   centred ? unsigned{kFitToWidth} : 0u);
}

void ShoppingPage::DrawListCell(QPainter& painter, const GridCell& cell) {
    if (cell.fixed) {
        listGrid_->PaintCellDefault(painter, cell);
        return;
    }
    const GridColors colors = listGrid_->Colors();
    painter.setBrush(listGrid_->CellBackground(cell));
    painter.setPen(cell.selected ? colors.selectedText : colors.text);
    const ShoppingListRow* line = ListRow(cell.row);
    if (cell.col == kTickCol) {
        if (line != nullptr)
            DrawTick(painter, cell, (line->item->state & NodeState::kOnList) != 0);
        else
            painter.fillRect(cell.rect, painter.brush());
        return;
    }
    // In the list, category is centred and price right-aligned, both fitted, while name and memo
    // stay left-aligned.
    unsigned format = kDtLeft;
    unsigned options = 0;
    if (cell.col == kCategoryCol) {
        format = kDtCenter;
        options = kFitToWidth;
    } else if (cell.col == kPriceCol) {
        format = kDtRight;
        options = kFitToWidth;
    }
    DrawFittedText(painter, U16(cell.text), cell.rect, format | kDtVCenter | kDtSingleLine,
                   options);
}

void ShoppingPage::ApplyAppearance(const ColorScheme& scheme, const QFont& font) {
    const GridColors colors = GridColors::FromScheme(scheme);
    for (Grid* grid : {choiceGrid_, listGrid_}) {
        grid->setFont(font);
        grid->SetColors(colors);
    }
    // The list buttons keep at least 10 points and grow with a larger font.
    const QFont buttons = WithSize(font, std::max(10, font.pointSize()));
    addToListButton_->setFont(buttons);
    newListButton_->setFont(buttons);
    // Row heights and tick widths follow the font, so both grids are laid out again.
    LayOutChoiceGrid();
    LayOutListGrid();
}

} // namespace zl
