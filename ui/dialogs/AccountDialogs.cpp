/*
 * Dialogs over the book's accounts: a balance list, an editor for one account and its credit-card
 * terms, a chooser of a source and a destination for moving data, and the account list that opens
 * the editor and the chooser. The account list keeps its own copy of the order in rows_, and
 * moving rows only sets changed_. ApplyOrder writes that order to the book before every step that
 * rebuilds the book's lists (edit, create, delete, merge, close), so reordering is not lost.
 * ShowAccountBalances and ShowAccountList open the first and last dialogs on the current book.
 */
#include "ui/dialogs/AccountDialogs.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/JobProgress.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zl {
namespace {
// An existing item may lend its name to a new account only if it has this kind.
constexpr int kTransferKind = 2;
// Item nodes at this depth or above are groups. They are rolled up as groups, their names are not
// indented, and they cannot be taken as account names.
constexpr int kLastGroupDepth = 4;
// Positions in kKindCaptions and in the type combo. The record kind is RecordKind::CashAccount
// plus the position, so these must keep the captions' order.
constexpr int kEMoneyIndex = 1;
constexpr int kCardIndex = 3;
constexpr int kSavingsIndex = 4;
constexpr int kInvestmentIndex = 5;
// Items the user made have ids above this; the master file's are below.
constexpr std::int32_t kFirstUserItemId = 123'456'789;
// Used for both the balance and the change columns of the balance list.
constexpr std::u16string_view kBalanceFormat = u"#,### ;;'- '";

// In the order of the record kinds from CashAccount on. The type combo's index and the account
// kind convert by adding or subtracting RecordKind::CashAccount.
constexpr std::u16string_view kKindCaptions[] = {u"現金",       u"電子マネー", u"預貯金",
                                                 u"クレジット", u"貯蓄",       u"投資"};
// The name candidates offered when the type is electronic money.
constexpr std::u16string_view kCardNames[] = {
    u"Edy",    u"WAON",   u"nanaco", u"Suica",  u"PASMO",  u"Kitaca",     u"SAPICA", u"TOICA",
    u"manaca", u"PiTaPa", u"ICOCA",  u"SUGOCA", u"nimoca", u"はやかけん", u"PASPY",  u"IruCa"};
// Indexed by CardTerms::paymentMonth; the last entry marks a loan.
constexpr std::u16string_view kPaymentMonths[] = {u"当月", u"翌月", u"翌々月", u"ローン"};
// Indexed by CardTerms::holidayShift.
constexpr std::u16string_view kShifts[] = {u"移動しない", u"翌営業日", u"前営業日"};

// Example: 15 gives "15日", and CardTerms::kMonthEnd gives "月末".
std::u16string DayText(int day) {
    if (day == CardTerms::kMonthEnd)
        return u"月末";
    return QString::number(day).toStdU16String() + u"日";
}

// "月末", "1日" ... "28日".
void FillDays(QComboBox* combo) {
    // Twenty-nine entries, each at the index of the day it shows. The card-term code therefore
    // moves days in and out of these combos by index, and the editor's % 29 keeps a loaded day
    // inside the list.
    for (int day = 0; day <= 28; ++day)
        combo->addItem(QText(DayText(day)));
}

// Items are added in span order, so a combo index is a position in the span.
void FillTexts(QComboBox* combo, std::span<const std::u16string_view> texts) {
    for (std::u16string_view text : texts)
        combo->addItem(QText(text));
}

// Only looks like a link. The account list acts on its clicks through an event filter.
QLabel* LinkLabel(QWidget* parent, const char* name, std::u16string_view text) {
    auto* label = Named(new QLabel(QText(text), parent), name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    return label;
}

// The account grids keep their texts off the cell's lines by this much on
// each side, within the fitted text's own insets.
constexpr int kCellTextInset = 2;

// The inset is horizontal only. The text is drawn as one vertically centred line, fitted to the
// cell's width.
void PaintText(QPainter& painter, const GridCell& cell, unsigned align) {
    DrawFittedText(painter, cell.text.toStdU16String(),
                   cell.rect.adjusted(kCellTextInset, 0, -kCellTextInset, 0),
                   align | kDtVCenter | kDtSingleLine, kFitToWidth);
}
} // namespace

// Every account that is not a credit card gets a single space. A card whose body cannot be read
// uses a default AccountBody. A link that finds no account shows "口座不明". The payment month is
// clamped to 0..3, so a stored value of 7 reads as the loan entry rather than indexing past
// kPaymentMonths.
std::u16string AccountRemark(dzCARGO& book, const M_TAG& account) {
    if (account.kind != RecordKind::CreditCardAccount)
        return u" ";
    const AccountBody body = book.Accounts().GetAccountBody(account.id).value_or(AccountBody{});
    const CardTerms terms = CardTerms::Unpack(body.cardTerms);
    const std::u16string debit = book.Accounts().FindAccount(body.link) != nullptr
                                     ? book.Accounts().GetAccountName(body.link)
                                     : u"口座不明";
    return u"引落口座:" + debit + u" 引落日:" +
           std::u16string(kPaymentMonths[std::clamp(terms.paymentMonth, 0, 3)]) +
           DayText(terms.paymentDay) + u" 締日:" + DayText(terms.closingDay);
}

// ---------------------------------------------------------------- balances

TShowAccountForm::TShowAccountForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TShowAccountForm"));
    auto* column = new QVBoxLayout(this);
    grid_ = MakeGrid(this, "Grid", 4, 2, 1, 0);
    grid_->SetRowSelect(true);
    column->addWidget(grid_, 1);
    closeButton_ = MakeButton(this, "SpeedButton1", u"閉じる", true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    column->addLayout(buttons);
    // Cells are drawn by PaintCell, so negative figures can be drawn in red.
    grid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { PaintCell(painter, cell); });
    connect(closeButton_, &QPushButton::clicked, this, &TShowAccountForm::SpeedButton1Click);
}

