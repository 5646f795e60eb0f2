/*
 * Builds the input panel that the daily and receipt sub-pages share: fields for item, amount,
 * quantity and memo, chooser buttons for account, shop and tag, and an input button that books
 * what was typed. Much of its state lives in widget tags. The value-input mode sits on the
 * quantity field, the chosen account, shop and tag ids sit on their buttons, and daily mode sits
 * on the input button. A booking runs from InputBtnClick through ReadTypedMoney to AddDailyEntry
 * or AddReceiptLine, which fill the record in PackInputEntry; the page learns of each add through
 * hooks. The item field drives a quick-search popup list and the memo button a history popup. Both
 * popups are children of the popup host and open above their fields.
 */
#include "ui/pages/InputPanel.h"

#include "lib/AppUtils.h"
#include "lib/ItemSearch.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "store/book/MemoHistory.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/Calculator.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace zl {
namespace {

// The limit is checked on the worked-out amount. In price × quantity mode, 1,000,000,000 × 3 is
// refused even though each field alone fits.
constexpr double kAmountLimit = 2'000'000'000.0;
// The input button's tag in daily mode. Any non-zero tag reads as daily.
constexpr int kDailyTag = 10;
// Bit of inputStyle that stores the calculator button's state; the low four bits hold the
// value-input mode.
constexpr int kCalculatorOn = 16;

// MenuButtonPopup splits the button: its main part takes clicks and its arrow opens the menu.
QToolButton* ChooserButton(QWidget* parent, const char* name, std::u16string_view text) {
    QToolButton* button = MakeNavButton(parent, name, text);
    button->setAutoRaise(false);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

} // namespace

InputPanel::InputPanel(QWidget* popupHost, QWidget* parent)
    : QFrame(parent), popupHost_(popupHost) {
    setObjectName(QStringLiteral("sInputPanel"));
    setAutoFillBackground(true);
    setFixedHeight(118);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 2);
    fields_ = MakePanel(this, "InputPanel");
    auto* grid = new QGridLayout(fields_);
    grid->setContentsMargins(2, 2, 2, 2);
    selectGoodsButton_ = MakeButton(fields_, "BtnSelectGoods", u"品名");
    goodsEdit_ = Named(new QLineEdit(fields_), "EditGoods");
    goodsEdit_->setMaxLength(128);
    goodsEdit_->setPlaceholderText(QText(u"名称の一部を入力して検索"));
    goodsEdit_->setToolTip(QText(u"ここに語句の一部を入力して品名を検索できます。\n※新たな語句を"
                                 u"入力するか↓キーで候補を表示します。\n[ESC]キーで候補表示を閉じ"
                                 u"ます。"));
    searchButton_ = MakeButton(fields_, "InputSearchBtn", u"検索と登録");
    moneyButton_ = MakeButton(fields_, "BtnMoney", u"金額", true);
    moneyEdit_ = Named(new QLineEdit(QText(u"0"), fields_), "EditMoney");
    SetTagOf(moneyEdit_, 16);
    moneyEdit_->setInputMethodHints(Qt::ImhPreferNumbers);
    valueButton_ = MakeButton(fields_, "BtnValue", u"数量", true);
    valueEdit_ = Named(new QLineEdit(QText(u"1"), fields_), "EditValue");
    FilterAmountInput(moneyEdit_);
    FilterAmountInput(valueEdit_, TypedNumber::Count);
    valueEdit_->setInputMethodHints(Qt::ImhDigitsOnly);
    calcButton_ = MakeSpeedButton(fields_, "BtnCalc", u"電卓", true);
    memoButton_ = MakeButton(fields_, "BtnMemo", u"メモ", true);
    memoEdit_ = Named(new QLineEdit(fields_), "EditMemo");
    accountButton_ = ChooserButton(fields_, "BtnAccount", u"口座を選択");
    shopButton_ = ChooserButton(fields_, "BtnShop", u"お店を選択(任意)");
    tagButton_ = MakeButton(fields_, "BtnSetGroup", u"タグを選択");
    inputButton_ = MakeButton(fields_, "InputBtn", u"入力");
    grid->addWidget(selectGoodsButton_, 0, 0);
    grid->addWidget(goodsEdit_, 0, 1, 1, 3);
    grid->addWidget(searchButton_, 0, 4);
    grid->addWidget(accountButton_, 0, 5);
    grid->addWidget(shopButton_, 0, 6);
    grid->addWidget(moneyButton_, 1, 0);
    grid->addWidget(moneyEdit_, 1, 1);
    grid->addWidget(valueButton_, 1, 2);
    grid->addWidget(valueEdit_, 1, 3);
    grid->addWidget(calcButton_, 1, 4);
    grid->addWidget(tagButton_, 1, 5);
    grid->addWidget(memoButton_, 2, 0);
    grid->addWidget(memoEdit_, 2, 1, 1, 4);
    grid->addWidget(inputButton_, 1, 6, 2, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 2);
    grid->setColumnStretch(6, 2);
    outer->addWidget(fields_, 1);
    noticeLabel_ = Named(new QLabel(QText(u"更新情報"), this), "LblMes0");
    noticeLabel_->setCursor(Qt::PointingHandCursor);
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->hide();
    noticeLabel_->installEventFilter(this);
    outer->addWidget(noticeLabel_);

