#include "store/book/TextImport.h"

#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Prompts.h"
#include "platform/Folders.h"
#include "store/book/TextImportApply.h"
#include "store/book/TextImportLines.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace zl {

using namespace text_import;

std::u16string CheckBookText(std::string_view bytes) {
    TextLines lines;
    if (std::u16string fault = SplitLines(bytes, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    return CheckLines(nullptr, lines, checked);
}

struct BookTextImport::Lines {
    TextLines text;
    std::vector<CheckedLine> checked;
    std::optional<BookTextPlan> plan;
};

BookTextImport::BookTextImport() : lines_(std::make_unique<Lines>()) {}
BookTextImport::~BookTextImport() = default;

std::u16string BookTextImport::Read(const std::u16string& path) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return ReadBytes(bytes->View());
}

std::u16string BookTextImport::ReadBytes(std::string_view bytes) {
    lines_->checked.clear();
    lines_->plan.reset();
    return SplitLines(bytes, lines_->text);
}

std::u16string BookTextImport::Check(dzCARGO* book) {
    lines_->plan.reset();
    if (book != nullptr && book->ReferenceMode())
        return std::u16string(kReadOnlyBook);
    return CheckLines(book, lines_->text, lines_->checked);
}

std::u16string BookTextImport::Plan(dzCARGO& book) {
    lines_->plan = PlanChanges(book, lines_->checked);
    return lines_->plan->refusal;
}

bool BookTextImport::AskFirst(dzCARGO& book, Prompts& prompts) {
    if (!lines_->plan)
        Plan(book);
    if (!lines_->plan->refusal.empty()) {
        prompts.Tell(lines_->plan->refusal);
        return false;
    }
    return AskAndTell(prompts, lines_->plan->notes);
}

std::optional<std::u16string> BookTextImport::NamedItemFile() const {
    const std::vector<TextLine>& lines = lines_->text.Lines();
    if (lines.size() < 2)
        return std::nullopt;
    const TextLine& second = lines[1];
    if (!Contains(second.Field(0), u"品名ファイル") || second.Field(1).empty())
        return std::nullopt;
    return std::u16string(second.Field(1));
}

namespace {

constexpr std::u16string_view kCashAccountWord = u"現金支払";

// What makes two entries the same for the question before an import: the
// day, item, amount, account and memo, the memo by the number of its text
// (0: none).
struct EntryKey {
    PackedDate day = 0;
    std::int32_t item = 0;
    std::int32_t amount = 0;
    std::int32_t account = 0;
    std::uint32_t memo = 0;
    bool operator==(const EntryKey&) const = default;
};

struct EntryKeyHash {
    std::size_t operator()(const EntryKey& key) const {
        std::uint64_t hash = 0;
        for (const std::uint32_t part :
             {std::uint32_t{key.day}, static_cast<std::uint32_t>(key.item),
              static_cast<std::uint32_t>(key.amount), static_cast<std::uint32_t>(key.account),
              key.memo})
            hash = (hash ^ part) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }
};

// The entry keys of a book: an open-addressed table, as a million of them
// are made and asked for at once.
class EntryKeys {
public:
    explicit EntryKeys(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        slots_.resize(size);
        used_.resize(size, 0);
    }
    void Insert(const EntryKey& key) {
        const std::size_t at = Find(key);
        slots_[at] = key;
        used_[at] = 1;
    }
    bool Contains(const EntryKey& key) const { return used_[Find(key)] != 0; }

private:
    // The slot holding the key, else the empty one where it would go.
    std::size_t Find(const EntryKey& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = EntryKeyHash()(key) & mask;
        while (used_[at] != 0 && !(slots_[at] == key))
            at = (at + 1) & mask;
        return at;
    }
    std::vector<EntryKey> slots_;
    std::vector<std::uint8_t> used_;
};

constexpr std::int64_t kCountsPerStep = 4096;

// The ledger of a book as keys, one table for each kind of line a text
// adds: entries by day, item, amount, account and memo; budgets by month,
// item and amount; fixed charges by cycle, item, amount and account.
struct LedgerKeys {
    EntryKeys entries;
    EntryKeys budgets;
    EntryKeys fixedCharges;
};

// The kind of line a record of the book would be written as, if any.
std::optional<LineKind> LineKindOfRecord(const M_TAG& node) {
    if (node.IsFree())
        return std::nullopt;
    if (node.kind == RecordKind::FixedCharge)
        return LineKind::FixedCharge;
    if (!IsLedgerKind(node.kind))
        return std::nullopt;
    if (DateDay(static_cast<PackedDate>(node.sortKey)) == 0)
        return LineKind::Budget;
    return LineKind::Entry;
}

// The book's ledger read in one pass over the bodies side by side.
std::optional<LedgerKeys> LedgerOfBook(dzCARGO& book) {
    struct Found {
        LineKind kind;
        EntryKey key;
        std::int32_t memoId;
    };
    TagList& records = book.Records();
    std::vector<std::vector<Found>> parts(records.PartsForAPass());
    const bool read = records.ForEachBodyInParts(
        parts.size(), [&](std::size_t part, const M_TAG& node, std::span<const std::uint8_t> body) {
            const std::optional<LineKind> kind = LineKindOfRecord(node);
            if (!kind || body.size() < DvData::kSize)
                return;
            const DvData entry = DvData::FromBytes(body.first<DvData::kSize>());
            const auto date = static_cast<PackedDate>(node.sortKey);
            switch (*kind) {
            case LineKind::FixedCharge:
                parts[part].push_back({*kind,
                                       {DayOf(static_cast<PackedDate>(entry.statementWord)),
                                        entry.itemId, entry.amount, entry.accountId, 0},
                                       0});
                break;
            case LineKind::Budget:
                parts[part].push_back({*kind, {DayOf(date), entry.itemId, entry.amount, 0, 0}, 0});
                break;
            default:
                parts[part].push_back(
                    {*kind,
                     {DayOf(date), entry.itemId, entry.amount, entry.accountId, 0},
                     entry.memoId});
                break;
            }
        });
    if (!read)
        return std::nullopt;
    std::array<std::size_t, 3> sizes{};
    auto slot = [](LineKind kind) {
        return kind == LineKind::Entry ? 0 : kind == LineKind::Budget ? 1 : 2;
    };
    for (const std::vector<Found>& part : parts)
        for (const Found& found : part)
            ++sizes[slot(found.kind)];
    BookLedger& ledger = book.Ledger();
    ledger.ReadMemoTexts();
    LedgerKeys keys{EntryKeys(sizes[0]), EntryKeys(sizes[1]), EntryKeys(sizes[2])};
    for (const std::vector<Found>& part : parts)
        for (Found found : part) {
            if (found.kind != LineKind::Entry) {
                (found.kind == LineKind::Budget ? keys.budgets : keys.fixedCharges)
                    .Insert(found.key);
                continue;
            }
            found.key.memo = ledger.MemoTextNumber(found.memoId);
            keys.entries.Insert(found.key);
        }
    return keys;
}

// The ids of a planned line's item and account in the book: none when the
// plan makes either (no record of the book has it yet), 0 for cash when the
// book has no account of the name.
struct IdsInBook {
    std::int32_t item = 0;
    std::int32_t account = 0;
};
std::optional<IdsInBook> IdsOfLine(const PlannedLine& planned) {
    if (planned.item.had == nullptr)
        return std::nullopt;
    IdsInBook ids{planned.item.had->id, 0};
    if (planned.checked->kind == LineKind::Budget)
        return ids;
    if (planned.account.had != nullptr)
        ids.account = planned.account.had->id;
    else if (planned.account.made >= 0 || planned.checked->line->Field(5) != kCashAccountWord)
        return std::nullopt;
    return ids;
}

bool LineInBook(dzCARGO& book, const PlannedLine& planned, const LedgerKeys& inBook) {
    const std::optional<IdsInBook> ids = IdsOfLine(planned);
    if (!ids)
        return false;
    const CheckedLine& line = *planned.checked;
    const PackedDate date = line.ledger.date;
    switch (line.kind) {
    case LineKind::Budget:
        return inBook.budgets.Contains(
            {PackDate(DateYear(date), DateMonth(date), 0), ids->item, line.ledger.amount, 0, 0});
    case LineKind::FixedCharge:
        return inBook.fixedCharges.Contains(
            {DayOf(date), ids->item, line.ledger.amount, ids->account, 0});
    default: {
        const std::optional<std::uint32_t> memo = book.Ledger().FindMemoText(WideCopyLimited(
            SplitTaggedMemo(line.line->Field(7)).memo, BookLedger::kEntryMemoLimit));
        if (!memo)
            return false; // no entry of the book has the memo
        return inBook.entries.Contains(
            {DayOf(date), ids->item, line.ledger.amount, ids->account, *memo});
    }
    }
}

} // namespace

std::optional<BookTextCounts> BookTextImport::Count(dzCARGO& book, const JobReport& report) {
    if (!lines_->plan)
        Plan(book);
    const BookTextPlan& plan = *lines_->plan;
    const std::vector<PlannedLine>& lines = plan.lines;
    ReportStage(report, u"家計簿と照らし合わせています…", static_cast<std::int64_t>(lines.size()));
    BookTextCounts counts = plan.counts;
    if (counts.entries + counts.budgets + counts.fixedCharges == 0)
        return counts;
    const std::optional<LedgerKeys> inBook = LedgerOfBook(book);
    if (!inBook || !ReportStep(report, 0))
        return std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PlannedLine& line = lines[i];
        if (i % kCountsPerStep == 0 && !ReportStep(report, static_cast<std::int64_t>(i)))
            return std::nullopt;
        if (!line.goesIn || !LineInBook(book, line, *inBook))
            continue;
        switch (line.checked->kind) {
        case LineKind::Budget:
            ++counts.budgetsInBook;
            break;
        case LineKind::FixedCharge:
            ++counts.fixedChargesInBook;
            break;
        case LineKind::Entry:
            ++counts.entriesInBook;
            break;
        default:
            break;
        }
    }
    ReportStep(report, static_cast<std::int64_t>(lines.size()));
    return counts;
}