// The grid is filled on every show, from the book as it is at that moment.
void TShowAccountForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// The font is capped at 11 points. Row heights and column widths are then measured at that font.
void TShowAccountForm::FormShow() {
    QFont font = grid_->font();
    if (font.pointSizeF() > 11)
        font.setPointSizeF(11);
    grid_->setFont(font);
    const int height = FontPixelHeight(grid_);
    grid_->SetDefaultRowHeight(height);
    const PackedDate today = Today();
    setWindowTitle(QText(u"口座残高一覧(" + FormatDate(today, u"/L") + u"現在)"));

    // One row per account item, then the accounts root, which is shown as the 総資産 total. If the
    // root is not found, its row stays blank because of the null check below.
    std::vector<TNode*> nodes(book_.Accounts().AccountItemList().begin(),
                              book_.Accounts().AccountItemList().end());
    nodes.push_back(book_.ItemTree().FindById(BookAccounts::kAccountsRootItemId));
    const int rows = static_cast<int>(nodes.size());
    // One extra row for the header.
    grid_->SetRowCount(rows + 1);
    const std::u16string_view headers[] = {u"", u"口　座", u"現在残高", u"前月比増減"};
    for (int c = 0; c < 4; ++c)
        grid_->SetText(c, 0, headers[c]);

    const int closingDay = book_.GetViewSettings().closingDay;
    PackedDate last = today;
    const PackedDate first = GetAccountingMonthRange(last, closingDay);
    const int month = AccountingMonthOf(today, closingDay);
    // The current accounting month's totals are summed up to today before any row reads them.
    book_.Totals().SumMonthlyTotals(first, today, true);
    // Two flags per grid row, balance at row*2 and change at row*2+1. The header row is included,
    // so cells index the vector by their own row number.
    negative_.assign(static_cast<std::size_t>(rows + 1) * 2, false);
    for (int r = 1; r <= rows; ++r) {
        TNode* node = nodes[static_cast<std::size_t>(r - 1)];
        grid_->SetText(0, r, QString::number(r));
        grid_->SetObjectPointer(1, r, node);
        if (node == nullptr)
            continue;
        const bool total = r == rows;
        QString name = QText(total ? std::u16string_view(u"総資産") : node->Text().View());
        // Accounts below group depth are indented by one full-width space under their group.
        if (node->depth > kLastGroupDepth)
            name.prepend(QText(u"　"));
        grid_->SetText(1, r, name);
        std::array<double, TotalsBlock::kSlots> row{};
        // Groups are rolled up as groups. Example: with month 3 the change is read from slot 5. A
        // carry of 1000 and a change of -200 show a balance of 800, and the change is drawn in
        // red.
        book_.Totals().RollUpTotalsWithCarry(node, row, 12, node->depth <= kLastGroupDepth);
        const double change = row[static_cast<std::size_t>(month + 2)];
        const double balance = row[TotalsBlock::kCarrySlot] + change;
        grid_->SetText(2, r, QText(FormatFloat(balance, kBalanceFormat)));
        grid_->SetText(3, r, QText(FormatFloat(change, kBalanceFormat)));
        negative_[static_cast<std::size_t>(r) * 2] = balance < 0;
        negative_[static_cast<std::size_t>(r) * 2 + 1] = change < 0;
    }
    grid_->SetColWidth(0, TextWidthOn(grid_, u" 18 "));
    const int figures = TextWidthOn(grid_, u" 888,888,888 ");
    grid_->SetColWidth(2, figures);
    grid_->SetColWidth(3, figures);
    // The name column is never narrower than 120 px.
    const int nameWidth = std::max(TextWidthOn(grid_, u"　メインの金融機関　"), 120);
    grid_->SetColWidth(1, nameWidth);
    // The grid asks for at most 24 rows of height; longer lists scroll.
    const int shownRows = std::min(rows + 1, 24);
    grid_->setMinimumSize(grid_->ColWidth(0) + nameWidth + 2 * figures + 8, shownRows * height + 8);
    adjustSize();
}

// The sums stay on the item nodes until the next pass releases them.
void TShowAccountForm::SpeedButton1Click() {
    accept();
}