    // The popups belong to the host, not to this fixed-height panel, so they can extend upwards
    // beyond its top edge.
    memoHistory_ = Named(new QListWidget(popupHost), "LstMemoHistory");
    memoHistory_->hide();
    goodsListPanel_ = Named(new QFrame(popupHost), "PnlGoodsList");
    goodsListPanel_->setFrameShape(QFrame::Box);
    auto* list = new QVBoxLayout(goodsListPanel_);
    list->setContentsMargins(1, 1, 1, 1);
    list->setSpacing(0);
    goodsList_ = Named(new QListWidget(goodsListPanel_), "ListGoods");
    goodsListNote_ =
        Named(new QLabel(QText(u"↑↓キーで選択、Enterキーで決定、ESCキーで閉じる"), goodsListPanel_),
              "LblListGoodsNote");
    list->addWidget(goodsList_, 1);
    list->addWidget(goodsListNote_);
    goodsListPanel_->hide();

    // One filter handles keys, focus changes and the notice click for all these widgets; see
    // eventFilter.
    for (QObject* o : {static_cast<QObject*>(goodsEdit_), static_cast<QObject*>(moneyEdit_),
                       static_cast<QObject*>(valueEdit_), static_cast<QObject*>(memoEdit_),
                       static_cast<QObject*>(goodsList_), static_cast<QObject*>(memoHistory_)})
        o->installEventFilter(this);
    // Any typed change forgets the chosen item and disables input until a pick sets one. setText
    // does not emit textEdited, so SetInputItem's own text change keeps the item.
    connect(goodsEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        inputItem_ = nullptr;
        inputButton_->setEnabled(false);
        FillGoodsQuickList(text);
    });
    connect(goodsList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PickGoodsFromList(goodsList_->row(item)); });
    connect(memoHistory_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PickMemo(memoHistory_->row(item)); });
    connect(inputButton_, &QPushButton::clicked, this, &InputPanel::InputBtnClick);
    connect(moneyButton_, &QPushButton::clicked, this,
            [this] { EditMoneySubLabelClick(moneyButton_); });
    connect(valueButton_, &QPushButton::clicked, this,
            [this] { EditMoneySubLabelClick(valueButton_); });
    connect(memoButton_, &QPushButton::clicked, this, &InputPanel::BtnMemoClick);
    // The menu starts empty and is rebuilt each time it is about to show.
    accountButton_->setMenu(new QMenu(accountButton_));
    connect(accountButton_->menu(), &QMenu::aboutToShow, this, &InputPanel::BuildAccountMenu);
    connect(calcButton_, &QToolButton::clicked, this, &InputPanel::BtnCalcClick);
    ConnectPickers();
    // Mode 0 applies until SetBook reads the book's stored style.
    SetValueInputMode(0);
}

