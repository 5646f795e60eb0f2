#pragma once

#include "lib/MString.h"
#include "store/book/TextImport.h"
#include "store/book/TextImportLines.h"
#include "store/book/dzCargo.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The plan of a text against the book it goes into: what every line does
// there, decided once (the item and account of each entry, the accounts
// and provisional items made, the lines left out, the lines refused), and
// the questions and notices asked from it. The apply only carries it out.
namespace zl::text_import {

// The parts joined by the separator, as many as fit the lines a question
// shows (one at least), the others counted in the unit.
std::u16string NamedParts(const std::vector<std::u16string>& parts, std::u16string_view separator,
                          std::u16string_view unit = u"件");

inline constexpr std::u16string_view kGoOnQuestion = u"\n\nインポートを続行しますか？";
inline constexpr std::u16string_view kProvisionalAccount = u"仮登録の口座";

// The "個人品名" lines as the book would take them, in the file's order:
// an item the book or an earlier line has already, or whose parent is
// missing or cannot take one, is named in a question.
class PrivateItemPlan {
public:
    explicit PrivateItemPlan(dzCARGO& book) : book_(book) {}

    // False when the line cannot go in.
    bool Take(const TextLine& line) {
        const std::u16string name(WideCopyLimited(line.Field(1), BookShops::kNameLimit));
        const std::u16string_view parentName = line.Field(2);
        if (const std::optional<std::u16string> place = PlaceOf(name)) {
            registered_.push_back(u"品名：" + name + u"\n品名のある場所：" + *place);
            return false;
        }
        const std::optional<Node> parent = NodeNamed(parentName);
        if (!parent || !TakesChildren(*parent)) {
            std::u16string text(parent ? u"指定した親ノード品名には子ノードを作成できません。"
                                       : u"指定した親ノード品名が存在しません。");
            text.append(u"\n　親ノード品名：").append(parentName);
            text.append(u"\n　登録する品名：").append(name);
            refused_.push_back(std::move(text));
            return false;
        }
        made_.emplace(name, Node{name, parent->depth + 1, parent->kind, PlaceBelow(*parent)});
        return true;
    }

    // Whether the tree has the item, or a line taken makes it.
    bool Known(std::u16string_view name) const {
        return book_.ItemTree().FindByText(name) != nullptr || Makes(name);
    }
    // Whether a line taken makes the item.
    bool Makes(std::u16string_view name) const {
        return made_.find(std::u16string(name)) != made_.end();
    }

    // The questions for the lines that cannot go in.
    void AddQuestions(std::vector<std::u16string>& questions) const {
        if (!registered_.empty())
            questions.push_back(u"インポートしようとしている品名は既に登録されています。\n\n" +
                                NamedParts(registered_, u"\n\n") + std::u16string(kGoOnQuestion));
        if (!refused_.empty())
            questions.push_back(u"インポートしようとしている品名は登録できません。\n\n(原因)\n" +
                                NamedParts(refused_, u"\n\n") + std::u16string(kGoOnQuestion));
    }

private:
    struct Node {
        std::u16string name;
        int depth = 0;
        int kind = 0;
        std::u16string place; // its ancestors from depth 2, joined by "/"
    };

    std::optional<Node> NodeNamed(std::u16string_view name) const {
        if (const auto made = made_.find(std::u16string(name)); made != made_.end())
            return made->second;
        const TNode* node = book_.ItemTree().FindByText(name);
        if (node == nullptr)
            return std::nullopt;
        return Node{std::u16string(node->Text().View()), node->depth, node->Kind(),
                    node->ParentPath(2, u"/").Str()};
    }

    // Where an item of the name is already: in the tree or made by a line.
    std::optional<std::u16string> PlaceOf(std::u16string_view name) const {
        if (const auto made = made_.find(std::u16string(name)); made != made_.end())
            return made->second.place;
        const TNode* node = book_.ItemNames().FindItemByName(name, false);
        if (node == nullptr)
            return std::nullopt;
        return node->ParentPath(2, u"/").Str();
    }

    // The place of a child of the node: the node's own place and name.
    static std::u16string PlaceBelow(const Node& parent) {
        return parent.depth > 2 ? parent.place + u"/" + parent.name : parent.name;
    }

    // Deep enough for a private item: any node at depth 4 or more, an
    // expense node at depth 2 or 3, an income node at depth 3.
    static bool TakesChildren(const Node& parent) {
        return parent.depth >= 4 || (parent.kind == 0 && parent.depth >= 2) ||
               (parent.kind == 1 && parent.depth == 3);
    }

    dzCARGO& book_;
    std::unordered_map<std::u16string, Node> made_;
    std::vector<std::u16string> registered_;
    std::vector<std::u16string> refused_;
};

// What a text does that the user is to hear of before it goes in: the
// questions for the lines the book cannot take (a Yes leaves them out), and
// the notices of the accounts and provisional items it makes.
struct BookTextNotes {
    std::vector<std::u16string> questions;
    std::vector<std::u16string> notices;
};

// The plan of a whole-book text against a book: what each line does (kept
// in its CheckedLine, which the apply carries out), what the user is to
// hear of first, and the message refusing the file when a line cannot go
// into the book at all.
struct BookTextPlan {
    BookTextNotes notes;
    std::u16string refusal;
};

// The question before lines go in of which `inBook` are there already; the
// kind of line and what happens to those the book holds.
std::u16string HeldLinesQuestion(std::u16string_view what, std::u16string_view kind,
                                 std::int64_t count, std::u16string_view unit, std::int64_t inBook,
                                 std::u16string_view held, std::u16string_view outcome);
// The kind of account an account line's word names; any other word is the
// group of a savings account.
std::int32_t AccountKindOfWord(std::u16string_view word);
// How an account line makes the account the book lacks: the kind of its
// word; a savings or investment account stands for the transfer item of its
// name (`transferItemId`, FindTransferItemId's answer) when there is one, and
// is made under the group its word names otherwise. The plan checks this
// account can be made, and the apply makes this one.
struct AccountToMake {
    std::int32_t kind = 0;
    std::int32_t itemId = 0;
    std::optional<std::u16string> group;
    const std::u16string* Group() const { return group ? &*group : nullptr; }
};
AccountToMake AccountToMakeOf(std::u16string_view word, std::int32_t transferItemId);
// The item the book has for a ledger line's name; null for none.
TNode* FindLineItem(dzCARGO& book, std::u16string_view name);
// Decides, line by line in the file's order, what each line of a whole-book
// text does in the book.
BookTextPlan PlanChanges(dzCARGO& book, std::vector<CheckedLine>& checked);
// Asks the questions (false at the first No), then tells the notices.
bool AskAndTell(Prompts& prompts, const BookTextNotes& notes);

} // namespace zl::text_import
