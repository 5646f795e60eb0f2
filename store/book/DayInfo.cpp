// The holidays the law derives from the others, as the calendars show them.
#include "store/book/DayInfo.h"

#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"

#include <memory>

namespace zl {
namespace {
std::unique_ptr<M_TAG> MakeHoliday(std::u16string_view name) {
    auto node = std::make_unique<M_TAG>();
    node->SetKind(RecordKind::OtherHoliday);
    const RecordBody body = MakeEventBody(0, RecordKind::OtherHoliday, name);
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    return node;
}
} // namespace

M_TAG* SubstituteHoliday() {
    static const std::unique_ptr<M_TAG> node = MakeHoliday(u"振替休日");
    return node.get();
}

M_TAG* CitizensHoliday() {
    static const std::unique_ptr<M_TAG> node = MakeHoliday(u"国民の休日");
    return node.get();
}

} // namespace zl
