/*
 * Helpers that forms share. They read a typed number with the standard refusals, limit what an
 * amount field lets be typed, keep an int tag on any QObject, open help pages on the maker's host,
 * and fill combos and grids from the open book. Reading passes the text through ReadAmountText,
 * then RefusalOf, and the first refusal found is shown in a message box. Combo items carry raw
 * M_TAG pointers in two item-data roles. Grid fillers take their rows from the item tree's open
 * nodes, or from the account lists under the accounts root, and store each node as a cell object.
 */
#include "ui/widgets/FormHelpers.h"

#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "platform/Settings.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Hints.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QValidator>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace zl {
namespace {
// Compared on the absolute value before truncation, so 2000000000.5 and −2000000000.5 are both
// refused.
constexpr double kLargestNumber = 2000000000.0;

constexpr std::u16string_view kCancelNote = u"※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kNotANumberHead =
    u"数値変換できない文字が含まれているか、空欄になっています。";
constexpr std::u16string_view kTooLargeText =
    u"±20億を超える数値は入力できません。\n\n※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kZeroText = u"数値が0(ゼロ)です。\n0以外の値を入力してください。\n\n"
                                          u"※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kNegativeText = u"数値がマイナスです。\n1未満の値は入力できません。";

// What a field of each kind takes, in the words of its hint and its refusal.
constexpr std::u16string_view kAmountHint =
    u"数字で入力します(\"-\"はマイナス、\".\"は小数点)。\"，\"(コンマ)と\"\\\"(円記号)は読み"
    u"飛ばし、ほかの文字は入力できません。";
constexpr std::u16string_view kCountHint =
    u"数字で入力します。\"，\"(コンマ)は読み飛ばし、ほかの文字は入力できません。";
constexpr std::u16string_view kAmountCharacters =
    u"数字、\"-\"(マイナス)、\".\"(小数点)のほかの文字や記号、空白は数値に変換できません。\n"
    u"\"，\"(コンマ)と\"\\\"(円記号)は読み飛ばします。";
constexpr std::u16string_view kCountCharacters =
    u"数字のほかの文字や記号、空白は数値に変換できません。\n\"，\"(コンマ)は読み飛ばします。";

// Head, a blank line, the note for the field's kind, a blank line, then the cancel note.
std::u16string NotANumberText(TypedNumber typed) {
    std::u16string text(kNotANumberHead);
    text.append(u"\n\n").append(NumberCharactersNote(typed)).append(u"\n\n").append(kCancelNote);
    return text;
}

// The refusal of a text, or nothing when the value is taken.
std::optional<std::u16string> RefusalOf(std::optional<double> value, int mode, TypedNumber typed) {
    // Checked in this order, so the first failing rule gives the message: not a number, beyond the
    // limit, zero, negative.
    if (!value)
        return NotANumberText(typed);
    if (std::fabs(*value) > kLargestNumber)
        return std::u16string(kTooLargeText);
    // Cut toward zero before the mode checks. Under kNumberPositive, 0.7 becomes 0 and is refused
    // as zero. Under kNumberNotNegative, −0.5 becomes 0 and is taken.
    const int n = static_cast<int>(std::trunc(*value));
    if (n == 0 && mode == kNumberPositive)
        return std::u16string(kZeroText);
    if (n < 0 && mode != kNumberAny)
        return std::u16string(kNegativeText);
    return std::nullopt;
}

struct TopicPage {
    int topic;
    std::u16string_view page;
};
// Topics below kFirstNumberedTopic are looked up here by a linear search on topic; a topic not
// listed gets "index".
constexpr TopicPage kTopicPages[] = {
    {14, u"help_10"}, {30, u"help_20"}, {32, u"help_30"}, {34, u"help_40"}, {42, u"help_50"},
    {44, u"help_60"}, {46, u"help_80"}, {50, u"help_70"}, {66, u"help_a0"},
};
constexpr int kFirstNumberedTopic = 101;

// --- combos: an item's record, and in order combos its account beside it
constexpr int kRecordRole = Qt::UserRole;
// Beside kRecordRole; the two differ only in order combos, where the record is the order record.
constexpr int kAccountRole = Qt::UserRole + 1;
// The drop-down lists between 1 and 20 rows; at 1 even an empty combo keeps a valid count.
constexpr int kMostDropDownRows = 20;
constexpr std::u16string_view kNoItemsRow = u" ----";

// The length is passed explicitly, so the view needs no terminating zero.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsHiddenAccount(const M_TAG& account) {
    return (account.flags & kTagHidden) != 0;
}

