#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/TextEncoding.h"
#include "platform/NativeFile.h"
#include "store/book/TextExport.h"
#include "store/book/TextImport.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/BookMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zl {
namespace {

using test::NewBookTest;

// Every record the text carries, as one comparable summary per kind.
struct BookDigest {
    std::map<std::u16string, std::pair<double, int>> perItem; // by item name: sum and count
    std::vector<double> balances;
    std::vector<std::u16string> events; // kind, dates, name, memo
    friend bool operator==(const BookDigest&, const BookDigest&) = default;
};

BookDigest DigestOf(dzCARGO& book) {
    BookDigest digest;
    for (M_TAG* node = book.Records().Head()->next; node != nullptr && node != book.GetTailRecord();
         node = node->next) {
        if (node->IsFree())
            continue;
        if (IsLedgerKind(node->kind)) {
            const TNode* item = book.ItemTree().FindById(node->kind);
            auto& [sum, count] =
                digest.perItem[item != nullptr ? std::u16string(item->Text().View()) : u"?"];
            sum += node->value;
            ++count;
        } else if ((node->kind >= RecordKind::Anniversary && node->kind <= RecordKind::Plan) ||
                   node->kind == RecordKind::Diary) {
            const std::span<std::uint8_t> body = ReadFullBody(node);
            const std::int32_t memo = EventMemoId(body);
            digest.events.push_back(std::u16string(1, char16_t(u'0' + node->kind)) +
                                    FormatDateRule(EventDate(body)) + EventName(body) +
                                    (memo != 0 ? book.GetString(memo) : u"") +
                                    std::u16string(1, char16_t(GetI32(body, EventBody::kSecondAt))));
        }
    }
    for (M_TAG* account : book.Accounts())
        digest.balances.push_back(
            book.GetAccountBalance(account->value, PackDate(2100, 1, 1)));
    return digest;
}

TEST(TextTransfer, AGeneratedBookComesBackWholeThroughItsText) {
    test::TempDir dir;
    std::string error;
    std::unique_ptr<dzCARGO> original =
        BookMaker::MakeOpenBook(dir.File(u"original/book.dvb"), 30'000, error);
    ASSERT_NE(original, nullptr) << error;
    const std::u16string textPath = dir.File(u"book.txt");
    ASSERT_EQ(ExportBookText(*original, textPath), u"");
    const std::string first = test::ReadFileBytes(textPath);
    ASSERT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_NE(first.find("\r\n"), std::string::npos);

    const std::u16string copyPath = dir.File(u"copy/book.dvb");
    std::filesystem::create_directories(std::filesystem::path(dir.File(u"copy")));
    ASSERT_EQ(ImportIntoNewBook(textPath, copyPath, u""), u"");
    std::unique_ptr<dzCARGO> copy = BookMaker::OpenBookFile(copyPath, error);
    ASSERT_NE(copy, nullptr) << error;
    const std::string second = BookText(*copy);
    EXPECT_TRUE(first == second) << "the texts differ from byte "
                                 << std::mismatch(first.begin(), first.end(), second.begin(),
                                                  second.end())
                                            .first -
                                        first.begin();

    // The plans and the diary travel in their own texts.
    ASSERT_EQ(ExportPlans(*original, dir.File(u"plans.txt")), u"");
    ASSERT_EQ(ExportDiary(*original, dir.File(u"diary.txt")), u"");
    ASSERT_EQ(ImportPlans(*copy, dir.File(u"plans.txt")), u"");
    ASSERT_EQ(ImportDiary(*copy, dir.File(u"diary.txt")), u"");
    EXPECT_EQ(PlansText(*copy), PlansText(*original));
    EXPECT_EQ(DiaryText(*copy), DiaryText(*original));
    const BookDigest before = DigestOf(*original);
    const BookDigest after = DigestOf(*copy);
    EXPECT_EQ(before.perItem, after.perItem);
    EXPECT_EQ(before.balances, after.balances);
    EXPECT_EQ(before.events, after.events);
    original->Close();
    copy->Close();
}

} // namespace
} // namespace zl