void InputPanel::SetBook(dzCARGO* book) {
    book_ = book;
    inputItem_ = nullptr;
    if (book_ == nullptr)
        return;
    // The low four bits select the value-input mode; the kCalculatorOn bit restores the calculator
    // button.
    SetValueInputMode(book_->GetViewSettings().inputStyle & 0x0F);
    calcButton_->setChecked((book_->GetViewSettings().inputStyle & kCalculatorOn) != 0);
    // Another book's account and shop ids mean nothing here.
    SetAccountShopCaptions(-1, 0);
}

void InputPanel::SetDailyMode(bool daily) {
    // Daily mode is stored only as this tag; DailyMode reads it back.
    SetTagOf(inputButton_, daily ? kDailyTag : 0);
}

bool InputPanel::DailyMode() const {
    return TagOf(inputButton_) != 0;
}

void InputPanel::HidePopups() {
    memoHistory_->hide();
    goodsListPanel_->hide();
}

// ---------------------------------------------------------------- panel state

void InputPanel::ResetInputPanel() {
    // The quantity goes back to 1 rather than empty, because ReadTypedMoney divides by it in
    // amount × price mode.
    inputItem_ = nullptr;
    inputButton_->setEnabled(false);
    goodsEdit_->clear();
    moneyEdit_->clear();
    valueEdit_->setText(QStringLiteral("1"));
    memoEdit_->clear();
}

void InputPanel::SetInputItem(TNode* item) {
    inputItem_ = item;
    goodsEdit_->setText(item != nullptr ? QText(item->Text().View()) : QString());
    // The text is marked unmodified so it reads as set by a pick, not typed.
    goodsEdit_->setModified(false);
    inputButton_->setEnabled(item != nullptr);
    moneyEdit_->clear();
    // Only with showLastUnitPrice set is the item's last price filled in, for the current value
    // mode and chosen shop. A price of 0 leaves the amount empty.
    if (book_ != nullptr && item != nullptr && book_->GetViewSettings().showLastUnitPrice != 0) {
        const std::int32_t price =
            book_->Totals().GetLastPrice(item, ValueMode(), TagOf(shopButton_));
        if (price != 0)
            moneyEdit_->setText(QString::number(price));
    }
}

void InputPanel::FocusAmount() {
    moneyEdit_->setFocus();
    moneyEdit_->selectAll();
}

void InputPanel::FocusGoods() {
    goodsEdit_->setFocus();
}

// Starts the amount from a key typed elsewhere. The field is marked modified and the cursor put at
// the end, so the next key appends instead of replacing.
void InputPanel::StartAmount(const QString& typed) {
    moneyEdit_->setText(typed);
    moneyEdit_->setModified(true);
    moneyEdit_->setFocus();
    moneyEdit_->deselect();
    moneyEdit_->setCursorPosition(static_cast<int>(moneyEdit_->text().size()));
}

int InputPanel::ValueMode() const {
    return TagOf(valueEdit_);
}

void InputPanel::SetValueInputMode(int mode) {
    // A negative mode keeps the current tag and only relabels. mode % 16 keeps the stored mode
    // within four bits, so 18 becomes 2.
    if (mode >= 0)
        SetTagOf(valueEdit_, mode % 16);
    switch (ValueMode()) {
    case kAmountQuantity:
        moneyButton_->setText(QText(u"金額"));
        valueButton_->setText(QText(u"数量"));
        break;
    case kPriceQuantity:
        moneyButton_->setText(QText(u"単価"));
        valueButton_->setText(QText(u"数量"));
        break;
    case kAmountPrice:
        moneyButton_->setText(QText(u"金額"));
        valueButton_->setText(QText(u"単価"));
        break;
    // An unknown mode leaves both labels as they were.
    default:
        break;
    }
}

// The amount button toggles between amount × quantity and price × quantity; the value button
// toggles between amount × quantity and amount × price. From price × quantity, a click on the
// value button returns to amount × quantity.
void InputPanel::EditMoneySubLabelClick(QPushButton* sender) {
    const int mode = ValueMode();
    if (sender == moneyButton_)
        SetTagOf(valueEdit_, mode == kAmountQuantity ? kPriceQuantity : kAmountQuantity);
    else
        SetTagOf(valueEdit_, mode == kAmountQuantity ? kAmountPrice : kAmountQuantity);
    SetValueInputMode(-1);
}