// The lists are built only when no account is listed, so a book with no accounts rebuilds them on
// each call.
void EnsureAccountLists(dzCARGO& book) {
    if (book.Accounts().AccountCount() == 0)
        book.Accounts().BuildAccountLists();
}

// Empties the combo (no selection, tag 0); the open book with its account
// lists built, or null.
dzCARGO* BeginAccountCombo(QComboBox* combo) {
    // Done before the book check, so with no book open the combo is left empty, unselected and
    // tagged 0.
    combo->clear();
    SetTagOf(combo, 0);
    combo->setCurrentIndex(-1);
    dzCARGO* book = CurrentBook();
    if (book != nullptr)
        EnsureAccountLists(*book);
    return book;
}

// Both pointers are stored as quintptr; FillAccountCombo passes the account as both record and
// account.
void AddComboItem(QComboBox* combo, dzCARGO& book, M_TAG* record, M_TAG* account) {
    combo->addItem(ToQString(book.Accounts().GetAccountName(account->id)));
    const int index = combo->count() - 1;
    combo->setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(record)), kRecordRole);
    combo->setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(account)),
                       kAccountRole);
}

void FinishCombo(QComboBox* combo, int selected) {
    // selected is used only when there are items; callers pass an index within the count.
    combo->setMaxVisibleItems(std::clamp(combo->count(), 1, kMostDropDownRows));
    combo->setCurrentIndex(combo->count() > 0 ? selected : -1);
}

// An index out of range, a null combo or an item without data in the role gives null; an empty
// QVariant reads as 0.
M_TAG* ComboPointer(const QComboBox* combo, int index, int role) {
    if (combo == nullptr || index < 0 || index >= combo->count())
        return nullptr;
    return reinterpret_cast<M_TAG*>(combo->itemData(index, role).value<quintptr>());
}

// --- item rows

// The node whose rows are the account item nodes (savings and investment
// groups with their accounts) instead of its children.
bool IsAccountsRoot(const TNode* node) {
    return node->id == BookAccounts::kAccountsRootItemId;
}

// The rows an item-tree view shows below the node, entering open nodes only.
std::vector<TNode*> OpenRowsBelow(Tree& tree, TNode* node) {
    std::vector<TNode*> rows;
    // A walk that cannot start gives no rows.
    if (tree.BeginOpenWalk(node) == nullptr)
        return rows;
    while (TNode* row = tree.NextOpenNode())
        rows.push_back(row);
    return rows;
}

// The book's account item nodes in order, the groups before their accounts.
std::vector<TNode*> AccountItemRows(dzCARGO& book) {
    EnsureAccountLists(book);
    // Rebuilt on each call before the list is read, so the list follows the current accounts.
    book.Accounts().BuildAccountNodeList();
    return book.Accounts().AccountItemList();
}

// The item nodes of the visible accounts; an account whose item is missing
// has none.
std::vector<TNode*> VisibleAccountItems(dzCARGO& book) {
    EnsureAccountLists(book);
    std::vector<TNode*> rows;
    for (M_TAG* account : book.Accounts().VisibleAccounts()) {
        // An account whose body cannot be read, or whose item id is not in the tree, is skipped.
        // The result can therefore be shorter than the visible-account list.
        const std::optional<AccountBody> body = book.Accounts().GetAccountBody(account->id);
        if (TNode* item = body ? book.ItemTree().FindById(body->itemId) : nullptr)
            rows.push_back(item);
    }
    return rows;
}

std::vector<TNode*> RowsBelow(dzCARGO& book, TNode* node) {
    // Under the accounts root every account item row is taken, groups included, instead of the
    // tree's open walk.
    return IsAccountsRoot(node) ? AccountItemRows(book) : OpenRowsBelow(book.ItemTree(), node);
}

// The node a grid shows: the given one, which becomes the grid's tag, else
// the tag's node while it is still in the book's tree.
TNode* NodeShownBy(Grid& grid, dzCARGO& book, TNode* node) {
    // The grid's tag holds the node pointer as an integer, so a later call with null refills from
    // the same node.
    if (node != nullptr)
        grid.SetTag(reinterpret_cast<std::intptr_t>(node));
    auto* shown = reinterpret_cast<TNode*>(grid.Tag());
    // The containment check keeps a pointer kept from an earlier fill from being used once its
    // node has left the tree.
    return shown != nullptr ? book.ItemTree().Contains(shown) : nullptr;
}
} // namespace