void TShowAccountForm::PaintCell(QPainter& painter, const GridCell& cell) const {
    painter.fillRect(cell.rect, grid_->CellBackground(cell));
    const GridColors colors = grid_->Colors();
    QColor pen = cell.selected && !cell.fixed ? colors.selectedText : colors.text;
    if (!cell.fixed && cell.col >= 2) {
        // The bounds check covers cells painted before FormShow has sized negative_.
        const std::size_t at = static_cast<std::size_t>(cell.row) * 2 + (cell.col - 2);
        if (at < negative_.size() && negative_[at])
            pen = Qt::red;
    }
    painter.setPen(pen);
    // Headers are centred, names left-aligned, and figures right-aligned.
    const unsigned align = cell.fixed ? kDtCenter : (cell.col == 1 ? kDtLeft : kDtRight);
    PaintText(painter, cell, align);
}

// ---------------------------------------------------------------- editor

TEditAccountForm::TEditAccountForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TEditAccountForm"));
    setWindowTitle(QText(u"口座の編集"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    typeCombo_ = Named(new QComboBox(this), "CmbType");
    FillTexts(typeCombo_, kKindCaptions);
    kindCombo_ = Named(new QComboBox(this), "CmbKind");
    kindLabel_ = Named(new QLabel(QText(u"名称の候補"), this), "LblKind");
    nameEdit_ = Named(new QLineEdit(this), "EditName");
    // At most 128 characters.
    nameEdit_->setMaxLength(128);
    balanceEdit_ = Named(new QLineEdit(this), "EditBalance");
    // Names are typed with the input method, amounts without.
    platform::ImeOn(nameEdit_);
    platform::ImeOff(balanceEdit_);
    FilterAmountInput(balanceEdit_);
    form->addRow(QText(u"口座種別"), typeCombo_);
    form->addRow(kindLabel_, kindCombo_);
    form->addRow(QText(u"口座名"), nameEdit_);
    form->addRow(QText(u"初期残高"), balanceEdit_);
    column->addLayout(form);

    creditGroup_ =
        Named(new QGroupBox(QText(u" クレジット・ローンの返済条件 "), this), "GrpCredit");
    auto* credit = new QFormLayout(creditGroup_);
    debitCombo_ = Named(new QComboBox(creditGroup_), "CmbAccount");
    closeCombo_ = Named(new QComboBox(creditGroup_), "CmbClose");
    FillDays(closeCombo_);
    monthCombo_ = Named(new QComboBox(creditGroup_), "CmbMonth");
    FillTexts(monthCombo_, kPaymentMonths);
    dayCombo_ = Named(new QComboBox(creditGroup_), "CmbDay");
    FillDays(dayCombo_);
    moveCombo_ = Named(new QComboBox(creditGroup_), "CmbMove");
    FillTexts(moveCombo_, kShifts);
    credit->addRow(QText(u"引落口座"), debitCombo_);
    credit->addRow(QText(u"締日"), closeCombo_);
    auto* payment = new QHBoxLayout;
    payment->addWidget(monthCombo_);
    payment->addWidget(dayCombo_);
    payment->addWidget(moveCombo_);
    credit->addRow(QText(u"引落日"), payment);
    credit->addRow(new QLabel(QText(u"※ローンの場合は、引落月に「ローン」を選択してください。"),
                              creditGroup_));
    column->addWidget(creditGroup_);

    auto* buttons = new QHBoxLayout;
    okButton_ = MakeButton(this, "BtnSet", u"OK", true);
    cancelButton_ = MakeButton(this, "BtnCancel", u"Cancel", true);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    column->addLayout(buttons);

    // The debit combo lists bank accounts.
    FillAccountCombo(debitCombo_, RecordKind::BankAccount, true);
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, &TEditAccountForm::CmbTypeChange);
    connect(kindCombo_, &QComboBox::currentIndexChanged, this, &TEditAccountForm::CmbKindChange);
    // Only the user's edits set nameTyped_; setText does not. A typed name is therefore never
    // replaced by a candidate, and clearing the field lets candidates fill it again.
    connect(nameEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { nameTyped_ = !text.isEmpty(); });
    connect(okButton_, &QPushButton::clicked, this, &TEditAccountForm::BtnSetClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditAccountForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// SetAccount must be called before the dialog is shown. With no account set, the dialog starts as
// a new cash account.
void TEditAccountForm::FormShow() {
    QFont groupFont = creditGroup_->font();
    if (groupFont.pointSizeF() > 10)
        groupFont.setPointSizeF(10);
    creditGroup_->setFont(groupFont);
    if (account_ == nullptr) {
        typeCombo_->setCurrentIndex(0);
        CmbTypeChange();
        return;
    }
    book_.Accounts().MakeInvestmentAccount(account_);
    const AccountBody body = book_.Accounts().GetAccountBody(account_->id).value_or(AccountBody{});
    {
        // Blocked so that CmbTypeChange does not run before the name is loaded. The explicit call
        // below runs it once nameTyped_ is set.
        const QSignalBlocker quiet(typeCombo_);
        typeCombo_->setCurrentIndex(account_->kind - RecordKind::CashAccount);
    }
    nameEdit_->setText(QText(body.name));
    // Keeps the stored name from being replaced by a candidate.
    nameTyped_ = true;
    balanceEdit_->setText(QString::number(body.initialBalance));
    CmbTypeChange();
    // An existing account's type and candidate list cannot be changed.
    for (QWidget* w : std::initializer_list<QWidget*>{typeCombo_, kindCombo_, kindLabel_})
        w->setEnabled(false);
    if (account_->kind == RecordKind::CreditCardAccount) {
        const CardTerms terms = CardTerms::Unpack(body.cardTerms);
        // The modulo and the clamp keep stored values inside the combos' entry counts (29 days, 3
        // shifts, 4 months).
        closeCombo_->setCurrentIndex(terms.closingDay % 29);
        dayCombo_->setCurrentIndex(terms.paymentDay % 29);
        monthCombo_->setCurrentIndex(std::clamp(terms.paymentMonth, 0, 3));
        moveCombo_->setCurrentIndex(terms.holidayShift % 3);
        SelectComboRecord(debitCombo_, body.link);
    }
}

void TEditAccountForm::CmbTypeChange() {
    const int index = typeCombo_->currentIndex();
    // Only electronic money, savings and investments offer name candidates. Only a credit card
    // enables the repayment terms.
    const bool named = index == kEMoneyIndex || index == kSavingsIndex || index == kInvestmentIndex;
    kindCombo_->setEnabled(named);
    kindLabel_->setEnabled(named);
    if (named)
        FillKindList(index);
    else
        kindCombo_->clear();
    creditGroup_->setEnabled(index == kCardIndex);
}

void TEditAccountForm::FillKindList(int kindIndex) {
    // Blocked so that neither filling nor the silent selection of the first item calls
    // CmbKindChange. The name is filled only when the user picks a candidate.
    const QSignalBlocker quiet(kindCombo_);
    kindCombo_->clear();
    if (kindIndex == kEMoneyIndex) {
        FillTexts(kindCombo_, kCardNames);
    } else {
        // Savings and investments offer the non-private children of their group item, each with
        // its item id as data. If the group is missing, the list is empty and nothing is selected.
        const std::int32_t groupId = kindIndex == kSavingsIndex ? BookAccounts::kSavingsGroupId
                                                                : BookAccounts::kInvestmentGroupId;
        const TNode* group = book_.ItemTree().FindById(groupId);
        for (TNode* item = group != nullptr ? group->FirstChild() : nullptr; item != nullptr;
             item = item->NextSibling()) {
            if (!item->IsPrivate())
                kindCombo_->addItem(QText(item->Text().View()),
                                    QVariant::fromValue(static_cast<qulonglong>(item->id)));
        }
    }
    kindCombo_->setCurrentIndex(kindCombo_->count() > 0 ? 0 : -1);
}

void TEditAccountForm::CmbKindChange() {
    // A candidate becomes the name only while the user has typed none.
    if (!nameTyped_ && kindCombo_->currentIndex() >= 0)
        nameEdit_->setText(kindCombo_->currentText());
}

// Returns 0 when the name matches no item, and also when it matches this account's own item (found
// by comparing with the account's value), in which case own is set. Returns -1 after showing a
// refusal. Otherwise returns the id of an existing item the new name can use. A name is refused
// when an account already uses the item, or when the item is a group or not of the transfer kind.
std::int32_t TEditAccountForm::ItemForName(const std::u16string& name, bool& own) {
    own = false;
    const TNode* found = book_.ItemTree().FindByText(AccountNameOf(name));
    if (found == nullptr)
        return 0;
    if (account_ != nullptr && found->id == account_->value) {
        own = true;
        return 0;
    }
    std::u16string_view refusal;
    if ((found->state & NodeState::kAccountMark) != 0 &&
        book_.Accounts().FindAccountByItem(found->id))
        refusal = u"同じ名前の口座が登録されています。";
    else if (found->Kind() != kTransferKind || found->depth <= kLastGroupDepth)
        refusal = u"この口座名では登録できません。";
    if (!refusal.empty()) {
        ShowMessageBox(refusal, nullptr, kMessageInfo);
        nameEdit_->setFocus();
        return -1;
    }
    return found->id;
}

M_TAG* TEditAccountForm::CreateNewAccount(const std::u16string& name, std::int32_t itemId) {
    // Example: type index 3 gives RecordKind::CashAccount + 3, the credit-card kind, and only then
    // is a debit account taken.
    const std::int32_t kind = RecordKind::CashAccount + typeCombo_->currentIndex();
    M_TAG* debit = kind == RecordKind::CreditCardAccount
                       ? ComboRecord(debitCombo_, debitCombo_->currentIndex())
                       : nullptr;
    // An account that reuses an existing item, or any kind other than savings and investments, is
    // created with no parent name.
    if (itemId != 0 ||
        (kind != RecordKind::SavingsAccount && kind != RecordKind::InvestmentAccount))
        return book_.Accounts().CreateAccount(name, kind, itemId, nullptr, debit);
    // Savings and investments go below the chosen kind's item, else the group.
    const TNode* parent = nullptr;
    if (kindCombo_->currentIndex() >= 0)
        parent = book_.ItemTree().FindById(
            static_cast<std::int32_t>(kindCombo_->currentData().toULongLong()));
    if (parent == nullptr)
        parent = book_.ItemTree().FindById(kind == RecordKind::SavingsAccount
                                               ? BookAccounts::kSavingsGroupId
                                               : BookAccounts::kInvestmentGroupId);
    // Neither the candidate nor the group exists. BtnSetClick then reports a full book if there is
    // no room, and in every case keeps the dialog open.
    if (parent == nullptr)
        return nullptr;
    const std::u16string parentName = parent->Text().Str();
    return book_.Accounts().CreateAccount(name, kind, 0, &parentName, debit);
}

void TEditAccountForm::StoreCardTerms(M_TAG* card) {
    // Unpacked from the stored body so that any term fields this dialog does not set keep their
    // values.
    CardTerms terms = CardTerms::Unpack(
        book_.Accounts().GetAccountBody(card->id).value_or(AccountBody{}).cardTerms);
    terms.closingDay = closeCombo_->currentIndex();
    terms.paymentMonth = monthCombo_->currentIndex();
    terms.paymentDay = dayCombo_->currentIndex();
    terms.holidayShift = moveCombo_->currentIndex();
    const M_TAG* debit = ComboRecord(debitCombo_, debitCombo_->currentIndex());
    // Stores 0 as the debit account when none is chosen.
    book_.Accounts().SetCardTerms(card, terms, debit != nullptr ? debit->id : 0);
}

void TEditAccountForm::BtnSetClick() {
    const std::u16string name = nameEdit_->text().toStdU16String();
    if (name.empty()) {
        ShowMessageBox(u"口座名が空欄です。", nullptr, kMessageInfo);
        nameEdit_->setFocus();
        return;
    }
    bool own = false;
    const std::int32_t itemId = ItemForName(name, own);
    if (itemId < 0)
        return;
    // A balance the field cannot give is told and the dialog stays open, so
    // the stored one is never replaced by 0.
    std::int32_t balance = 0;
    // A blank field sets the balance to 0.
    if (!balanceEdit_->text().trimmed().isEmpty()) {
        const std::optional<int> typed = ReadNumberField(balanceEdit_, kNumberAny);
        if (!typed)
            return;
        balance = *typed;
    }

    // Every change below, from creating or renaming the account to storing its terms, happens
    // within this one scope on the book.
    const dzCARGO::ChangeScope scope(book_);
    M_TAG* saved = account_;
    if (saved == nullptr) {
        saved = CreateNewAccount(name, itemId);
    } else if (!own && AccountNameOf(name) != book_.Accounts().GetAccountName(saved->id)) {
        // The account is renamed in place only when the new name matches no item and the account's
        // item is one the user made. Otherwise it is moved under the new name, which may be an
        // existing item.
        if (itemId == 0 && saved->value > kFirstUserItemId)
            saved = book_.Accounts().RenameAccount(saved, name);
        else
            saved = book_.Accounts().ReplaceAccountUnderName(saved, name, itemId);
    }
    if (saved == nullptr) {
        // Two records are needed when an existing item is reused and three otherwise. Only a
        // shortage of room is reported.
        if (!book_.HasRoomFor(itemId != 0 ? 2 : 3))
            book_.GetPrompts().Tell(kBookFullMessage);
        return;
    }
    book_.Accounts().SetInitialBalance(saved, balance);
    if (saved->kind == RecordKind::CreditCardAccount)
        StoreCardTerms(saved);
    saved->MarkDirty();
    // BtnCreateNewClick reads the saved account through Account().
    account_ = saved;
    accept();
}

// ---------------------------------------------------------------- moving data

TConvAccountForm::TConvAccountForm(dzCARGO& book, M_TAG* source, QWidget* parent)
    : QDialog(parent), source_(source) {
    static_cast<void>(book);
    setObjectName(QStringLiteral("TConvAccountForm"));
    setWindowTitle(QText(u"口座の付替え"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    sourceCombo_ = Named(new QComboBox(this), "CmbSrc");
    destCombo_ = Named(new QComboBox(this), "CmbDest");
    form->addRow(QText(u"移動元口座"), sourceCombo_);
    form->addRow(QText(u"移動先口座"), destCombo_);
    column->addLayout(form);
    auto* buttons = new QHBoxLayout;
    okButton_ = MakeButton(this, "BtnOk", u"設定");
    stopButton_ = MakeButton(this, "Button2", u"中止", true);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(stopButton_);
    column->addLayout(buttons);

    // Both combos list every account.
    FillAccountCombo(sourceCombo_, 0, false);
    FillAccountCombo(destCombo_, 0, false);
    SelectComboRecord(sourceCombo_, source != nullptr ? source->id : 0);
    // No destination is chosen at first, and CmbDestChange enables OK only once one is.
    destCombo_->setCurrentIndex(-1);
    connect(destCombo_, &QComboBox::currentIndexChanged, this, &TConvAccountForm::CmbDestChange);
    connect(okButton_, &QPushButton::clicked, this, &TConvAccountForm::BtnOkClick);
    connect(stopButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void TConvAccountForm::CmbDestChange() {
    okButton_->setEnabled(destCombo_->currentIndex() >= 0);
}

void TConvAccountForm::BtnOkClick() {
    // Source() and Destination() are read by the account list after accept.
    source_ = SelectComboRecord(sourceCombo_, 0);
    destination_ = SelectComboRecord(destCombo_, 0);
    accept();
}

// ---------------------------------------------------------------- the list

TAccountListForm::TAccountListForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TAccountListForm"));
    setWindowTitle(QText(u"口座の管理"));
    auto* column = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    grid_ = MakeGrid(this, "Grid", 5, 2, 1, 0);
    grid_->SetRowSelect(true);
    middle->addWidget(grid_, 1);
    auto* side = new QVBoxLayout;
    upButton_ = MakeButton(this, "SortUpBtn", u"一つ上へ移動", true);
    downButton_ = MakeButton(this, "SortDownBtn", u"一つ下へ移動", true);
    newButton_ = MakeButton(this, "BtnCreateNew", u"新規作成", true);
    // Tags 0 and 1 match BtnCreateNewClick's argument: 0 creates an account and 1 edits the
    // selected one.
    SetTagOf(newButton_, 0);
    editButton_ = MakeButton(this, "BtnEdit", u"選択口座を編集", true);
    SetTagOf(editButton_, 1);
    removeButton_ = MakeButton(this, "BtnRemove", u"選択口座を削除", true);
    moveDataButton_ = MakeButton(this, "Button2", u"口座の付替え", true);
    initButton_ = MakeButton(this, "BtnInitList", u"初期状態に戻す", true);
    for (QPushButton* b : {upButton_, downButton_, newButton_, editButton_, removeButton_,
                           moveDataButton_, initButton_})
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    column->addLayout(middle, 1);
    commentPanel_ =
        Named(new QLabel(QText(u"※（ 口座種別について）「預貯金」は普通預金や通常貯金、「"
                               u"貯蓄」は定期預金や養老保険などです。"),
                         this),
              "PnlCmnt");
    commentPanel_->setWordWrap(true);
    column->addWidget(commentPanel_);
    auto* bottom = new QHBoxLayout;
    helpLabel_ = LinkLabel(this, "LblHelp", u"使い方はここをクリック");
    // Clicks on the label reach LblHelpClick through eventFilter.
    helpLabel_->installEventFilter(this);
    closeButton_ = MakeButton(this, "BtnClose", u"閉じる", true);
    bottom->addWidget(helpLabel_);
    bottom->addStretch();
    bottom->addWidget(closeButton_);
    column->addLayout(bottom);
    resize(720, 420);

    grid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { PaintCell(painter, cell); });
    connect(grid_, &Grid::cellClicked, this, &TAccountListForm::GridMouseDown);
    // A double-click on any data row edits that row's account.
    connect(grid_, &Grid::cellDoubleClicked, this, [this](int, int row) {
        if (row >= 1)
            BtnCreateNewClick(1);
    });
    connect(upButton_, &QPushButton::clicked, this, &TAccountListForm::SortUpBtnClick);
    connect(downButton_, &QPushButton::clicked, this, &TAccountListForm::SortDownBtnClick);
    connect(initButton_, &QPushButton::clicked, this, &TAccountListForm::BtnInitListClick);
    connect(newButton_, &QPushButton::clicked, this, [this] { BtnCreateNewClick(0); });
    connect(editButton_, &QPushButton::clicked, this, [this] { BtnCreateNewClick(1); });
    connect(removeButton_, &QPushButton::clicked, this, &TAccountListForm::BtnRemoveClick);
    connect(moveDataButton_, &QPushButton::clicked, this, &TAccountListForm::Button2Click);
    connect(closeButton_, &QPushButton::clicked, this, &TAccountListForm::BtnCloseClick);
    FillGrid();
}

// Columns: number, shown box, kind, name, remark. Column 0 holds each row's order record and
// column 1 its account, which PaintCell reads.
void TAccountListForm::FillGrid() {
    const int height = FontPixelHeight(grid_);
    grid_->SetDefaultRowHeight(height);
    grid_->SetRowHeight(0, height + 4);
    // The book's lists are built first when there are no order records or no accounts.
    if (book_.Accounts().CountAccountOrderRecords() == 0 || book_.Accounts().Accounts().empty())
        book_.Accounts().BuildAccountLists();
    // rows_ is the order the grid shows and edits until ApplyOrder writes it back.
    rows_ = book_.Accounts().Accounts();
    grid_->Model().ClearCells();
    grid_->SetRowCount(static_cast<int>(rows_.size()) + 1);
    const std::u16string_view headers[] = {u"番号", u"表示", u"口座種別", u"口座名", u"備考"};
    for (int c = 0; c < 5; ++c)
        grid_->SetText(c, 0, headers[c]);
    for (int r = 1; r <= static_cast<int>(rows_.size()); ++r)
        FillRow(r);
    FitColumns();
    grid_->viewport()->update();
}

void TAccountListForm::FillRow(int row) {
    M_TAG* account = rows_[static_cast<std::size_t>(row - 1)];
    grid_->SetText(0, row, QString::number(row));
    grid_->SetObjectPointer(0, row, book_.Accounts().OrderRecordOf(*account));
    grid_->SetObjectPointer(1, row, account);
    grid_->SetText(2, row, QText(AccountKindCaption(account->kind)));
    grid_->SetText(3, row, QText(book_.Accounts().GetAccountName(account->id)));
    grid_->SetText(4, row, QText(AccountRemark(book_, *account)));
}

// The set columns at their samples' widths, each wide enough to draw its
// sample at the grid's font within the cell's insets (the number column its
// header, the kind column its widest kind); the remark as wide as its
// longest text, taking the room left. Wider than the list, it scrolls sideways.
std::array<ColumnFit, 5> TAccountListForm::ColumnFits() const {
    const auto sampleWidth = [this](std::u16string_view sample) {
        return FittedCellWidth(TextWidthOn(grid_, sample)) + 2 * kCellTextInset;
    };
    const int number = sampleWidth(u"番号");
    int kind = sampleWidth(u"電子マネー");
    for (std::u16string_view caption : kKindCaptions)
        kind = std::max(kind, sampleWidth(caption));
    // The header row counts as empty, so only the remarks set the width.
    const int remark = NeededWidth(grid_, grid_->RowCount(), [this](int row) {
        return row == 0 ? QString() : grid_->Text(4, row);
    });
    return {{{number, 0},
             {number, 0},
             {kind, 0},
             {TextWidthOn(grid_, u"あいうえおかきくけ　　") + 4, 0},
             {std::max(remark, 80), 1}}};
}

void TAccountListForm::FitColumns() {
    const std::array<ColumnFit, 5> columns = ColumnFits();
    // Five pixels of the viewport are left unused.
    const std::vector<int> widths = FitColumnWidths(columns, grid_->viewport()->width() - 5);
    for (int c = 0; c < 5; ++c)
        grid_->SetColWidth(c, widths[static_cast<std::size_t>(c)]);
}

// Wide enough for every remark in the chosen font, within the screen.
void TAccountListForm::WidenForRemarks() {
    // Starts at the same 5 px that FitColumns leaves. Example: columns summing to 700 px in a 650
    // px viewport widen the window by 55 px.
    int needed = 5;
    for (const ColumnFit& column : ColumnFits())
        needed += column.width;
    const int shortfall = needed - grid_->viewport()->width();
    if (shortfall > 0)
        SizeWindowToContent(this, QSize(width() + shortfall, height()));
}

void TAccountListForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitColumns();
}

void TAccountListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is widened first, so the columns fit the new width.
    WidenForRemarks();
    FitColumns();
}

M_TAG* TAccountListForm::SelectedAccount() const {
    const int row = grid_->Row();
    // The header row and rows beyond the list select nothing.
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return nullptr;
    return rows_[static_cast<std::size_t>(row - 1)];
}

// Only a click in the shown column toggles the account's hidden flag, and the flag is written to
// the book at once rather than through changed_.
void TAccountListForm::GridMouseDown(int col, int row) {
    if (col != kShownColumn || row < 1 || row > static_cast<int>(rows_.size()))
        return;
    M_TAG* account = rows_[static_cast<std::size_t>(row - 1)];
    book_.Accounts().SetAccountHidden(account, (account->flags & kTagHidden) == 0);
    grid_->viewport()->update();
}

// Only rows_ changes. The cursor follows the moved account to `other`, and the book gets the order
// on ApplyOrder.
void TAccountListForm::Swap(int row, int other) {
    std::swap(rows_[static_cast<std::size_t>(row - 1)], rows_[static_cast<std::size_t>(other - 1)]);
    FillRow(row);
    FillRow(other);
    grid_->SetCurrentCell(grid_->Col() < 0 ? 0 : grid_->Col(), other);
    changed_ = true;
    grid_->viewport()->update();
}

void TAccountListForm::SortUpBtnClick() {
    const int row = grid_->Row();
    if (row > 1 && row <= static_cast<int>(rows_.size()))
        Swap(row, row - 1);
}

void TAccountListForm::SortDownBtnClick() {
    const int row = grid_->Row();
    if (row >= 1 && row < static_cast<int>(rows_.size()))
        Swap(row, row + 1);
}

// Needed before every step that rebuilds the book's account lists, which would otherwise replace
// rows_ and drop the moves.
void TAccountListForm::ApplyOrder() {
    if (!changed_)
        return;
    book_.Accounts().ApplyAccountOrder(rows_);
    changed_ = false;
}

void TAccountListForm::BtnInitListClick() {
    // A reply of 1 is yes. Resetting the order also discards any moves not yet applied.
    if (ShowMessageBox(u"よろしいですか？", nullptr, kMessageAskYesNo) != 1)
        return;
    book_.Accounts().ResetAccountOrder();
    changed_ = false;
    FillGrid();
}

// Editing keeps the cursor on its row after the refill. A new account is moved first in the order
// and row 1 is selected.
void TAccountListForm::BtnCreateNewClick(int tag) {
    M_TAG* account = tag == 1 ? SelectedAccount() : nullptr;
    if (tag == 1 && account == nullptr)
        return;
    TEditAccountForm editor(book_, this);
    editor.setFont(font());
    editor.SetAccount(account);
    if (editor.exec() != QDialog::Accepted || editor.Account() == nullptr)
        return;
    if (account != nullptr) {
        ApplyOrder();
        book_.Accounts().BuildAccountLists();
        const int row = grid_->Row();
        FillGrid();
        grid_->SetCurrentCell(0, row);
        return;
    }
    ApplyOrder();
    book_.Accounts().BuildAccountLists();
    book_.Accounts().MoveAccountFirst(editor.Account());
    FillGrid();
    grid_->SetCurrentCell(0, 1);
}

void TAccountListForm::BtnRemoveClick() {
    M_TAG* account = SelectedAccount();
    // An account that a card debits from is refused here, before any change. If DeleteAccount
    // fails, nothing is rebuilt.
    if (account == nullptr || book_.Accounts().RefuseAsCardDebitAccount(account->id))
        return;
    ApplyOrder();
    if (!book_.Accounts().DeleteAccount(account))
        return;
    book_.Accounts().BuildAccountLists();
    FillGrid();
}

// If the chooser is cancelled, or either account is missing, nothing is applied or moved.
void TAccountListForm::Button2Click() {
    TConvAccountForm choose(book_, SelectedAccount(), this);
    choose.setFont(font());
    if (choose.exec() != QDialog::Accepted || choose.Destination() == nullptr ||
        choose.Source() == nullptr)
        return;
    ApplyOrder();
    const std::u16string from = book_.Accounts().GetAccountName(choose.Source()->id);
    const std::u16string to = book_.Accounts().GetAccountName(choose.Destination()->id);
    std::optional<std::int64_t> moved;
    {
        // Up once the move has been asked for, and without a cancel: the
        // book changes from the first step on.
        std::optional<JobProgress> progress;
        moved = book_.Accounts().MergeAccounts(
            choose.Destination(), choose.Source(), true,
            [&](std::int64_t done, std::int64_t total) {
                // Created at the first report, with the total that report gives. The block's end
                // closes it before the result is shown.
                if (!progress) {
                    progress.emplace(this, QStringLiteral("口座のデータを移動しています…"), total);
                    progress->BeginWriting();
                }
                progress->SetTotal(total);
                return progress->Step(done);
            });
    }
    // With no result, the grid is not refilled and no message is shown.
    if (!moved)
        return;
    FillGrid();
    ShowMessageBox(u"「" + from + u"」口座のデータを「" + to + u"」口座に移動しました。\n\n" +
                       u"移動した入出金データ：" + GroupedDigits(static_cast<double>(*moved)) +
                       u"件",
                   u"Zemlark", kMessageInfo);
}

void TAccountListForm::BtnCloseClick() {
    ApplyOrder();
    accept();
}

// Runs on every way the dialog closes, so the order is always applied. If every account is hidden,
// the first one is shown again, and the lists are rebuilt last.
void TAccountListForm::done(int result) {
    ApplyOrder();
    // An account book always shows one account at least.
    const bool allHidden = std::all_of(rows_.begin(), rows_.end(), [](const M_TAG* account) {
        return (account->flags & kTagHidden) != 0;
    });
    if (allHidden && !rows_.empty())
        book_.Accounts().SetAccountHidden(rows_.front(), false);
    book_.Accounts().BuildAccountLists();
    QDialog::done(result);
}

void TAccountListForm::LblHelpClick() {
    OpenHelpPage(u"help_a0");
}

bool TAccountListForm::eventFilter(QObject* watched, QEvent* event) {
    // A release on the help label opens the help page and goes no further.
    if (watched == helpLabel_ && event->type() == QEvent::MouseButtonRelease) {
        LblHelpClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

EditCommandState TAccountListForm::EditState() const {
    EditCommandState state;
    const int row = grid_->Row();
    const int count = static_cast<int>(rows_.size());
    state.edit = state.remove = SelectedAccount() != nullptr;
    // Same conditions as SortUpBtnClick and SortDownBtnClick.
    state.moveUp = row > 1 && row <= count;
    state.moveDown = row >= 1 && row < count;
    return state;
}

QWidget* TAccountListForm::CommandControl() const {
    return grid_;
}

void TAccountListForm::PaintCell(QPainter& painter, const GridCell& cell) const {
    painter.fillRect(cell.rect, grid_->CellBackground(cell));
    const GridColors colors = grid_->Colors();
    painter.setPen(cell.selected && !cell.fixed ? colors.selectedText : colors.text);
    if (cell.fixed) {
        PaintText(painter, cell, kDtCenter);
        return;
    }
    // Image 0 marks a hidden account and image 1 a shown one, centred in the cell. Reserved
    // accounts and empty rows get no box.
    if (cell.col == kShownColumn) {
        const auto* account = grid_->ObjectPointer<M_TAG>(1, cell.row);
        if (account == nullptr || (account->flags2 & kTagReservedAccount) != 0)
            return;
        const QPixmap box = TImageForm::Instance()
                                .List(ImageListId::AccountListImgList)
                                .Pixmap((account->flags & kTagHidden) != 0 ? 0 : 1);
        painter.drawPixmap(cell.rect.center() - QPoint(box.width() / 2, box.height() / 2), box);
        return;
    }
    PaintText(painter, cell, cell.col == 0 ? kDtCenter : kDtLeft);
}

// ---------------------------------------------------------------- showing

void ShowAccountBalances(QWidget* owner) {
    // With no current book, nothing is shown. The dialog takes the owner window's font.
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TShowAccountForm form(*book, owner);
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    form.exec();
}

void ShowAccountList(QWidget* owner) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    {
        // Scoped so that the form, whose done() rebuilds the lists, is gone before the item
        // records are resorted.
        TAccountListForm form(*book, owner);
        if (owner != nullptr)
            form.setFont(owner->window()->font());
        form.exec();
    }
    book->Accounts().ResortAccountItemRecords();
}

} // namespace zl