void InputPanel::SetAccountShopCaptions(std::int32_t account, std::int32_t shop) {
    // Without a book nothing changes, not even the button tags.
    if (book_ == nullptr)
        return;
    // The shop tag is stored before the names are read, so ChosenShop agrees with the caption.
    SetTagOf(shopButton_, shop);
    const auto shopName = shop != 0 ? book_->Shops().GetShopOrTagText(shop, 70) : std::nullopt;
    shopButton_->setText(shopName ? QText(*shopName) : QText(u"お店を選択(任意)"));
    accountButton_->setText(account >= 1 ? QText(book_->Accounts().GetAccountName(account))
                                         : QText(u"口座を選択"));
    // A negative account is the reset that SetBook requests. Both remembered daily ids are
    // cleared, the fields are emptied, the tag is cleared and the receipt labels are told 0 and 0.
    if (account < 0) {
        dailyAccount_ = 0;
        dailyShop_ = 0;
        SetTagOf(accountButton_, 0);
        ResetInputPanel();
        SetInputTag(0);
        SetReceiptAccountShopLabels(0, 0);
        return;
    }
    SetTagOf(accountButton_, account);
    // In daily mode the choice is remembered as the daily account and shop. Otherwise it labels
    // the receipt through the hook.
    if (DailyMode()) {
        dailyAccount_ = account;
        dailyShop_ = shop;
    } else {
        SetReceiptAccountShopLabels(account, shop);
    }
}

void InputPanel::SetReceiptAccountShopLabels(std::int32_t account, std::int32_t shop) {
    receiptAccount_ = account;
    receiptShop_ = shop;
    // The hook is optional; the receipt ids are stored either way.
    if (onReceiptLabels_)
        onReceiptLabels_(account, shop);
}

std::int32_t InputPanel::ChosenAccount() const {
    return TagOf(accountButton_);
}

std::int32_t InputPanel::ChosenShop() const {
    return TagOf(shopButton_);
}

void InputPanel::SetInputTag(std::int32_t tag) {
    SetTagOf(tagButton_, tag);
    const auto name =
        tag != 0 && book_ != nullptr ? book_->Shops().GetShopOrTagText(tag, 73) : std::nullopt;
    if (name) {
        tagButton_->setText(QText(*name));
        tagButton_->setToolTip(QText(*name));
    } else {
        tagButton_->setText(QText(u"タグを選択"));
        tagButton_->setToolTip(QText(u"タグを使用することで、家族別の収支や医療費・仕事で使った経費"
                                     u"の把握等に役立ちます"));
    }
}

void InputPanel::BuildAccountMenu() {
    QMenu* menu = accountButton_->menu();
    // Cleared first, so a menu opened without a book is empty. Each rebuild lists the book's
    // visible accounts at that moment.
    menu->clear();
    if (book_ == nullptr)
        return;
    for (M_TAG* account : book_->Accounts().VisibleAccounts()) {
        const std::int32_t id = account->id;
        // The id is captured by value. Picking an account keeps the shop button's current choice.
        menu->addAction(QText(book_->Accounts().GetAccountName(id)), this,
                        [this, id] { SetAccountShopCaptions(id, TagOf(shopButton_)); });
    }
}

// ---------------------------------------------------------------- the add