namespace {

// An amount field's filter: what it lets be typed (TypedAmountText), and
// what it does with a key or a paste it does not take. A key is dropped with
// the field's hint in the status bar; a paste (keys, context menu, middle
// click, drop) is refused whole, the field keeping what it held, and told
// with the field's message once the field has finished the change.
class AmountValidator : public QValidator {
public:
    // The validator is parented to the field and so deleted with it. It filters the field's events
    // to learn which gesture a change comes from.
    AmountValidator(TypedNumber typed, QLineEdit* edit) : QValidator(edit), typed_(typed) {
        edit->installEventFilter(this);
    }
    TypedNumber Typed() const { return typed_; }

    // Invalid makes QLineEdit refuse the whole change and keep its earlier text. Otherwise the
    // text is rewritten to its kept form with commas and yen signs dropped.
    State validate(QString& input, int& pos) const override {
        const std::optional<std::u16string> kept = Kept(input);
        if (!kept) {
            Refused();
            return Invalid;
        }
        // The caret stays after what was kept of the text before it.
        const std::optional<std::u16string> before = Kept(input.left(pos));
        input = QString::fromStdU16String(*kept);
        // For example, "1,234" with the caret after "1," becomes "1234" with the caret at 1. When
        // the text before the caret alone is not kept, the caret goes to the end.
        pos = before ? static_cast<int>(before->size()) : static_cast<int>(input.size());
        // Text that is not yet a number, such as "-" or an empty field, is Intermediate, so it can
        // stay in the field while being typed.
        return ParseNumberText(*kept) ? Acceptable : Intermediate;
    }

protected:
    // The filter runs before the field handles the event, so the gesture is set when validate is
    // called for it. Returning false lets the field still handle it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste))
                During(Gesture::Pasting);
            else if (!key->text().isEmpty())
                During(Gesture::Typing);
            break;
        }
        case QEvent::InputMethod:
            if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
                During(Gesture::Typing);
            break;
        case QEvent::Drop:
            During(Gesture::Pasting);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
                During(Gesture::Pasting);
            break;
        case QEvent::ContextMenu:
            ShowContextMenu(*edit, static_cast<QContextMenuEvent*>(event)->globalPos());
            // The field's own menu is replaced by ShowContextMenu's, and the event is consumed so
            // Qt shows no second menu.
            return true;
        default:
            break;
        }
        return false;
    }

private:
    enum class Gesture { None, Typing, Pasting };

    std::optional<std::u16string> Kept(const QString& typed) const {
        std::optional<std::u16string> kept = TypedAmountText(typed.toStdU16String());
        // A count also refuses any minus or point that an amount would keep.
        if (kept && typed_ == TypedNumber::Count &&
            kept->find_first_of(u"-.") != std::u16string::npos)
            return std::nullopt;
        return kept;
    }

    QLineEdit* Edit() const { return static_cast<QLineEdit*>(parent()); }

    // The gesture the field is handling; over once the event has been handled.
    void During(Gesture gesture) {
        gesture_ = gesture;
        // The reset is queued, so it runs only after the current event has returned to the event
        // loop, and every validate during that event sees the gesture.
        QMetaObject::invokeMethod(
            this, [this] { gesture_ = Gesture::None; }, Qt::QueuedConnection);
    }

    // const because validate is. telling_ is mutable, and the const_cast lets the message be
    // queued on this object.
    void Refused() const {
        if (gesture_ == Gesture::Typing)
            ShowLongHintInStatusBar(Edit());
        // telling_ keeps a second refusal, made before the first message has run, from queuing
        // another.
        if (gesture_ == Gesture::Pasting && !telling_) {
            // Told after the field has put back what it held.
            telling_ = true;
            auto* self = const_cast<AmountValidator*>(this);
            QMetaObject::invokeMethod(
                self, [self] { self->TellRefusedPaste(); }, Qt::QueuedConnection);
        }
    }

    void TellRefusedPaste() {
        // telling_ is cleared only after ShowMessageBox returns; the focus goes back only to a
        // field that can still take it.
        ShowMessageBox(NotANumberText(typed_), nullptr, kMessageInfo);
        telling_ = false;
        QLineEdit* edit = Edit();
        if (edit->isEnabled() && edit->isVisible())
            edit->setFocus();
    }

    // Takes the field's paste off the menu's paste action; false for the
    // menu's other actions. The action is found by what it is wired to, as
    // not every Qt names it.
    static bool TakePasteAction(QAction& action, QLineEdit& edit) {
        // The functor connection is tried first, then the string-based one, then any connection of
        // an action named "edit-paste".
        if (disconnect(&action, &QAction::triggered, &edit, &QLineEdit::paste) ||
            disconnect(&action, SIGNAL(triggered()), &edit, SLOT(paste())))
            return true;
        return action.objectName() == QStringLiteral("edit-paste") &&
               disconnect(&action, &QAction::triggered, &edit, nullptr);
    }

    // The field's own menu, its paste told as a paste.
    void ShowContextMenu(QLineEdit& edit, const QPoint& at) {
        // exec runs the menu until it closes, before the menu and its actions are deleted here, so
        // the lambdas' this and edit are used only within that time.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (!TakePasteAction(*action, edit))
                continue;
            // paste calls validate directly, so Pasting is set just around it and reset at once
            // instead of queued.
            connect(action, &QAction::triggered, this, [this, &edit] {
                gesture_ = Gesture::Pasting;
                edit.paste();
                gesture_ = Gesture::None;
            });
        }
        menu->exec(at);
    }

    TypedNumber typed_;
    Gesture gesture_ = Gesture::None;
    mutable bool telling_ = false;
};

