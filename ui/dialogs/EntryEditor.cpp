/*
 * Provides the dialog that creates or edits one ledger record, and the process-wide store of
 * picker callbacks used by its buttons. ShowEditGoodsDialog builds the form, passes a record and a
 * mode before exec, and returns the stored record on accept. On first show, FormShow fills the
 * fields from the record body and switches the layout on mode_: plain entry, fixed charge, usual
 * goods or receipt line. BtnOkClick checks the number fields and builds a DvData body from them
 * and from the ids kept as button tags. It then writes that body through the ledger or the edit
 * buffers. The event filter joins the number fields to the calculator, moves focus on Enter and
 * drives the memo history list.
 */
#include "ui/dialogs/EntryEditor.h"

#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/FixedChargeEdit.h"
#include "store/book/MemoHistory.h"
#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/EntryChoosers.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/GridFit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace zl {
namespace {

// Amounts are checked against ±2,000,000,000 both before and after tax is added.
constexpr double kAmountLimit = 2'000'000'000.0;
// An item of this kind is refused by ChooseItem while editing a receipt line.
constexpr int kTransferKind = 2;
constexpr int kMemoRowsShown = 7;
constexpr std::size_t kMemoLimit = 50;
constexpr const char16_t* kOverLimit = u"±20億を超える金額となる数値は入力できません。";
constexpr const char16_t* kQuantityBelowOne =
    u"数量の最小単位は1です。\n数量が1未満となる値は入力できません。";
constexpr const char16_t* kNoItemHint = u"左・右のボタンで品名を選択";
constexpr const char16_t* kNoShop = u"お店を選択(任意)";
constexpr const char16_t* kNoAccount = u"対象口座を選択";
constexpr const char16_t* kNoTag = u"タグを選択";
constexpr const char16_t* kNoMemo = u"-- 選択しない --";
const QColor kActiveFieldColor(0xFF, 0xF0, 0xC0);

// AssignDateOnly copies only the date part of date into a zeroed value, so the result carries no
// time part.
PackedDate DateWithoutTime(PackedDate date) {
    PackedDate plain = 0;
    AssignDateOnly(plain, date);
    return plain;
}

// A function-local static: it is created on first use, and SetEntryChoosers replaces it as a
// whole.
EntryChoosers& Choosers() {
    static EntryChoosers choosers;
    return choosers;
}

QFrame* FieldPanel(QWidget* parent, const char* name) {
    QFrame* panel = MakePanel(parent, name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    return panel;
}

// Each number field holds at most 14 characters, and FilterAmountInput limits what can be typed
// into it.
QLineEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setAlignment(Qt::AlignRight);
    edit->setInputMethodHints(Qt::ImhPreferNumbers);
    edit->setMaxLength(14);
    FilterAmountInput(edit);
    return edit;
}

// The day buttons are checkable so that the exclusive group can show which day the date is.
QToolButton* DayButton(QWidget* parent, const char* name, std::u16string_view text) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(QText(text));
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

// The shop, account or tag picker when none is installed: a menu of the
// book's records of the kind.
M_TAG* PickFromMenu(dzCARGO& book, QWidget* parent, QPoint at, std::int32_t kind) {
    QMenu menu(parent);
    std::vector<M_TAG*> records;
    // Shops and the tag kind used by the tag button (73) come from the shops list; any other kind
    // gets the visible accounts.
    if (kind == RecordKind::Shop || kind == 73)
        records = book.Shops().BuildNamedArray(kind);
    else
        records = book.Accounts().VisibleAccounts();
    for (M_TAG* record : records) {
        const std::u16string name = kind == 38 ? book.Accounts().GetAccountName(record->id)
                                               : BookShops::GetRecordText(record);
        QAction* action = menu.addAction(QText(name));
        // Each action carries its record id, and the chosen id is matched back against the same
        // list; a dismissed menu gives null.
        action->setData(QVariant::fromValue(static_cast<qulonglong>(record->id)));
    }
    QAction* chosen = menu.exec(at);
    if (chosen == nullptr)
        return nullptr;
    const auto id = static_cast<std::int32_t>(chosen->data().toULongLong());
    for (M_TAG* record : records)
        if (record->id == id)
            return record;
    return nullptr;
}

} // namespace

void SetEntryChoosers(EntryChoosers choosers) {
    Choosers() = std::move(choosers);
}

const EntryChoosers& GetEntryChoosers() {
    return Choosers();
}

// Only the controls are built here; they are filled on first show, so SetRecord and SetMode called
// before exec still take effect.
TEditGoodsForm::TEditGoodsForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("EditGoodsForm"));
    setWindowTitle(QText(u"家計簿データの編集"));
    BuildControls();
}