std::u16string BookTextImport::Apply(dzCARGO& book, const JobReport& report) {
    return ApplyPlanned(book, report, false);
}

std::u16string BookTextImport::ApplyPlanned(dzCARGO& book, const JobReport& report, bool newBook) {
    if (book.ReferenceMode())
        return std::u16string(kReadOnlyBook);
    if (!lines_->plan)
        Plan(book);
    if (!lines_->plan->refusal.empty())
        return lines_->plan->refusal;
    ReportStage(report, u"家計簿に取り込んでいます…",
                static_cast<std::int64_t>(lines_->checked.size()));
    ReportWriting(report);
    std::u16string outcome = AsOneChange(
        book,
        [&] {
            ApplyOutcome read = ApplyPlan(book, *lines_->plan, report);
            // The lists and the items' usage brought level before the save, so
            // that the states it stores are the final ones.
            book.Accounts().BuildAccountLists();
            book.Shops().BuildShopArray();
            book.Shops().BuildNamedArray(RecordKind::Tag);
            book.ItemTree().RecomputeUsage();
            return read;
        },
        report, newBook ? StoppedBook::NotMade : StoppedBook::AsBefore);
    return outcome;
}

std::u16string BookTextQuestion(const BookTextCounts& counts) {
    struct Kind {
        std::u16string_view name;
        std::int64_t count;
        std::int64_t inBook;
    };
    const std::array<Kind, 3> kinds{{{u"入出金", counts.entries, counts.entriesInBook},
                                     {u"予算", counts.budgets, counts.budgetsInBook},
                                     {u"固定費", counts.fixedCharges, counts.fixedChargesInBook}}};
    std::u16string text(u"このファイルを開いている家計簿に追加します。\n\n");
    bool anyInBook = false;
    for (const Kind& kind : kinds) {
        text.append(u"　").append(kind.name).append(u"：").append(Number(kind.count)).append(u"件");
        if (kind.count > 0)
            text.append(u"（うち既に家計簿にあるもの：")
                .append(Number(kind.inBook))
                .append(u"件）");
        text.append(u"\n");
        anyInBook = anyInBook || kind.inBook > 0;
    }
    if (anyInBook)
        text.append(
            u"\n既に家計簿にあるもの（入出金は日付・品名・金額・口座・メモ、予算は月・品名・"
            u"金額、固定費は周期・品名・金額・口座が同じもの）は、追加すると二重になります。"
            u"\n");
    text.append(u"\nインポートしますか？");
    return text;
}