TypedNumber TypedNumberOf(const QLineEdit* edit) {
    // A field with no validator, or with another kind of validator, is read as an amount.
    const auto* filter = dynamic_cast<const AmountValidator*>(edit->validator());
    return filter != nullptr ? filter->Typed() : TypedNumber::Amount;
}

std::optional<int> ReadTypedNumber(const QString& text, int mode, TypedNumber typed) {
    const std::optional<double> value = ReadAmountText(text.toStdU16String());
    // A value is present past this point, because RefusalOf refuses a missing one.
    if (const auto refusal = RefusalOf(value, mode, typed)) {
        ShowMessageBox(*refusal, nullptr, kMessageInfo);
        return std::nullopt;
    }
    // Cut toward zero, so under kNumberAny −3.9 reads as −3.
    return static_cast<int>(std::trunc(*value));
}

} // namespace

std::u16string_view NumberCharactersNote(TypedNumber typed) {
    return typed == TypedNumber::Count ? kCountCharacters : kAmountCharacters;
}

std::optional<int> ReadNumberText(const QString& text, int mode) {
    // Always worded for an amount field, since there is no field to tell the kind.
    return ReadTypedNumber(text, mode, TypedNumber::Amount);
}

std::optional<int> ReadNumberField(QLineEdit* edit, int mode) {
    const std::optional<int> value = ReadTypedNumber(edit->text(), mode, TypedNumberOf(edit));
    // The focus goes back only to a field that is enabled and visible.
    if (!value && edit->isEnabled() && edit->isVisible())
        edit->setFocus();
    return value;
}

int ReadNumberEdit(QLineEdit* edit, int mode) {
    // In mode 0 a refusal and a typed 0 both give 0.
    return ReadNumberField(edit, mode).value_or(mode == kNumberAny ? 0 : -1);
}

void FilterAmountInput(QLineEdit* edit, TypedNumber typed) {
    // The validator is owned by the field; a status tip the field already has is kept.
    edit->setValidator(new AmountValidator(typed, edit));
    if (edit->statusTip().isEmpty())
        edit->setStatusTip(ToQString(typed == TypedNumber::Count ? kCountHint : kAmountHint));
}

int TagOf(const QObject* object) {
    // A null object, or an object without the property, gives 0, since an empty QVariant reads as
    // 0.
    return object ? object->property(kTagProperty).toInt() : 0;
}

void SetTagOf(QObject* object, int tag) {
    object->setProperty(kTagProperty, tag);
}

std::u16string MakerWebHost() {
    return platform::SettingsStore::ReadString(u"WebHost").value_or(std::u16string());
}

std::u16string HelpPageForTopic(int topic) {
    // For example, topic 120 gives "help_120", and topic 30 gives the page listed for it.
    if (topic >= kFirstNumberedTopic)
        return u"help_" + QString::number(topic).toStdU16String();
    for (const TopicPage& entry : kTopicPages)
        if (entry.topic == topic)
            return std::u16string(entry.page);
    return u"index";
}

