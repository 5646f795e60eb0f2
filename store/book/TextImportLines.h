#pragma once

#include "lib/PackedDate.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {
class dzCARGO;
}

// The reading and checking of the texts TextImport reads back: a file's
// bytes split into lines of fields, and each line of a whole-book text
// checked by itself (its kind, its numbers, its dates, the fields it must
// have), before anything is planned against a book.
namespace zl::text_import {

inline constexpr double kAmountLimit = 2'000'000'000;
constexpr double kQuantityLimit = 200'000'000;
constexpr std::size_t kPlanMemoUnits = 100;
constexpr std::size_t kDiaryUnits = 1024;

// The fields of many lines, held in one text.
class FieldStore {
public:
    // Room for the fields of `bytes` bytes of text: a UTF-8 or UTF-16 text
    // never has more units than bytes.
    void Reserve(std::size_t bytes) {
        text_.reserve(bytes);
        ends_.reserve(bytes / kBytesPerFieldAtLeast);
    }
    void Add(std::u16string_view field) {
        text_ += field;
        ends_.push_back(text_.size());
    }
    std::size_t Count() const { return ends_.size(); }
    std::u16string_view Field(std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return std::u16string_view(text_).substr(begin, ends_[k] - begin);
    }

private:
    // The export's lines hold a field for about every 8 bytes.
    static constexpr std::size_t kBytesPerFieldAtLeast = 8;
    std::u16string text_;
    std::vector<std::size_t> ends_;
};

// One line of a text as read: its number from 1 and its fields, kept in a
// store with the fields of the lines around it.
class TextLine {
public:
    TextLine(int number, const FieldStore& store, std::size_t first, std::size_t count)
        : number(number), store_(&store), first_(first), count_(count) {}
    int number = 0;

    std::size_t Count() const { return count_; }
    // The field, empty past the last.
    std::u16string_view Field(std::size_t i) const {
        return i < count_ ? store_->Field(first_ + i) : std::u16string_view();
    }

private:
    const FieldStore* store_;
    std::size_t first_;
    std::size_t count_;
};

// The lines of a text and the stores that hold their fields.
class TextLines {
public:
    std::vector<TextLine>& Lines() { return lines_; }
    const std::vector<TextLine>& Lines() const { return lines_; }
    FieldStore& NewStore() { return *stores_.emplace_back(std::make_unique<FieldStore>()); }
    void Clear() {
        lines_.clear();
        stores_.clear();
    }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }
    std::size_t size() const { return lines_.size(); }

private:
    std::vector<std::unique_ptr<FieldStore>> stores_;
    std::vector<TextLine> lines_;
};

// A file's bytes in memory, left uninitialised until the read fills them.
class FileBytes {
public:
    explicit FileBytes(std::size_t size) : data_(new char[size]), size_(size) {}
    char* Data() { return data_.get(); }
    std::string_view View() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

inline constexpr std::u16string_view kReadOnlyBook =
    u"この家計簿は参照モードで開いているため、インポートできません。";
constexpr std::u16string_view kCannotOpen = u"ファイルを開くことができませんでした。";

inline constexpr std::u16string_view kBadDate =
    u"日付の書式が正しくありません。\n\n"
    u"※日付の書式は、'年/月/日'または '月/日/年'でなければなりません。\n"
    u"　また、日付は全て半角で指定してください。年は４桁の西暦でなければなりません。";

enum class LineKind {
    Header,
    Entry,
    Budget,
    FixedCharge,
    PrivateItem,
    Rule,
    Shop,
    Account,
    ItemFile
};

// A dated line checked: its numbers as they go into the record.
struct LedgerLine {
    PackedDate date = 0;
    std::int32_t amount = 0;
    std::int32_t quantity = 1;
    std::int32_t tax = 0;
    std::int32_t statementWord = 0;
    bool imported = false;
    std::int64_t serial = 0;
};

struct CheckedLine {
    LineKind kind = LineKind::Header;
    const TextLine* line = nullptr;
    LedgerLine ledger;
};

std::u16string Number(std::int64_t value);
// The message refusing a file at the line, for the fault.
std::u16string LineFault(int line, std::u16string_view what);
std::u16string MissingField(std::u16string_view name);
bool Contains(std::u16string_view text, std::u16string_view part);

// The lines of a text file's bytes, or the fault of the first line that
// cannot be read. A large text is split in stretches side by side.
std::u16string SplitLines(std::string_view bytes, TextLines& lines);
// The whole file, read in parts side by side.
std::optional<FileBytes> ReadWholeFile(const std::u16string& path);
// The file's lines, or the message when it does not open or split.
std::u16string ReadFileLines(const std::u16string& path, TextLines& lines);

// A number of the file cut to a whole number within ±2,000,000,000;
// nullopt beyond that (or for no number at all).
std::optional<std::int32_t> WholeNumber(std::u16string_view text);
// A switch or a card term: a number out of range counts as 0.
std::int32_t SmallNumber(std::u16string_view text);
// A rule's number when the line makes a number rule of it.
std::optional<std::int32_t> RuleNumber(std::u16string_view condition);
bool IsNumberRuleLine(const TextLine& line);
// A memo or diary text with its line breaks restored, cut to the limit.
std::u16string RestoredText(std::u16string_view text, std::size_t limit);
PackedDate DayOf(PackedDate date);

// An entry's memo field as the book takes it: a leading "//tag//" names the
// entry's tag, and the memo is what follows it; a field without one is all
// memo and names no tag.
struct TaggedMemo {
    std::u16string_view tag;
    std::u16string_view memo;
};
TaggedMemo SplitTaggedMemo(std::u16string_view field);

// One line checked by itself into `out`; the fault when it does not read.
std::u16string CheckLine(dzCARGO* book, const TextLine& line, CheckedLine& out);
// Every line of a whole-book text checked, a large text in parts side by
// side (a check only reads the book's item names); the fault of the first
// one that fails. The first line is the header.
std::u16string CheckLines(dzCARGO* book, const TextLines& text, std::vector<CheckedLine>& checked);

} // namespace zl::text_import