std::u16string ImportBookTextBytes(dzCARGO& book, std::string_view bytes) {
    BookTextImport text;
    if (std::u16string fault = text.ReadBytes(bytes); !fault.empty())
        return fault;
    if (std::u16string fault = text.Check(&book); !fault.empty())
        return fault;
    if (std::u16string fault = text.Plan(book); !fault.empty())
        return fault;
    if (!text.AskFirst(book, book.GetPrompts()))
        return {};
    return text.Apply(book);
}

std::u16string ImportBookText(dzCARGO& book, const std::u16string& path) {
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::u16string(kCannotOpen);
    return ImportBookTextBytes(book, bytes->View());
}

namespace {

enum class ItemFileChoice { Named, Default, None, Declined };

// Loads the new book's tree: the file the text names, found as the book's
// own file would be (at its path, else by its name in the data folders);
// else, after the question, the default file (the master's copy beside the
// book unless the caller names one).
ItemFileChoice LoadNewBookItemFile(dzCARGO& created, const BookTextImport& text,
                                   const std::filesystem::path& book,
                                   const std::u16string& itemFilePath) {
    namespace fs = std::filesystem;
    if (const std::optional<std::u16string> named = text.NamedItemFile()) {
        if (created.LoadItemFile(*named) != CARGO::kNoItemFileLoaded)
            return ItemFileChoice::Named;
        if (!created.GetPrompts().Ask(u"バックアップファイルに指定されている品名ファイルが見つかり"
                                      u"ませんでした。\n\nデフォルトの品名ファイルを使用しますか？",
                                      kMessageStopYesNo))
            return ItemFileChoice::Declined;
    }
    std::error_code ec;
    const fs::path tree =
        itemFilePath.empty() ? book.parent_path() / u"dv品名ファイル.dvf" : fs::path(itemFilePath);
    if (!fs::exists(tree, ec))
        fs::copy_file(fs::path(platform::ResourceFolder()) / u"dv品名ファイル.msr", tree, ec);
    return created.ItemTree().Load(MString(tree.u16string()), false) ? ItemFileChoice::Default
                                                                     : ItemFileChoice::None;
}

} // namespace