void InputPanel::InputBtnClick() {
    // Input needs a book and a chosen item; the input button is also disabled without an item.
    if (book_ == nullptr || inputItem_ == nullptr)
        return;
    const std::optional<TypedMoney> money = ReadTypedMoney();
    if (!money)
        return;
    if (DailyMode()) {
        // False means the book is full and the typed fields stay. True also follows the no-account
        // message, so the partial reset below runs in that case too.
        if (!AddDailyEntry(*money))
            return; // refused: what was typed stays for another try
    } else {
        AddReceiptLine(*money);
    }
    // After an add the book's default value mode returns, the quantity is 1, and memo and tag are
    // cleared. A receipt line keeps the amount text and only clears its modified flag.
    SetValueInputMode(book_->GetViewSettings().inputStyle & 0x0F);
    moneyEdit_->setModified(false);
    valueEdit_->setText(QStringLiteral("1"));
    memoEdit_->clear();
    SetInputTag(0);
    // The focus goes to the field set by the last list pick, or else to the item field, and only
    // if that widget can take it.
    QWidget* target = focusAfterAdd_ != nullptr ? focusAfterAdd_ : goodsEdit_;
    if (target->isEnabled() && target->isVisible())
        target->setFocus();
}

std::optional<InputPanel::TypedMoney> InputPanel::ReadTypedMoney() {
    // A first number of 0 ends the booking with no message.
    const int first = ReadNumberEdit(moneyEdit_, kNumberAny);
    if (first == 0)
        return std::nullopt;
    // A negative second number ends the booking too.
    const int second = ReadNumberEdit(valueEdit_, kNumberPositive);
    if (second < 0)
        return std::nullopt;
    double amount = first;
    double quantity = second;
    // In price × quantity, 120 and 3 give an amount of 360 and a quantity of 3. In amount × price,
    // 1000 and 250 give a quantity of 4.0.
    if (ValueMode() == kPriceQuantity)
        amount = quantity * amount;
    else if (ValueMode() == kAmountPrice)
        quantity = amount / quantity;
    if (std::fabs(amount) > kAmountLimit) {
        ShowMessageBox(u"±20億を超える金額となる数値は入力できません。", nullptr, kMessageInfo);
        moneyEdit_->setFocus();
        return std::nullopt;
    }
    // In amount × price, 100 at 300 gives 0.33 and is refused. 1000 at 300 gives 3.33, stored as
    // 3; 1000 at 400 gives 2.5, stored as 3.
    if (quantity < 1) {
        ShowMessageBox(u"数量の最小単位は1です。\n数量が1未満となる値は入力できません。", nullptr,
                       kMessageInfo);
        valueEdit_->setFocus();
        return std::nullopt;
    }
    // A quantity worked out from amount and unit price is rounded half up.
    return TypedMoney{static_cast<std::int32_t>(amount),
                      static_cast<std::int32_t>(std::trunc(quantity + 0.5))};
}

bool InputPanel::PackInputEntry(DvData& body, std::u16string& memo, std::int32_t flags,
                                const TypedMoney& money) {
    body = DvData{};
    // Receipt lines get a fixed date value; daily entries get the book's current date.
    body.date = flags == DvData::kReceiptLine ? 200 : book_->CurrentDate();
    body.entryFlags = flags;
    body.amount = money.amount;
    body.quantity = money.quantity;
    body.itemId = inputItem_->id;
    body.accountId = TagOf(accountButton_);
    body.shopId = TagOf(shopButton_);
    body.tagId = TagOf(tagButton_);
    // The memo is taken only when the field is marked modified, by typing or by a history pick. A
    // memo left untouched is stored empty.
    memo = memoEdit_->isModified() ? memoEdit_->text().toStdU16String() : std::u16string();
    return true;
}

bool InputPanel::AddDailyEntry(const TypedMoney& money) {
    // With no account chosen, the book's first account is chosen and shown. If the book has no
    // accounts at all, a message is shown instead.
    if (TagOf(accountButton_) == 0) {
        if (book_->Accounts().Accounts().empty()) {
            // Nothing can be booked without an account: say so and keep
            // what was typed.
            ShowMessageBox(u"口座がありません。\n\n口座を登録してから入力してください。", nullptr,
                           kMessageInfo);
            return true;
        }
        SetAccountShopCaptions(book_->Accounts().Accounts().front()->id, TagOf(shopButton_));
    }
    DvData body;
    std::u16string memo;
    PackInputEntry(body, memo, DvData::kByUser, money);
    // The room check counts the memo as well. On failure the typed input stays and the book's full
    // message is told.
    if (!book_->Ledger().HasRoomForEntry(nullptr, &memo)) {
        // What was typed stays in the panel.
        book_->GetPrompts().Tell(kBookFullMessage);
        return false;
    }
    // The entry is added through the edit buffers. A null result skips the hook, but the panel is
    // still reset.
    M_TAG* added = book_->EditBuffers().AddEntry(inputItem_, body, memo);
    if (added != nullptr && onDailyAdd_)
        onDailyAdd_(added);
    ResetInputPanel();
    return true;
}