std::u16string HelpPageUrl(std::u16string_view page) {
    const std::u16string host = MakerWebHost();
    if (host.empty())
        return {};
    return u"https://" + host + u"/tallvane/help/" + std::u16string(page) + u".shtml";
}

void OpenWebAddress(const std::u16string& url) {
    // The address is captured by value, so the message keeps its own copy whenever the callback
    // runs.
    platform::OpenUrlWatched(url, [url] {
        ShowMessageBox(std::u16string(kPageNotOpened) + url, nullptr, kMessageInfo);
    });
}

void OpenHelpPage(std::u16string_view page) {
    const std::u16string url = HelpPageUrl(page);
    if (url.empty())
        ShowMessageBox(kNoHelpPages, nullptr, kMessageInfo);
    else
        OpenWebAddress(url);
}

void OpenHelpPageString(const QString& page) {
    OpenHelpPage(page.toStdU16String());
}

void ShowContextHelp(int topic, const QObject* sender) {
    // With a sender, its tag is used even when 0; topic 0 is not in the table and gives "index".
    OpenHelpPage(HelpPageForTopic(sender ? TagOf(sender) : topic));
}

// ---- account combos (filled and selected without change notices)

void FillAccountOrderCombo(QComboBox* combo, std::int32_t kind, int mode) {
    // No change signals while filling; the blocker also ends on the early return.
    const QSignalBlocker quiet(combo);
    dzCARGO* book = BeginAccountCombo(combo);
    if (book == nullptr)
        return;
    int selected = -1;
    M_TAG* first = book->Accounts().FirstOrderRecord();
    // Only the run of records sharing the first order record's sortKey is walked; with no first
    // record nothing is added.
    for (M_TAG* order = first; order != nullptr && order->sortKey == first->sortKey;
         order = order->next) {
        if (order->IsFree() || order->kind != RecordKind::AccountOrder)
            continue;
        const std::span<std::uint8_t> body = ReadRecordBody(order);
        M_TAG* account =
            !body.empty() ? book->Accounts().FindAccount(AccountOrder::AccountId(body)) : nullptr;
        if (account == nullptr || IsHiddenAccount(*account))
            continue;
        // With kind 3: mode 0 keeps kinds up to 3, a positive mode keeps only kind 3, and a
        // negative mode keeps all and selects the first kind-3 item. Kind 0 keeps all.
        if (kind != 0) {
            if ((mode == 0 && account->kind > kind) || (mode > 0 && account->kind != kind))
                continue;
            if (mode < 0 && selected < 0 && account->kind == kind)
                selected = combo->count();
        }
        AddComboItem(combo, *book, order, account);
    }
    // When nothing matched, the first item is selected.
    FinishCombo(combo, std::max(selected, 0));
}

void FillAccountCombo(QComboBox* combo, std::int32_t kind, bool exact) {
    const QSignalBlocker quiet(combo);
    dzCARGO* book = BeginAccountCombo(combo);
    if (book == nullptr)
        return;
    for (M_TAG* account : book->Accounts().VisibleAccounts()) {
        if (kind != 0 && (exact ? account->kind != kind : account->kind > kind))
            continue;
        AddComboItem(combo, *book, account, account);
    }
    // An empty result keeps the tag 0 and the missing selection set by BeginAccountCombo.
    if (combo->count() == 0)
        return;
    SetTagOf(combo, ComboRecord(combo, 0)->id);
    FinishCombo(combo, 0);
}

M_TAG* ComboRecord(const QComboBox* combo, int index) {
    return ComboPointer(combo, index, kRecordRole);
}

M_TAG* ComboAccount(const QComboBox* combo, int index) {
    return ComboPointer(combo, index, kAccountRole);
}

M_TAG* SelectComboRecord(QComboBox* combo, std::int32_t recordId) {
    // Id 0 changes nothing, so it needs no signal blocker.
    if (recordId == 0)
        return ComboRecord(combo, combo->currentIndex());
    const QSignalBlocker quiet(combo);
    for (int i = 0; i < combo->count(); ++i) {
        M_TAG* record = ComboRecord(combo, i);
        if (record != nullptr && record->id == recordId) {
            combo->setCurrentIndex(i);
            return record;
        }
    }
    // No match clears the selection without a change signal.
    combo->setCurrentIndex(-1);
    return nullptr;
}

// ---- item lists and grids