void TEditGoodsForm::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(4);
    titlePanel_ = Named(new QLabel(this), "PnlTitle");
    titlePanel_->setAutoFillBackground(true);
    titlePanel_->setMinimumHeight(26);
    QFont bold = titlePanel_->font();
    bold.setBold(true);
    titlePanel_->setFont(bold);
    outer->addWidget(titlePanel_);

    datePanel_ = FieldPanel(this, "PnlIptDate");
    dateButton_ = MakeButton(datePanel_, "BtnDate", u"", true);
    dateButton_->setMinimumWidth(
        dateButton_->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00(WW)")) + 24);
    todayButton_ = DayButton(datePanel_, "BtnToday", u"今日");
    yesterdayButton_ = DayButton(datePanel_, "BtnLastDay", u"昨日");
    // The hidden button is in the exclusive group so that ShowDate can check it and uncheck both
    // today and yesterday for any other date.
    otherDayButton_ = DayButton(datePanel_, "BtnDummy", u"");
    otherDayButton_->hide();
    dayButtons_ = new QButtonGroup(this);
    dayButtons_->setExclusive(true);
    for (QToolButton* button : {todayButton_, yesterdayButton_, otherDayButton_})
        dayButtons_->addButton(button);
    auto* dateCaption = new QLabel(QText(u"日付"), datePanel_);
    datePanel_->layout()->addWidget(dateCaption);
    datePanel_->layout()->addWidget(dateButton_);
    datePanel_->layout()->addWidget(todayButton_);
    datePanel_->layout()->addWidget(yesterdayButton_);
    static_cast<QHBoxLayout*>(datePanel_->layout())->addStretch(1);
    outer->addWidget(datePanel_);

    auto* goodsRow = new QHBoxLayout;
    selectGoodsButton_ = MakeButton(this, "BtnSelectGoods", u"品名", true);
    goodsEdit_ = Named(new QLineEdit(this), "EditGoods");
    // The item field is read-only and takes no focus; a left click on it opens the item picker
    // through eventFilter.
    goodsEdit_->setReadOnly(true);
    goodsEdit_->setPlaceholderText(QText(kNoItemHint));
    goodsEdit_->setFocusPolicy(Qt::NoFocus);
    goodsEdit_->setCursor(Qt::PointingHandCursor);
    goodsEdit_->installEventFilter(this);
    goodsButton_ = MakeButton(this, "BtnGoods", u"検索", true);
    goodsButton_->installEventFilter(this);
    goodsRow->addWidget(selectGoodsButton_);
    goodsRow->addWidget(goodsEdit_, 1);
    goodsRow->addWidget(goodsButton_);
    outer->addLayout(goodsRow);

    auto* numbers = new QHBoxLayout;
    moneyPanel_ = FieldPanel(this, "PnlMoney");
    moneyButton_ = MakeButton(moneyPanel_, "BtnMoney", u"金額", true);
    moneyEdit_ = NumberEdit(moneyPanel_, "EditMoney");
    moneyPanel_->layout()->addWidget(moneyButton_);
    moneyPanel_->layout()->addWidget(moneyEdit_);
    taxPanel_ = FieldPanel(this, "PnlTax");
    taxEdit_ = NumberEdit(taxPanel_, "EditTax");
    taxPanel_->layout()->addWidget(new QLabel(QText(u"税"), taxPanel_));
    taxPanel_->layout()->addWidget(taxEdit_);
    // The tax panel appears only when FormShow finds a stored tax in the record.
    taxPanel_->hide();
    valuePanel_ = FieldPanel(this, "PnlValue");
    valueButton_ = MakeButton(valuePanel_, "BtnValue", u"数量", true);
    valueEdit_ = NumberEdit(valuePanel_, "EditValue");
    valuePanel_->layout()->addWidget(valueButton_);
    valuePanel_->layout()->addWidget(valueEdit_);
    calcButton_ = Named(new QToolButton(this), "BtnCalc");
    calcButton_->setText(QText(u"電卓"));
    calcButton_->setCheckable(true);
    calcButton_->setFocusPolicy(Qt::NoFocus);
    numbers->addWidget(moneyPanel_, 2);
    numbers->addWidget(taxPanel_, 1);
    numbers->addWidget(valuePanel_, 1);
    numbers->addWidget(calcButton_);
    outer->addLayout(numbers);
    // The filter drives the calculator, the panel colour and Enter-to-next-field for these three
    // fields.
    for (QLineEdit* field : {moneyEdit_, taxEdit_, valueEdit_})
        field->installEventFilter(this);

    auto* choosers = new QHBoxLayout;
    shopButton_ = MakeButton(this, "BtnShop", kNoShop, true);
    accountButton_ = MakeButton(this, "BtnAccount", kNoAccount, true);
    tagButton_ = MakeButton(this, "BtnGroup", kNoTag, true);
    choosers->addWidget(accountButton_, 1);
    choosers->addWidget(shopButton_, 1);
    choosers->addWidget(tagButton_, 1);
    outer->addLayout(choosers);

    auto* memoRow = new QHBoxLayout;
    memoButton_ = MakeButton(this, "BtnMemo", u"メモ", true);
    memoEdit_ = Named(new QLineEdit(this), "EditMemo");
    memoEdit_->setMaxLength(static_cast<int>(kMemoLimit));
    memoEdit_->installEventFilter(this);
    memoRow->addWidget(memoButton_);
    memoRow->addWidget(memoEdit_, 1);
    outer->addLayout(memoRow);
    memoHistory_ = Named(new QListWidget(this), "LstMemoHistory");
    memoHistory_->hide();
    memoHistory_->installEventFilter(this);

    fixDataPanel_ = FieldPanel(this, "PnlFixData");
    monthCombo_ = Named(new QComboBox(fixDataPanel_), "MonthComboBox");
    monthCombo_->addItem(QText(u"毎月"));
    // The combo index is the month number itself, with index 0 for the first row; BtnOkClick packs
    // the index straight into the date's month.
    for (int m = 1; m <= 12; ++m)
        monthCombo_->addItem(QString::number(m) + QText(u"月"));
    dayCombo_ = Named(new QComboBox(fixDataPanel_), "DayComboBox");
    dayCombo_->addItem(QText(u"月末"));
    // In the same way, the day index is the day number, and index 0 is the first row.
    for (int d = 1; d <= 31; ++d)
        dayCombo_->addItem(QString::number(d) + QText(u"日"));
    moveCombo_ = Named(new QComboBox(fixDataPanel_), "MoveComboBox");
    // Indexes 0 to 2 are the holiday shift values stored by StoreFixedChargeFields.
    moveCombo_->addItems({QText(u"移動しない"), QText(u"翌営業日"), QText(u"前営業日")});
    fixDataPanel_->layout()->addWidget(new QLabel(QText(u"周期"), fixDataPanel_));
    fixDataPanel_->layout()->addWidget(monthCombo_);
    fixDataPanel_->layout()->addWidget(dayCombo_);
    fixDataPanel_->layout()->addWidget(moveCombo_);
    fixDataPanel_->hide();
    outer->addWidget(fixDataPanel_);
    fixPanel_ = FieldPanel(this, "PnlFix");
    fixedRadio_ = Named(new QRadioButton(QText(u"確定額"), fixPanel_), "RadioFixed");
    roughRadio_ = Named(new QRadioButton(QText(u"概算額"), fixPanel_), "RadioRough");
    fixedRadio_->setChecked(true);
    fixPanel_->layout()->addWidget(fixedRadio_);
    fixPanel_->layout()->addWidget(roughRadio_);
    fixPanel_->hide();
    outer->addWidget(fixPanel_);
    autoCheck_ =
        Named(new QCheckBox(QText(u"月始めに自動入力する(入力前に確認します)"), this), "CheckAuto");
    autoCheck_->hide();
    outer->addWidget(autoCheck_);
    fixCheck_ = Named(new QCheckBox(QText(u"概算額を確定する"), this), "CheckFix");
    fixCheck_->hide();
    outer->addWidget(fixCheck_);

    auto* bottom = new QHBoxLayout;
    helpLink_ =
        Named(new QLabel(QStringLiteral("<a href=\"help_14b\">%1</a>").arg(QText(u"ヘルプ")), this),
              "LinkHelp");
    helpLink_->setTextFormat(Qt::RichText);
    okButton_ = MakeButton(this, "BtnOk", u"OK", false);
    // OK is neither default nor auto-default, so Enter in a field never triggers it; eventFilter
    // handles Enter instead.
    okButton_->setDefault(false);
    okButton_->setAutoDefault(false);
    cancelButton_ = MakeButton(this, "BtnCancel", u"キャンセル", true);
    cancelButton_->setAutoDefault(false);
    bottom->addWidget(helpLink_);
    bottom->addStretch(1);
    bottom->addWidget(okButton_);
    bottom->addWidget(cancelButton_);
    outer->addLayout(bottom);

    connect(okButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnOkClick);
    connect(cancelButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnCancelClick);
    connect(moneyButton_, &QPushButton::clicked, this, [this] { EditModeClick(moneyButton_); });
    connect(valueButton_, &QPushButton::clicked, this, [this] { EditModeClick(valueButton_); });
    connect(goodsButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnGoodsClick);
    connect(selectGoodsButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnSelectGoodsClick);
    connect(shopButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnShopClick);
    connect(accountButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnAccountClick);
    connect(tagButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnGroupClick);
    connect(memoButton_, &QPushButton::clicked, this, &TEditGoodsForm::BtnMemoClick);
    connect(calcButton_, &QToolButton::clicked, this, &TEditGoodsForm::BtnCalcClick);
    connect(dateButton_, &QPushButton::clicked, this, [this] {
        MDateForm().ShowDatePickerAt(dateButton_, date_, true,
                                     [this](PackedDate picked) { BtnDateClick(picked); });
    });
    connect(todayButton_, &QToolButton::clicked, this, &TEditGoodsForm::BtnTodayClick);
    connect(yesterdayButton_, &QToolButton::clicked, this, &TEditGoodsForm::BtnLastDayClick);
    connect(helpLink_, &QLabel::linkActivated, this, &TEditGoodsForm::LinkHelpLinkClick);
    connect(memoHistory_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PickMemo(memoHistory_->row(item)); });
}

