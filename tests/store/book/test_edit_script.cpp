#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"
#include "tools/BookMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与

// The header's magic field, whose filler every save draws afresh.
constexpr std::size_t kMagicFieldAt = 12;
constexpr std::size_t kMagicFieldSize = 32;

// The bytes a saved book file holds, the save's filler left out, as a SHA-1
// in hex.
std::string FileDigest(const std::u16string& path) {
    std::string bytes = test::ReadFileBytes(path);
    if (bytes.size() >= kMagicFieldAt + kMagicFieldSize)
        std::fill_n(bytes.begin() + kMagicFieldAt, kMagicFieldSize, '\0');
    const platform::Sha1Value digest =
        platform::Sha1({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::string hex;
    for (const std::uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// The book's dated entries of one month, in book order.
std::vector<M_TAG*> EntriesOfMonth(dzCARGO& book, int year, int month) {
    std::vector<M_TAG*> found;
    for (M_TAG* node = book.GetTargetMarker()->next; node != nullptr; node = node->next) {
        if (node->IsFree() || !IsDatedEntry(*node))
            continue;
        const PackedDate date = static_cast<PackedDate>(node->sortKey);
        if (DateYear(date) == year && DateMonth(date) == month)
            found.push_back(node);
    }
    return found;
}

DvData BodyOf(M_TAG* entry) {
    return ReadEntryBody(entry).value_or(DvData{});
}

// Who keeps the undo steps: the script, storing each record before or after
// the plain operation, or the book's user edits themselves.
enum class Steps { KeptByScript, KeptByTheEdits };

// A fixed sequence of the edits a user makes, each through the book's own
// operations: adds, edits, deletes, memos, copy and paste, undo, a receipt.
void RunEditScript(dzCARGO& book, Steps steps) {
    const bool byScript = steps == Steps::KeptByScript;
    const std::int32_t accounts[] = {book.Accounts().Accounts()[0]->id,
                                     book.Accounts().Accounts()[1]->id,
                                     book.Accounts().Accounts()[2]->id};
    for (int i = 0; i < 120; ++i) {
        DvData body;
        body.date = PackDate(2024, 11, 1 + i % 28);
        body.itemId = i % 7 == 0 ? kSalary : kFood;
        body.accountId = accounts[i % 3];
        body.entryFlags = i % 2 == 0 ? DvData::kByUser : DvData::kPlain;
        body.shopId = 0;
        body.quantity = 1 + i % 4;
        body.amount = 150 + 37 * i;
        const std::u16string memo = i % 3 == 0 ? u"メモ" + std::u16string(1, u'A' + i % 26) : u"";
        const bool undoable = i % 10 == 0;
        M_TAG* added = undoable && !byScript ? book.EditBuffers().AddEntry(nullptr, body, memo)
                                             : book.Ledger().AddEntry(nullptr, body, memo, true);
        ASSERT_NE(added, nullptr) << i;
        if (undoable) {
            if (byScript) {
                ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(added, DataBuffer::kCreated));
            }
            if (i % 20 == 0) {
                ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
            }
        }
    }

    std::vector<M_TAG*> may = EntriesOfMonth(book, 2024, 5);
    ASSERT_GT(may.size(), 60u);
    for (std::size_t i = 0; i < 40; i += 2) {
        M_TAG* entry = may[i];
        DvData body = BodyOf(entry);
        body.amount += 11;
        if (i % 4 == 0)
            body.date = PackDate(2024, 5, 1 + static_cast<int>(i) % 27);
        if (i % 6 == 0)
            body.accountId = accounts[(i / 6) % 3];
        const std::u16string memo = i % 8 == 0 ? u"直した" : u"";
        const std::u16string* newMemo = i % 8 == 0 ? &memo : nullptr;
        if (byScript) {
            ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(entry, DataBuffer::kChanged));
            ASSERT_NE(book.Ledger().ApplyEntryEdit(entry, body, newMemo), nullptr);
        } else {
            ASSERT_NE(book.EditBuffers().EditEntry(entry, body, newMemo), nullptr);
        }
        if (i % 10 == 0) {
            ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
        }
    }

    may = EntriesOfMonth(book, 2024, 5);
    for (std::size_t i = 41; i < 61; i += 4) {
        if (byScript) {
            ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(may[i], DataBuffer::kDeleted));
            ASSERT_TRUE(book.Ledger().DeleteEntry(may[i], false));
        } else {
            ASSERT_TRUE(book.EditBuffers().DeleteEntry(may[i]));
        }
        if (i % 8 == 1) {
            ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
        }
    }

    std::vector<M_TAG*> april = EntriesOfMonth(book, 2024, 4);
    ASSERT_GT(april.size(), 30u);
    for (std::size_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(april[i * 3], DataBuffer::kCopied));
        book.SetCurrentDate(PackDate(2024, 12, 1 + static_cast<int>(i)));
        ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(i % 2 == 0 ? nullptr : april[i * 3 + 1], 1));
        if (i % 3 == 0) {
            ASSERT_TRUE(book.EditBuffers().ApplyEditBuffer(nullptr, 0));
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        const std::u16string_view memo = i % 2 == 0 ? u"書き換え" : u"";
        if (byScript)
            book.Ledger().SetEntryMemo(april[20 + i], memo);
        else
            book.EditBuffers().SetEntryMemo(april[20 + i], memo);
    }

    for (int i = 0; i < 8; ++i) {
        DvData body;
        body.date = PackDate(2024, 12, 10 + i);
        body.itemId = kFood;
        body.accountId = accounts[i % 3];
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = 980 + i;
        const std::u16string memo = i % 2 == 0 ? u"編集で作った" : u"";
        if (byScript) {
            M_TAG* made = book.Ledger().ApplyEntryEdit(nullptr, body, &memo);
            ASSERT_NE(made, nullptr);
            ASSERT_TRUE(book.EditBuffers().StoreEditBuffer(made, DataBuffer::kCreated));
        } else {
            ASSERT_NE(book.EditBuffers().EditEntry(nullptr, body, &memo), nullptr);
        }
    }

    const std::int32_t serial = book.Ledger().NextReceiptSerial();
    std::vector<M_TAG*> lines;
    for (int i = 0; i < 5; ++i) {
        DvData line;
        line.date = 200;
        line.itemId = kFood;
        line.accountId = accounts[2];
        line.entryFlags = DvData::kReceiptLine;
        line.quantity = 1;
        line.amount = 120 * (i + 1);
        M_TAG* pending =
            book.Ledger().AddEntry(nullptr, line, i == 2 ? u"レシートの行" : u"", false);
        ASSERT_NE(pending, nullptr);
        book.Ledger().PendingReceiptLines().Add(pending);
        lines.push_back(pending);
    }
    for (M_TAG* line : lines) {
        DvData body = BodyOf(line);
        body.date = PackDate(2024, 12, 20);
        body.receiptSerial = serial;
        WriteEntryBody(*line, body);
        line->SetSortKey(AsSortKey(body.date));
        ASSERT_NE(book.Ledger().InsertPendingEntry(line), nullptr);
    }
    book.Ledger().PendingReceiptLines().Clear();
}

