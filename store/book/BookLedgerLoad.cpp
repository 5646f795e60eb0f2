#include "store/book/dzCargo.h"

#include "lib/ByteOrder.h"
#include "lib/Prompts.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"

#include <string>
#include <utility>
#include <vector>

namespace zl {
namespace {
constexpr std::u16string_view kMismatchBefore = u"明細のうち ";
constexpr std::u16string_view kMismatchAfter =
    u" 件で、日付・品名・金額・数量が索引と一致しません。\n"
    u"ファイルが破損している可能性があります。\n"
    u"該当する明細を確認するか、バックアップから復元してください。";

// An entry's body names its date, item, quantity and amount; the record
// index keeps them too, as the sort key, kind, third key and value.
bool BodyDisagreesWithIndex(const M_TAG& node, std::span<const std::uint8_t> body) {
    if (!IsDatedEntry(node) || body.size() < DvData::kSize)
        return false;
    const std::uint8_t* bytes = body.data();
    return AsSortKey(GetU32(bytes + DvData::kDateAt)) != node.sortKey ||
           GetI32(bytes + DvData::kItemAt) != node.kind ||
           GetI32(bytes + DvData::kAmountAt) != node.value ||
           GetI32(bytes + DvData::kQuantityAt) != node.key3;
}

std::u16string Number(std::size_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}
} // namespace

void BookLedger::ReadBodiesOnce() {
    // Each part of the pass keeps its own finds; they are joined after it.
    struct PartFinds {
        bool visited = false;
        std::size_t disagreeing = 0;
        std::vector<std::pair<std::int32_t, TagRef>> memos;
    };
    std::vector<PartFinds> parts(MonthSums::PartsOfARebuild(records_));
    memoUsers_.Clear();
    memoIndexBuilt_ = false;
    indexAgrees_ = false;
    memoTextsRead_ = false;
    book_.Totals().Sums().Refresh(
        records_, [&](std::size_t part, const M_TAG& node, std::span<const std::uint8_t> body) {
            PartFinds& finds = parts[part];
            finds.visited = true;
            if (BodyDisagreesWithIndex(node, body))
                ++finds.disagreeing;
            if (!IsDatedEntry(node) || body.size() < DvData::kSize)
                return;
            if (const std::int32_t memo = GetI32(body.data() + DvData::kMemoAt); memo != 0)
                finds.memos.emplace_back(memo, records_.RefOf(&node));
        });
    bool visited = false;
    std::size_t disagreeing = 0;
    for (const PartFinds& finds : parts) {
        visited = visited || finds.visited;
        disagreeing += finds.disagreeing;
        for (const auto& [memo, entry] : finds.memos)
            memoUsers_.Collect(memo, entry);
    }
    memoUsers_.Seal();
    memoIndexBuilt_ = visited;
    indexAgrees_ = visited && disagreeing == 0;
    // Told, never mended: which of the two is right is for the user to say.
    if (disagreeing > 0)
        book_.GetPrompts().Tell(std::u16string(kMismatchBefore) + Number(disagreeing) +
                                std::u16string(kMismatchAfter));
}

} // namespace zl