void InputPanel::AddReceiptLine(const TypedMoney& money) {
    // Items whose Kind() is 2 are refused on a receipt, with the focus back on the item field.
    if (inputItem_->Kind() == 2) {
        ShowMessageBox(u"レシート入力では「貯蓄・投資」グループの品名は選択できません。", nullptr,
                       kMessageInfo);
        goodsEdit_->setFocus();
        return;
    }
    DvData body;
    std::u16string memo;
    PackInputEntry(body, memo, DvData::kReceiptLine, money);
    // A line waits outside the record index until the receipt is written;
    // the item and account stay for the next line.
    M_TAG* line = book_->Ledger().AddEntry(inputItem_, body, memo, false);
    if (line == nullptr)
        return;
    // Only a line the ledger accepted joins the pending list and reaches the hook.
    book_->Ledger().PendingReceiptLines().Add(line);
    if (onReceiptAdd_)
        onReceiptAdd_(line);
}

// ---------------------------------------------------------------- quick search

void InputPanel::FillGoodsQuickList(const QString& text) {
    // The list is cleared first, so with no book the popup empties and the placement step is
    // skipped, leaving it as it was.
    goodsList_->clear();
    Tree* tree = book_ != nullptr ? &book_->ItemTree() : nullptr;
    if (tree == nullptr)
        return;
    const std::u16string typed = text.toStdU16String();
    const ItemSearchResult found = SearchItems(*tree, typed);
    // The exact text match is looked up only when the search found something. It becomes the
    // current row, so Enter picks it.
    TNode* exact = found.items.empty() ? nullptr : tree->FindByText(typed);
    for (TNode* node : found.items) {
        auto* row = new QListWidgetItem(QText(node->Text().View()), goodsList_);
        // Each row carries its node pointer, read back in PickGoodsFromList.
        row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(node)));
        if (node == exact)
            goodsList_->setCurrentItem(row);
    }
    PlaceGoodsListPopup();
}

void InputPanel::PlaceGoodsListPopup() {
    if (goodsList_->count() == 0) {
        goodsListPanel_->hide();
        return;
    }
    const int rowHeight = std::abs(FontHeightOf(font())) + 10;
    const QPoint anchor = goodsEdit_->mapTo(popupHost_, QPoint(0, 0));
    const int noteHeight = goodsListNote_->sizeHint().height();
    // Rows that fit above the field, less two, with at least one. For a field top at 300, a note
    // 20 high and rows 26 high: (300 − 20 − 4) / 26 − 2 = 10 − 2 = 8.
    const int fit = std::max(1, (anchor.y() - noteHeight - 4) / rowHeight - 2);
    const int rows = std::min(goodsList_->count(), fit);
    const int height = rows * rowHeight + noteHeight + 6;
    for (int i = 0; i < goodsList_->count(); ++i)
        goodsList_->item(i)->setSizeHint(QSize(0, rowHeight));
    // The bottom edge sits 4 pixels below the field's top, so the list grows upwards from the
    // field and covers its upper edge slightly.
    goodsListPanel_->setGeometry(anchor.x(), anchor.y() + 4 - height, goodsEdit_->width(), height);
    goodsListPanel_->raise();
    goodsListPanel_->show();
}

void InputPanel::FocusGoodsList(int row) {
    // The field's focus-out is told before the list becomes the focus widget:
    // it must not hide the list the focus is going to.
    goodsList_->setCurrentRow(row);
    focusIntoGoodsList_ = true;
    goodsList_->setFocus();
    // setFocus sends the focus-out at once, so the flag can be dropped straight after.
    focusIntoGoodsList_ = false;
}