// Recorded from the book as the edits left it when the entry paths were
// joined into one (and again once a written receipt line marked its item
// used, as every entry does, and again once an undone removal put the entry
// back in its place in its day): the same edits must keep writing the same
// file.
constexpr const char* kEditedBookDigest = "0b8d4dde4958d6bafb1b3da186a275f143c95d48";

// The bytes of the generated book after the script, written to `path`.
std::string EditedBookDigest(const std::filesystem::path& path, Steps steps) {
    // The generator as a command of its own: its header filler starts from
    // the fixed day's seed, whatever this process made before.
    EXPECT_EQ(std::system((std::string(ZL_MAKE_BOOK) + " --entries 30000 --at 20241225 --out '" +
                           path.string() + "' 2>/dev/null")
                              .c_str()),
              0);
    platform::FixedClock clock{platform::MakeLocalTime(2024, 12, 25)};
    std::string error;
    std::unique_ptr<dzCARGO> book = BookMaker::OpenBookFile(path.u16string(), error);
    if (book == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    RunEditScript(*book, steps);
    EXPECT_TRUE(book->SaveBook(false));
    book->Close();
    return FileDigest(path.u16string());
}

TEST(EditScript, AGeneratedBookEditedThroughTheBookWritesTheRecordedBytes) {
    test::TempDir dir;
    test::Responder responder;
    EXPECT_EQ(EditedBookDigest(dir.File(u"script/book.dvb"), Steps::KeptByScript),
              kEditedBookDigest);
}

// The user's edits keep their undo steps themselves and write the same bytes.
TEST(EditScript, TheUserEditsWriteTheSameBytes) {
    test::TempDir dir;
    test::Responder responder;
    EXPECT_EQ(EditedBookDigest(dir.File(u"script/book.dvb"), Steps::KeptByTheEdits),
              kEditedBookDigest);
}

} // namespace
} // namespace zl