std::u16string NewBookPlaceFault(const std::u16string& bookPath) {
    namespace fs = std::filesystem;
    const fs::path book(bookPath);
    std::error_code ec;
    if (fs::exists(book, ec))
        return u"同じ名前の家計簿ファイルがあります。別の名前を指定してください。";
    if (const fs::path folder = book.parent_path();
        !folder.empty() && !fs::is_directory(folder, ec))
        return u"指定したフォルダが見つかりません。家計簿ファイルを作成できませんでした。\n\n"
               u"フォルダ：" +
               folder.u16string();
    return {};
}

std::u16string ImportIntoNewBook(const std::u16string& textPath, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath) {
    BookTextImport text;
    if (std::u16string fault = text.Read(textPath); !fault.empty())
        return fault;
    return ImportIntoNewBook(text, bookPath, itemFilePath);
}

std::u16string ImportIntoNewBook(BookTextImport& text, const std::u16string& bookPath,
                                 const std::u16string& itemFilePath, const JobReport& report) {
    namespace fs = std::filesystem;
    // A text that does not split makes no book; its lines are checked
    // against the new book, which goes again when one fails.
    if (std::u16string refused = NewBookPlaceFault(bookPath); !refused.empty())
        return refused;
    const fs::path book(bookPath);
    std::error_code ec;
    ReportStage(report, u"家計簿を作成しています…", 1);
    ReportWriting(report);
    auto removeBook = [&] {
        std::error_code ignored;
        fs::remove(book, ignored);
    };
    {
        dzCARGO created;
        const ItemFileChoice items = LoadNewBookItemFile(created, text, book, itemFilePath);
        if (items == ItemFileChoice::Declined)
            return std::u16string(kNewBookNotMade);
        if (items == ItemFileChoice::None)
            return u"品名ファイルを読み込めませんでした。";
        if (!created.CreateBook(MString(book.u16string()))) {
            removeBook();
            return u"家計簿ファイルを作成できませんでした。";
        }
        if (items == ItemFileChoice::Named)
            created.SetItemFilePath(created.ItemTree().Path().View());
        created.StoreItemFileIdentity();
        created.CloseWithoutBackup();
    }
    auto made = std::make_unique<dzCARGO>();
    // A book that opens only for reading (its making did not reach the disk
    // whole) would take the records and save nothing.
    if (made->Open(MString(book.u16string())) != 1 || !made->LoadBook() || made->ReferenceMode()) {
        made.reset();
        removeBook();
        return u"家計簿ファイルを作成できませんでした。";
    }
    // The view settings a new book stores at its close go in with the
    // import's save, which the close then need not repeat.
    made->SaveViewSettings(false);
    std::u16string fault = text.Check(made.get());
    if (fault.empty())
        fault = text.Plan(*made);
    if (!fault.empty()) // the refusal names the line; the book goes again
        fault.append(u"\n\n").append(kNewBookNotMade);
    if (fault.empty() && !text.AskFirst(*made, made->GetPrompts()))
        fault = kNewBookNotMade;
    if (fault.empty())
        fault = text.ApplyPlanned(*made, report, true);
    if (!fault.empty()) {
        // The half-made book goes without a save: its handle is closed and
        // its file and safety copy removed.
        const std::u16string safety = made->GetSafetyCopyPath();
        made.reset();
        removeBook();
        if (!safety.empty())
            fs::remove(fs::path(safety), ec);
        return fault;
    }
    // The text it was made from is the copy of its data: no dated backup.
    made->CloseWithoutBackup();
    return {};
}

} // namespace zl