void InputPanel::PickGoodsFromList(int index) {
    // An index of −1 picks the current row, as Enter does; a click passes its own row.
    QListWidgetItem* row = index < 0 ? goodsList_->currentItem() : goodsList_->item(index);
    auto* node =
        row != nullptr ? static_cast<TNode*>(row->data(Qt::UserRole).value<void*>()) : nullptr;
    goodsListPanel_->hide();
    if (node == nullptr) {
        goodsEdit_->setFocus();
        return;
    }
    SetInputItem(node);
    // After the add that follows, focus returns to the item field for the next item.
    focusAfterAdd_ = goodsEdit_;
    FocusAmount();
}

bool InputPanel::HandleGoodsKey(int key) {
    // Each listed key is swallowed even while the list is hidden, so Up and Enter never reach the
    // field; any other key returns false.
    const bool shown = goodsListPanel_->isVisible();
    switch (key) {
    case Qt::Key_Escape:
        goodsListPanel_->hide();
        return true;
    case Qt::Key_Up:
        // Up enters the list at its last row and Down at its first. With the list hidden, Down
        // fills it from the field's text.
        if (shown)
            FocusGoodsList(goodsList_->count() - 1);
        return true;
    case Qt::Key_Down:
        if (!shown) {
            FillGoodsQuickList(goodsEdit_->text());
        } else {
            FocusGoodsList(0);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shown)
            PickGoodsFromList(-1);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- memo history

void InputPanel::BtnMemoClick() {
    if (inputItem_ == nullptr || book_ == nullptr)
        return;
    memoHistory_->clear();
    // Row 0 is the no-choice row; PickMemo leaves the memo unchanged for it.
    memoHistory_->addItem(QText(u"-- 選択しない --"));
    for (const std::u16string& memo : RecentItemMemos(*book_, inputItem_->id))
        memoHistory_->addItem(QText(memo));
    const int rowHeight = std::abs(FontHeightOf(font())) + 16;
    for (int i = 0; i < memoHistory_->count(); ++i)
        memoHistory_->item(i)->setSizeHint(QSize(0, rowHeight));
    const int height = memoHistory_->count() * rowHeight + 4;
    const QPoint at = memoEdit_->mapTo(popupHost_, QPoint(0, 0));
    // The list opens directly above the memo field, tall enough for every row with no scrolling
    // limit.
    memoHistory_->setGeometry(at.x(), at.y() - height, memoEdit_->width(), height);
    memoHistory_->raise();
    memoHistory_->show();
    memoHistory_->setFocus();
    // The no-choice row starts current, so an immediate Enter changes nothing.
    memoHistory_->setCurrentRow(0);
}

void InputPanel::PickMemo(int row) {
    if (row > 0) {
        memoEdit_->setText(memoHistory_->item(row)->text());
        memoEdit_->setModified(true);
    }
    memoHistory_->hide();
    memoEdit_->setFocus();
    // The cursor goes to the end of the memo, without selecting, so typing appends.
    memoEdit_->end(false);
}

// ---------------------------------------------------------------- keys

void InputPanel::ShowNotice(const std::u16string& text, const std::u16string& link) {
    noticeLink_ = link;
    noticeLabel_->setText(QText(text));
    noticeLabel_->setToolTip(QText(link));
    noticeLabel_->show();
}

bool InputPanel::eventFilter(QObject* watched, QEvent* event) {
    // A click on the notice passes its stored link to the hook and is swallowed, hook or not.
    if (watched == noticeLabel_ && event->type() == QEvent::MouseButtonRelease) {
        if (onNoticeClick_)
            onNoticeClick_(noticeLink_);
        return true;
    }
    // Focus into a number field may open the calculator; the event still goes on to the field.
    if ((watched == moneyEdit_ || watched == valueEdit_) && event->type() == QEvent::FocusIn)
        NumberFieldFocusIn(static_cast<QLineEdit*>(watched));
    if (event->type() == QEvent::FocusOut) {
        // A popup that loses focus hides itself. The item field's focus-out hides the list unless
        // focus is moving into it or the window was only deactivated.
        if (watched == goodsList_ || watched == memoHistory_) {
            static_cast<QWidget*>(watched == goodsList_ ? static_cast<QWidget*>(goodsListPanel_)
                                                        : memoHistory_)
                ->hide();
        } else if (watched == goodsEdit_ && !focusIntoGoodsList_ &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
            goodsListPanel_->hide();
        }
        // Focus-outs are never swallowed.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == goodsEdit_)
        return HandleGoodsKey(key);
    if (watched == goodsList_) {
        if (enter)
            PickGoodsFromList(-1);
        else if (key == Qt::Key_Escape)
            goodsEdit_->setFocus();
        // In the item list only Enter and Escape are swallowed; Escape returns to the item field
        // and leaves the list shown.
        return enter || key == Qt::Key_Escape;
    }
    if (watched == memoHistory_) {
        if (enter)
            PickMemo(memoHistory_->currentRow());
        else if (key == Qt::Key_Escape)
            PickMemo(0);
        return enter || key == Qt::Key_Escape;
    }
    // The remaining watched fields are amount, quantity and memo. Enter in the memo or quantity
    // field is handled as not the amount.
    if (!enter)
        return false;
    NumberFieldEnter(watched == moneyEdit_);
    return true;
}

void InputPanel::NumberFieldEnter(bool amount) {
    // With no book, or enterPostsAfterAmount 0, Enter in the amount moves to the quantity with its
    // text selected. Otherwise, and from the other fields, Enter books only while the input button
    // is enabled.
    if (amount && (book_ == nullptr || book_->GetViewSettings().enterPostsAfterAmount == 0)) {
        valueEdit_->setFocus();
        valueEdit_->selectAll();
    } else if (inputButton_->isEnabled()) {
        InputBtnClick();
    }
}

void InputPanel::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(fields_, c[10]);
    SetBackground(this, c[10]);
    fields_->setFont(WithSize(f, 11));
    QFont notice = WithSize(f, 10);
    notice.setUnderline(true);
    noticeLabel_->setFont(notice);
    // The notice is drawn red and underlined to look like a link.
    SetTextColor(noticeLabel_, 0xFF0000);
    for (QLineEdit* edit : {goodsEdit_, moneyEdit_, valueEdit_})
        SetControlFont(edit, fields_->font());
    SetControlFont(memoEdit_, f);
    // The search button is given the item field's height plus 2, so the row lines up.
    searchButton_->setFixedHeight(goodsEdit_->sizeHint().height() + 2);
}

// ---------------------------------------------------------------- calculator

void InputPanel::BtnCalcClick() {
    const bool on = calcButton_->isChecked();
    // Turning the button on shows the calculator only if the amount field already has the focus;
    // otherwise it appears on the next focus into a number field.
    if (!on)
        HideCalculator();
    else if (moneyEdit_->hasFocus())
        ShowCalculatorFor(moneyEdit_);
    if (book_ != nullptr) {
        ViewSettings& view = book_->GetViewSettings();
        // Only the calculator bit changes, the value-mode bits are kept, and changed is set to 1.
        view.inputStyle =
            static_cast<std::uint8_t>((view.inputStyle & 0x0F) | (on ? kCalculatorOn : 0));
        view.changed = 1;
    }
}

void InputPanel::ShowCalculatorFor(QLineEdit* field) {
    const QPoint at = calcButton_->mapToGlobal(QPoint(0, calcButton_->height()));
    // The calculator opens at the bottom-left corner of the calculator button, in global
    // coordinates.
    ShowCalculatorAt(
        field, at, TMCalcForm::kAbove | TMCalcForm::kStartAsResult,
        // The result is in: on as Enter in the field goes.
        [this, field] { NumberFieldEnter(field == moneyEdit_); }, this);
}

void InputPanel::NumberFieldFocusIn(QLineEdit* field) {
    // The calculator hides itself as the field is left, its numbers sent.
    if (calcButton_->isChecked())
        ShowCalculatorFor(field);
}

} // namespace zl