int CollectChildItems(std::vector<TNode*>& list, TNode* node, bool includeNode, bool inUseOnly) {
    // Cleared first, so a call with no book or no node leaves the list empty and returns 0.
    list.clear();
    dzCARGO* book = CurrentBook();
    if (book == nullptr || node == nullptr)
        return 0;
    if (includeNode)
        list.push_back(node);
    if (IsAccountsRoot(node)) {
        // Under the accounts root inUseOnly is ignored and every account item row is listed.
        const std::vector<TNode*> accounts = AccountItemRows(*book);
        list.insert(list.end(), accounts.begin(), accounts.end());
        return static_cast<int>(list.size());
    }
    for (TNode* row : OpenRowsBelow(book->ItemTree(), node)) {
        // An in-use row is kept when it has usage bits of its own or an in-use child.
        if (!inUseOnly || (row->IsInUse() && (row->usage != 0 || row->FirstUsedChild() != nullptr)))
            list.push_back(row);
    }
    return static_cast<int>(list.size());
}

int FillGridColumnWithItems(Grid& grid, TNode* node, int firstRow, int col, bool usedOnly) {
    dzCARGO* book = CurrentBook();
    // A closed node, like a missing book, writes nothing and gives firstRow back.
    if (book == nullptr || node == nullptr || !node->IsOpen())
        return firstRow;
    std::vector<TNode*> rows = RowsBelow(*book, node);
    // Only the usage bits are checked here, unlike CollectChildItems' in-use test.
    if (usedOnly)
        std::erase_if(rows, [](const TNode* row) { return row->usage == 0; });
    const int end = firstRow + static_cast<int>(rows.size());
    // The grid only grows, so rows past the written ones keep their earlier content. For example,
    // firstRow 3 and 5 rows make end 8; a 6-row grid grows to 8, and 8 is returned.
    if (end > grid.RowCount())
        grid.SetRowCount(end);
    int row = firstRow;
    for (TNode* item : rows) {
        grid.SetText(col, row, item->Text().View());
        grid.SetObjectPointer(col, row, item);
        ++row;
    }
    return row;
}

int FillItemGrid(Grid& grid, TNode* node) {
    dzCARGO* book = CurrentBook();
    // With no book the grid is left as it is, and its row count is given back.
    if (book == nullptr)
        return grid.RowCount();
    TNode* shown = NodeShownBy(grid, *book, node);
    // Saved before the row count changes and set back afterwards, so the view does not jump.
    const int top = grid.TopRow();
    std::vector<TNode*> rows;
    if (shown != nullptr)
        rows = IsAccountsRoot(shown) ? VisibleAccountItems(*book)
                                     : OpenRowsBelow(book->ItemTree(), shown);
    int row = grid.FixedRows();
    if (rows.empty()) {
        grid.SetRowCount(row + 1);
        grid.SetText(0, row, kNoItemsRow);
        // The placeholder row's object is 0, so no node is attached to it.
        grid.SetObject(0, row, 0);
        ++row;
    } else {
        grid.SetRowCount(row + static_cast<int>(rows.size()));
        for (TNode* item : rows) {
            grid.SetText(0, row, item->Text().View());
            grid.SetObjectPointer(0, row, item);
            ++row;
        }
    }
    grid.SetTopRow(top);
    // The single column takes the viewport's width, spanning the view.
    grid.SetDefaultColWidth(grid.viewport()->width());
    return row;
}

void FillItemGridColumn(Grid& grid, int col, TNode* node) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TNode* shown = NodeShownBy(grid, *book, node);
    const int top = grid.TopRow();
    // Unlike FillItemGrid, the accounts root gives every account item row here, groups included.
    const std::vector<TNode*> rows =
        shown != nullptr ? RowsBelow(*book, shown) : std::vector<TNode*>{};
    int row = grid.FixedRows();
    if (rows.empty()) {
        // No stale item text stays beside the empty row.
        grid.SetRowCount(row + 1);
        grid.SetText(0, row, QString());
        grid.SetText(col, row, QString());
        grid.SetObject(0, row, 0);
        ++row;
    } else {
        grid.SetRowCount(row + static_cast<int>(rows.size()));
        for (TNode* item : rows) {
            grid.SetText(col, row, item->Text().View());
            // The node goes into column 0 whichever column holds the text, as in the empty case.
            grid.SetObjectPointer(0, row, item);
            ++row;
        }
    }
    // The scroll position is restored only when the grid still has a row past it.
    if (row > top)
        grid.SetTopRow(top);
}

} // namespace zl