void TEditGoodsForm::showEvent(QShowEvent* event) {
    // The shown_ flag makes FormShow run only on the first show, not each time the dialog
    // reappears.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- showing

void TEditGoodsForm::FormShow() {
    for (QWidget* field : {static_cast<QWidget*>(goodsEdit_), static_cast<QWidget*>(moneyEdit_),
                           static_cast<QWidget*>(valueEdit_), static_cast<QWidget*>(taxEdit_),
                           static_cast<QWidget*>(memoEdit_)})
        SetControlFont(field, font());
    // Calculator mode is a bit of the book's view settings, shared with other forms and rewritten
    // by BtnCalcClick.
    calculatorMode_ = book_.GetViewSettings().inputStyle & kCalculatorOn;
    calcButton_->setChecked(calculatorMode_ != 0);
    // A mode above kItemIdBase carries an item id: the item is preselected and the form works as a
    // plain entry.
    if (mode_ > kItemIdBase) {
        item_ = book_.ItemTree().FindById(mode_);
        mode_ = kEntry;
    }
    std::int32_t shopId = 0;
    std::int32_t accountId = 0;
    std::int32_t tagId = 0;
    if (record_ != nullptr) {
        date_ = static_cast<PackedDate>(record_->sortKey);
        // A plain-entry record whose packed date has month and day 0 holds a mode instead of a
        // date; this reverses BtnOkClick's storing of mode_ as the date.
        if (mode_ == kEntry && DateDay(date_) == 0 && DateMonth(date_) == 0)
            mode_ = DateTimeCode(date_);
        const DvData body = ReadEntryBody(record_).value_or(DvData{});
        item_ = book_.ItemNames().GetEntryItem(record_);
        std::int32_t shown = body.amount;
        // The amount field shows the amount before tax. A body of 1100 with 100 tax shows 1000 and
        // 100, and BtnOkClick adds them back to 1100.
        if (body.includedTax != 0) {
            shown = body.amount - body.includedTax;
            taxEdit_->setText(QString::number(body.includedTax));
            taxShown_ = true;
            taxPanel_->show();
        }
        moneyEdit_->setText(QString::number(shown));
        // The absolute value is shown because a negative quantity marks an estimated amount.
        valueEdit_->setText(QString::number(std::abs(body.quantity)));
        // A tag or shop id is kept only when the book still finds a record for it; otherwise the
        // button starts empty.
        if (book_.Shops().GetShopOrTagText(body.tagId, 73))
            tagId = body.tagId;
        if (book_.Shops().GetShopOrTagText(body.shopId, RecordKind::Shop))
            shopId = body.shopId;
        accountId = body.accountId;
        if (body.memoId != 0)
            memoEdit_->setText(QText(book_.GetString(body.memoId)));
        estimated_ = body.quantity < 0;
        // With the amount disabled, FocusAmountField sends focus to the quantity field instead.
        if (body.entryFlags == DvData::kImported)
            moneyEdit_->setEnabled(false);
    } else {
        date_ = book_.CurrentDate();
        moneyEdit_->setText(QStringLiteral("0"));
        valueEdit_->setText(QStringLiteral("1"));
    }
    goodsEdit_->setText(item_ != nullptr ? QText(item_->Text().View()) : QString());
    // Preset values override both the record's values and the new-entry defaults.
    if (presetAmount_)
        moneyEdit_->setText(*presetAmount_);
    if (presetQuantity_)
        valueEdit_->setText(*presetQuantity_);
    SetTagOf(shopButton_, shopId);
    SetTagOf(accountButton_, accountId);
    SetTagOf(tagButton_, tagId);
    if (auto name = book_.Shops().GetShopOrTagText(tagId, 73))
        tagButton_->setText(QText(*name));
    SetTagOf(taxPanel_, taxShown_ ? 1 : 0);

    switch (mode_) {
    case kFixedCharge:
        titlePanel_->setText(QText(u" 固定費データの編集"));
        fixDataPanel_->show();
        fixPanel_->show();
        autoCheck_->show();
        memoEdit_->setEnabled(false);
        memoButton_->setEnabled(false);
        ShowFixedChargeFields();
        break;
    case kUsualGoods:
        titlePanel_->setText(QText(u" いつもの買物データの編集"));
        break;
    // Receipt lines carry no shop or account, so both are cleared and locked.
    case kReceiptLine:
        titlePanel_->setText(QText(u" レシートデータの編集"));
        shopButton_->setEnabled(false);
        accountButton_->setEnabled(false);
        SetTagOf(shopButton_, 0);
        SetTagOf(accountButton_, 0);
        break;
    default:
        if (record_ == nullptr) {
            titlePanel_->setText(QText(u" 家計簿データの新規作成"));
        } else if (estimated_) {
            titlePanel_->setText(QText(u" 家計簿データの編集(概算額の確定)"));
            // Editing an estimated entry offers to confirm it, checked by default; BtnOkClick
            // keeps the quantity negative only if the box is unchecked.
            fixCheck_->setChecked(true);
            fixCheck_->show();
        } else {
            titlePanel_->setText(QText(u" 家計簿データの編集"));
        }
        break;
    }
    datePanel_->setVisible(mode_ == kEntry);
    if (mode_ == kEntry)
        ShowDate();
    SetShopAndAccount();
    UpdateInputCaptions();
    // OK stays disabled until an item is chosen, here or in ChooseItem.
    okButton_->setEnabled(item_ != nullptr);
    FocusAmountField();
}

void TEditGoodsForm::ShowFixedChargeFields() {
    // A new fixed charge starts on the first row of each combo with automatic entry available.
    if (record_ == nullptr) {
        monthCombo_->setCurrentIndex(0);
        dayCombo_->setCurrentIndex(0);
        moveCombo_->setCurrentIndex(0);
        autoCheck_->setEnabled(true);
        return;
    }
    const DvData body = ReadEntryBody(record_).value_or(DvData{});
    const PackedDate cycle = static_cast<PackedDate>(record_->sortKey);
    // The months of every other month have no entry of their own here: the
    // list shows none and the cycle stays as it is unless one is chosen.
    const int month = DateMonth(cycle);
    monthCombo_->setCurrentIndex(month <= 12 ? month : -1);
    // The day index is the stored day itself, so a day of 0 selects the first row.
    dayCombo_->setCurrentIndex(DateDay(cycle));
    // The remainder by 3 keeps the index within the three rows of the move combo.
    moveCombo_->setCurrentIndex(FixedCharge::HolidayShift(body) % 3);
    const std::span<const std::uint8_t> bytes = ReadFullBody(record_);
    if (body.quantity == 0)
        valueEdit_->setText(QStringLiteral("1"));
    // A zero byte at the amount-kind position means an approximate amount.
    const bool rough = bytes[FixedCharge::kAmountKindAt] == 0;
    (rough ? roughRadio_ : fixedRadio_)->setChecked(true);
    autoCheck_->setChecked(bytes[FixedCharge::kAutomaticAt] != 0);
    // The automatic option can be changed only while the active byte is set;
    // StoreFixedChargeFields passes that enabled state back.
    autoCheck_->setEnabled(bytes[FixedCharge::kActiveAt] != 0);
}

void TEditGoodsForm::ShowDate() {
    // The text is a zero-padded year/month/day followed by the weekday name in brackets.
    const QString text =
        QString::asprintf("%04d/%02d/%02d", DateYear(date_), DateMonth(date_), DateDay(date_)) +
        QStringLiteral("(") + QText(WeekdayName(date_, 0)) + QStringLiteral(")");
    dateButton_->setText(text);
    const PackedDate today = GetNow(false);
    const PackedDate yesterday = DateSubDays(today, 1);
    // Exactly one day button is checked: today, yesterday or the hidden one for any other date.
    if (DateEqual(date_, today))
        todayButton_->setChecked(true);
    else if (DateEqual(date_, yesterday))
        yesterdayButton_->setChecked(true);
    else
        otherDayButton_->setChecked(true);
}

void TEditGoodsForm::SetShopAndAccount() {
    // Shop and account ids live in the buttons' tags; the captions are rebuilt from them, with a
    // placeholder when no shop is found or the account id is below 1.
    const std::int32_t shop = TagOf(shopButton_);
    const std::optional<std::u16string> shopName =
        book_.Shops().GetShopOrTagText(shop, RecordKind::Shop);
    shopButton_->setText(QText(shopName ? *shopName : std::u16string(kNoShop)));
    const std::int32_t account = TagOf(accountButton_);
    accountButton_->setText(account < 1 ? QText(kNoAccount)
                                        : QText(book_.Accounts().GetAccountName(account)));
}

void TEditGoodsForm::UpdateInputCaptions() {
    const QString amount = taxShown_ ? QText(u"税別") : QText(u"金額");
    // Three input modes: amount and quantity, unit price and quantity, or amount and unit price.
    // The captions name what each field means, and valueEdit_'s tag records the mode.
    moneyButton_->setText(inputMode_ == kPriceQuantity ? QText(u"単価") : amount);
    valueButton_->setText(inputMode_ == kAmountPrice ? QText(u"単価") : QText(u"数量"));
    SetTagOf(valueEdit_, inputMode_);
}

void TEditGoodsForm::EditModeClick(QPushButton* sender) {
    // Each caption button toggles its own field between its plain meaning and unit price; a click
    // from the other button's price mode switches straight to this one's.
    if (sender == moneyButton_)
        inputMode_ = inputMode_ == kPriceQuantity ? kAmountQuantity : kPriceQuantity;
    else if (sender == valueButton_)
        inputMode_ = inputMode_ == kAmountPrice ? kAmountQuantity : kAmountPrice;
    UpdateInputCaptions();
}

// ---------------------------------------------------------------- OK

std::optional<std::int32_t> TEditGoodsForm::ReadTax(std::int32_t amount) {
    const std::optional<double> typed = ReadAmountText(taxEdit_->text().toStdU16String());
    // An empty or unreadable tax counts as 0, and a typed value is cut to whole units.
    const double tax = typed ? std::trunc(*typed) : 0.0;
    // A tax is accepted only when 0 ≤ tax < amount, so a negative amount takes no tax. A refusal
    // only moves focus, with no message.
    if (tax < 0 || tax >= amount) {
        taxEdit_->setFocus();
        return std::nullopt;
    }
    return static_cast<std::int32_t>(tax);
}

void TEditGoodsForm::BtnOkClick() {
    HideCalculator();
    const int first = ReadNumberEdit(moneyEdit_, kNumberAny);
    // An amount of 0 is refused by moving focus back; the value field must read at least 1.
    if (first == 0) {
        moneyEdit_->setFocus();
        return;
    }
    const int second = ReadNumberEdit(valueEdit_, kNumberPositive);
    if (second < 1) {
        valueEdit_->setFocus();
        return;
    }
    double amount = first;
    double quantity = second;
    // In unit-price modes the amount or the quantity is derived. For example, a price of 150 × 3
    // gives 450, and 1000 / 250 gives a quantity of 4.
    if (inputMode_ == kPriceQuantity)
        amount = quantity * first;
    else if (inputMode_ == kAmountPrice)
        quantity = std::fabs(static_cast<double>(first)) / second;
    if (std::fabs(amount) > kAmountLimit) {
        ShowMessageBox(kOverLimit, nullptr, kMessageInfo);
        return;
    }
    // A derived quantity such as 100 / 300 ≈ 0.33 is refused; 1000 / 300 ≈ 3.33 passes and is cut
    // to 3 below.
    if (quantity < 1) {
        ShowMessageBox(kQuantityBelowOne, nullptr, kMessageInfo);
        return;
    }
    std::int32_t tax = 0;
    if (taxShown_) {
        const std::optional<std::int32_t> read = ReadTax(static_cast<std::int32_t>(amount));
        if (!read)
            return;
        tax = *read;
        // The tax goes on top: the sum must stay within the limit too.
        if (std::fabs(amount + tax) > kAmountLimit) {
            ShowMessageBox(kOverLimit, nullptr, kMessageInfo);
            return;
        }
        amount += tax;
    }

    // An existing record's body is the base, so fields this form does not edit keep their stored
    // values.
    DvData body = record_ != nullptr ? ReadEntryBody(record_).value_or(DvData{}) : DvData{};
    amount_ = static_cast<std::int32_t>(std::trunc(amount));
    quantity_ = static_cast<std::int32_t>(std::trunc(quantity));
    tax_ = tax;
    switch (mode_) {
    case kEntry:
        body.date = DateWithoutTime(date_);
        break;
    case kFixedCharge: {
        const PackedDate old = record_ != nullptr ? static_cast<PackedDate>(record_->sortKey) : 0;
        // An index of -1 (no row chosen) keeps the old month or day from the record's date.
        const int month =
            monthCombo_->currentIndex() >= 0 ? monthCombo_->currentIndex() : DateMonth(old);
        const int day = dayCombo_->currentIndex() >= 0 ? dayCombo_->currentIndex() : DateDay(old);
        body.date = PackDate(kNoParticularYear, month, day);
        break;
    }
    default:
        // Usual-goods and receipt-line records store the mode value itself as their date.
        body.date = static_cast<PackedDate>(mode_);
        break;
    }
    switch (mode_) {
    case kFixedCharge:
        body.entryFlags = DvData::kFixedCharge;
        break;
    case kUsualGoods:
        body.entryFlags = DvData::kUsualGoods;
        break;
    case kReceiptLine:
        body.entryFlags = DvData::kReceiptLine;
        break;
    default:
        // Plain and receipt-line flags become user-entered; any other flag, such as imported, is
        // kept.
        if (body.entryFlags == DvData::kPlain || body.entryFlags == DvData::kReceiptLine)
            body.entryFlags = DvData::kByUser;
        break;
    }
    body.itemId = item_ != nullptr ? item_->id : 0;
    body.amount = amount_;
    body.quantity = quantity_;
    body.includedTax = tax_;
    body.tagId = TagOf(tagButton_);
    body.shopId = TagOf(shopButton_);
    body.accountId = TagOf(accountButton_);
    // An entry with no account chosen goes to the first visible account, if there is one.
    if (body.accountId == 0 && !book_.Accounts().VisibleAccounts().empty())
        body.accountId = book_.Accounts().VisibleAccounts().front()->id;
    const std::u16string memoText = memoEdit_->text().toStdU16String();
    // The memo is passed only when typed or picked, so an untouched memo is not rewritten.
    const std::u16string* memo = memoEdit_->isModified() ? &memoText : nullptr;
    // Room is checked before anything is written, so a full book changes nothing.
    if (!book_.Ledger().HasRoomForEntry(record_, memo)) {
        // The dialog stays open with what was typed; the book as it was.
        book_.GetPrompts().Tell(kBookFullMessage);
        return;
    }

    if (mode_ != kEntry) {
        record_ = book_.Ledger().ApplyEntryEdit(record_, body, memo);
        // The switches are stored only when ApplyEntryEdit returned a record.
        if (mode_ == kFixedCharge && record_ != nullptr)
            StoreFixedChargeFields(*record_);
    } else {
        if (estimated_ && !fixCheck_->isChecked())
            body.quantity = -quantity_;
        record_ = book_.EditBuffers().EditEntry(record_, body, memo);
    }
    accept();
}

void TEditGoodsForm::StoreFixedChargeFields(M_TAG& saved) {
    FixedChargeSwitches switches;
    switches.estimate = roughRadio_->isChecked();
    // An unselected move combo (-1) is stored as shift 0.
    switches.holidayShift = std::max(0, moveCombo_->currentIndex());
    switches.setActive = autoCheck_->isEnabled();
    switches.automatic = autoCheck_->isChecked();
    StoreFixedChargeSwitches(book_, saved, switches);
}

void TEditGoodsForm::BtnCancelClick() {
    HideCalculator();
    // Clearing the record makes Record() return null after a cancel.
    record_ = nullptr;
    reject();
}

// ---------------------------------------------------------------- items

void TEditGoodsForm::ChooseItem(TNode* chosen) {
    // A null pick or a refused item leaves the current item in place; focus still moves and OK is
    // re-evaluated.
    if (chosen != nullptr && !(mode_ == kReceiptLine && chosen->Kind() == kTransferKind)) {
        item_ = chosen;
        goodsEdit_->setText(QText(item_->Text().View()));
    }
    FocusAmountField();
    platform::ImeOff(moneyEdit_);
    okButton_->setEnabled(item_ != nullptr);
}

void TEditGoodsForm::FocusAmountField() {
    QLineEdit* field = moneyEdit_->isEnabled() ? moneyEdit_ : valueEdit_;
    field->setFocus();
}

void TEditGoodsForm::BtnGoodsClick() {
    const EntryChoosers& choosers = GetEntryChoosers();
    if (!choosers.searchItem)
        return;
    const std::u16string text = item_ != nullptr ? item_->Text().Str() : std::u16string();
    // The search starts from the current item's text and may register a new name only for a new
    // record.
    ChooseItem(choosers.searchItem(this, text, item_, record_ == nullptr));
}

void TEditGoodsForm::BtnSelectGoodsClick() {
    const EntryChoosers& choosers = GetEntryChoosers();
    if (!choosers.pickItem)
        return;
    const QPoint corner = selectGoodsButton_->mapToGlobal(
        QPoint(selectGoodsButton_->width(), selectGoodsButton_->height()));
    ChooseItem(choosers.pickItem(this, corner, item_));
}

// ---------------------------------------------------------------- shop, account, tag

namespace {

M_TAG* PickNote(dzCARGO& book, QWidget* button, std::int32_t kind, std::int32_t current) {
    // Pickers open just below their button; with no picker installed, a menu of the book's records
    // is shown.
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    const EntryChoosers& choosers = GetEntryChoosers();
    if (choosers.pickNote)
        return choosers.pickNote(button, at, kind, current);
    return PickFromMenu(book, button, at, kind);
}

} // namespace

void TEditGoodsForm::BtnShopClick() {
    M_TAG* shop = PickNote(book_, shopButton_, RecordKind::Shop, TagOf(shopButton_));
    if (shop == nullptr)
        return;
    SetTagOf(shopButton_, shop->id);
    // Choosing a shop also selects the account last used there, if any.
    if (const std::int32_t account = book_.Shops().GetLastAccountAtShop(shop->id); account != 0)
        SetTagOf(accountButton_, account);
    SetShopAndAccount();
}

void TEditGoodsForm::BtnAccountClick() {
    if (M_TAG* account = PickNote(book_, accountButton_, 38, TagOf(accountButton_))) {
        SetTagOf(accountButton_, account->id);
        SetShopAndAccount();
    }
}

void TEditGoodsForm::BtnGroupClick() {
    if (M_TAG* tag = PickNote(book_, tagButton_, 73, TagOf(tagButton_))) {
        SetTagOf(tagButton_, tag->id);
        tagButton_->setText(QText(BookShops::GetRecordText(tag)));
    }
}

// ---------------------------------------------------------------- memo

void TEditGoodsForm::BtnMemoClick() {
    if (item_ == nullptr)
        return;
    memoHistory_->clear();
    // Row 0 is the "none" entry; choosing it leaves the memo as it is.
    memoHistory_->addItem(QText(kNoMemo));
    for (const std::u16string& memo : RecentItemMemos(book_, item_->id))
        memoHistory_->addItem(QText(memo));
    // The row height falls back to the memo field's height when the list reports none.
    const int rowHeight =
        memoHistory_->sizeHintForRow(0) > 0 ? memoHistory_->sizeHintForRow(0) : memoEdit_->height();
    const int rows = std::min(memoHistory_->count(), kMemoRowsShown);
    const QPoint at = memoEdit_->mapTo(this, QPoint(0, memoEdit_->height()));
    // The list is placed just under the memo field, in dialog coordinates, showing at most 7 rows
    // plus a small margin.
    memoHistory_->setGeometry(at.x(), at.y(), memoEdit_->width(), rows * rowHeight + 4);
    memoHistory_->raise();
    memoHistory_->show();
    memoHistory_->setCurrentRow(0);
    memoHistory_->setFocus();
}

void TEditGoodsForm::PickMemo(int row) {
    if (row > 0 && row < memoHistory_->count()) {
        memoEdit_->setText(memoHistory_->item(row)->text());
        // setText does not set the modified flag, so it is set here; otherwise BtnOkClick would
        // not pass the picked memo.
        memoEdit_->setModified(true);
    }
    memoHistory_->hide();
    memoEdit_->setFocus();
}

// ---------------------------------------------------------------- calculator and fields

void TEditGoodsForm::BtnCalcClick() {
    calculatorMode_ = calcButton_->isChecked() ? kCalculatorOn : 0;
    if (calculatorMode_ == 0)
        HideCalculator();
    ViewSettings& view = book_.GetViewSettings();
    // Only the calculator bit is replaced; the other input-style bits are kept, and changed marks
    // the settings for saving.
    view.inputStyle =
        static_cast<std::uint8_t>((view.inputStyle & ~kCalculatorOn) | calculatorMode_);
    view.changed = 1;
}

QFrame* TEditGoodsForm::PanelOf(QLineEdit* field) const {
    // Any field other than the money or tax field maps to the value panel.
    return field == moneyEdit_ ? moneyPanel_ : field == taxEdit_ ? taxPanel_ : valuePanel_;
}

QWidget* TEditGoodsForm::FieldAfter(QLineEdit* field) const {
    // Focus moves money → tax when the tax is shown, otherwise → value; from value it moves to the
    // memo, or to OK when the memo is disabled.
    if (field == moneyEdit_)
        return taxShown_ ? static_cast<QWidget*>(taxEdit_) : valueEdit_;
    if (field == taxEdit_)
        return valueEdit_;
    return memoEdit_->isEnabled() ? static_cast<QWidget*>(memoEdit_) : okButton_;
}

void TEditGoodsForm::PopUpCalculator(QLineEdit* field) {
    const QPoint at = field->mapToGlobal(QPoint(field->width() + 2, 0));
    // The calculator opens to the right of the field and reports back through CalculatorSent.
    ShowCalculatorAt(field, at, TMCalcForm::kStartAsResult,
                     [this, field] { CalculatorSent(field); });
}

void TEditGoodsForm::CalculatorSent(QLineEdit* field) {
    QWidget* next = FieldAfter(field);
    // The calculator is its own window, so the dialog is activated again before focus moves on.
    activateWindow();
    next->setFocus();
}

void TEditGoodsForm::NumberFieldEnter(QLineEdit* field) {
    activeField_ = field;
    // In calculator mode the field's panel is coloured and the calculator opens; otherwise the
    // text is selected so typing replaces it.
    if (calculatorMode_ != 0) {
        QPalette coloured = PanelOf(field)->palette();
        coloured.setColor(QPalette::Window, kActiveFieldColor);
        PanelOf(field)->setPalette(coloured);
        PopUpCalculator(field);
    } else {
        field->selectAll();
    }
}

void TEditGoodsForm::NumberFieldExit(QLineEdit* field) {
    // The calculator hides itself as the field is left, its numbers sent.
    PanelOf(field)->setPalette(palette());
}

bool TEditGoodsForm::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    const bool numberField = field == moneyEdit_ || field == taxEdit_ || field == valueEdit_;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // The item name shows what the picker chose: a click on it opens the picker.
        if (watched == goodsEdit_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The event is consumed so the read-only field does not handle the click itself.
            BtnSelectGoodsClick();
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (numberField)
            NumberFieldEnter(field);
        break;
    case QEvent::FocusOut: {
        // A field left for another window or a menu stays the current one
        // and keeps its colour (the calculator hides either way).
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (numberField && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            NumberFieldExit(field);
        else if (field == memoEdit_)
            platform::ImeOff(memoEdit_);
        else if (watched == memoHistory_)
            memoHistory_->hide();
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (numberField && enter) {
            FieldAfter(field)->setFocus();
            // From the value field Enter always lands on OK, even when the memo field is next.
            if (field == valueEdit_)
                okButton_->setFocus();
            return true;
        }
        if (watched == goodsButton_) {
            const QString text = key->text();
            const bool digit = text.size() == 1 && text.at(0).isDigit();
            // A digit typed on the search button starts a new amount with that digit; Tab also
            // jumps to the amount.
            if (digit || key->key() == Qt::Key_Tab) {
                moneyEdit_->setFocus();
                if (digit) {
                    moneyEdit_->clear();
                    moneyEdit_->insert(text);
                }
                return true;
            }
        }
        if (watched == memoHistory_) {
            if (enter) {
                // Enter picks the highlighted row, and Escape closes the list without changing the
                // memo.
                PickMemo(memoHistory_->currentRow());
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                memoHistory_->hide();
                memoEdit_->setFocus();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- date and help

void TEditGoodsForm::BtnDateClick(PackedDate picked) {
    // A picked date is stored without its time part.
    date_ = DateWithoutTime(picked);
    ShowDate();
}

void TEditGoodsForm::BtnTodayClick() {
    date_ = GetNow(false);
    ShowDate();
}

void TEditGoodsForm::BtnLastDayClick() {
    date_ = DateSubDays(GetNow(false), 1);
    ShowDate();
}

void TEditGoodsForm::LinkHelpLinkClick() {
    OpenHelpPageString(QStringLiteral("help_14b"));
}

M_TAG* ShowEditGoodsDialog(M_TAG* record, int mode, const QPoint* at) {
    dzCARGO* book = CurrentBook();
    // With no open book no dialog is shown and null is returned.
    if (book == nullptr)
        return nullptr;
    TEditGoodsForm form(*book, QApplication::activeWindow());
    // Record and mode are set before exec, so the first show's FormShow sees both.
    form.SetRecord(record);
    form.SetMode(mode);
    if (at != nullptr)
        form.move(*at);
    // The record written by BtnOkClick is returned only on accept; cancel returns null.
    return form.exec() == QDialog::Accepted ? form.Record() : nullptr;
}

} // namespace zl
