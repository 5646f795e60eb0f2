#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QObject;

namespace zl {

class Grid;
class M_TAG;
class TNode;

// How ReadNumberEdit takes a value: any value within the limit, at least 1,
// or 0 and more (after cutting toward zero).
enum NumberEditMode : int {
    kNumberAny = 0,
    kNumberPositive = 1,
    kNumberNotNegative = -1,
};

// What a number field lets be typed: an amount (a minus and a point
// included, the reading refusing what the field does not take), or a count
// of units (digits only).
enum class TypedNumber { Amount, Count };

// The whole number of a typed text, read as every amount field reads
// (ReadAmountText: full-width digits, thousands commas and yen signs taken),
// with the standard refusals: not a number (an empty text included), beyond
// ±2,000,000,000, zero where at least 1 is needed, negative where it is not
// allowed. A refusal is told in the message box and gives nullopt.
std::optional<int> ReadNumberText(const QString& text, int mode);

// The same for an edit field's text, the refusal of a text that is not a
// number saying what the field takes; a refusal gives the field the focus
// back.
std::optional<int> ReadNumberField(QLineEdit* edit, int mode);

// ReadNumberField with the refusal as a value: -1 (modes 1 and -1) or 0
// (mode 0).
int ReadNumberEdit(QLineEdit* edit, int mode);

// The lines of a refusal that say which characters a field of the kind
// reads as a number and which it passes over.
std::u16string_view NumberCharactersNote(TypedNumber typed);

// Makes an amount field take, as it is typed, only what ReadNumberText reads
// (TypedAmountText): digits half- and full-width, a minus and a point (not
// in a count), with thousands commas and yen signs dropped. A key it does not
// take leaves the field as it was and shows the field's hint (what it takes;
// given here when the field has none) in the status bar; a paste with what
// it does not take is refused whole, the field keeping what it held, and told
// with the message of a refused value.
void FilterAmountInput(QLineEdit* edit, TypedNumber typed = TypedNumber::Amount);

// A value kept with a control (a record id, a help topic, a mode), in place
// of a VCL Tag: the dynamic property "tag".
inline constexpr const char* kTagProperty = "tag";
int TagOf(const QObject* object);
void SetTagOf(QObject* object, int tag);

// The maker's web host (the settings value "WebHost"); empty when not set.
std::u16string MakerWebHost();

// The help page of a topic: "help_<n>" for 101 and more, the pages of the
// older topics, else "index".
std::u16string HelpPageForTopic(int topic);
// "https://<host>/tallvane/help/<page>.shtml"; empty without a host.
std::u16string HelpPageUrl(std::u16string_view page);

// What the user is told when no help pages are to be had (no host is set)
// and when the browser could not be started (the address follows).
inline constexpr std::u16string_view kNoHelpPages =
    u"このZemlarkには使い方のページがありません。\n各ボタンや入力欄にマウスを合わせると、その説明が"
    u"表示されます。";
inline constexpr std::u16string_view kPageNotOpened = u"ページを開けませんでした。\n\n";

// Opens a web address through the desktop's opener, watched: when no
// program takes it, the user is told so, with the address.
void OpenWebAddress(const std::u16string& url);

// Opens a help page in the user's browser; without a host, or when no
// program takes the address, the user is told so.
void OpenHelpPage(std::u16string_view page);
void OpenHelpPageString(const QString& page);
// The page of the sender's tag when a sender is given, else of the topic.
void ShowContextHelp(int topic, const QObject* sender = nullptr);

// --- lists and grids filled from the open book ---
// They do nothing while no book is open.

// The visible accounts in account order, by their order records: with a
// kind, mode 0 leaves out the accounts of a greater kind, a positive mode
// those of another kind, and a negative mode lists all and selects the first
// of exactly that kind. Each item's record is the order record; its account
// is kept with it (ComboAccount).
void FillAccountOrderCombo(QComboBox* combo, std::int32_t kind, int mode);
// The visible accounts in account order; with a kind, the accounts of a
// greater kind (with `exact`, of another kind) are left out. Each item's
// record is the account. The combo's tag is the first account's record id.
void FillAccountCombo(QComboBox* combo, std::int32_t kind, bool exact);
// Id 0: the record of the selected item. Otherwise selects the first item
// whose record has the id and returns that record; none: no selection, null.
M_TAG* SelectComboRecord(QComboBox* combo, std::int32_t recordId);
// The record of a combo item, and the account of an order-combo item.
M_TAG* ComboRecord(const QComboBox* combo, int index);
M_TAG* ComboAccount(const QComboBox* combo, int index);

// The rows an item-tree view shows below the node (the node first when
// asked); with `inUseOnly`, only in-use rows that have usage bits or an
// in-use child. Below the accounts root: every account item node. The count.
int CollectChildItems(std::vector<TNode*>& list, TNode* node, bool includeNode, bool inUseOnly);
// Below an open node: its shown rows (with `usedOnly`, those with usage
// bits) written into the column from the row on, each cell's object its
// node; the grid grows as needed. The row after the last one written.
int FillGridColumnWithItems(Grid& grid, TNode* node, int firstRow, int col, bool usedOnly);
// A one-column grid of the shown rows below the node (null: the node the
// grid shows already), " ----" when there are none; the scroll position is
// kept. The row after the last one written.
int FillItemGrid(Grid& grid, TNode* node);
// The same into one column of a wider grid, each row's node the object of
// its column 0.
void FillItemGridColumn(Grid& grid, int col, TNode* node);

// Qt's scroll bars already size their thumb by the visible share, so a grid
// needs nothing more; kept for the callers that ask for it.
inline void SetGridScrollThumb(Grid&) {}

} // namespace zl
