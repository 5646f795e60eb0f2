#include "lib/PackedDate.h"

#include "platform/Clock.h"

namespace zl {

PackedDate GetNow(bool withTime) {
    const platform::LocalTime now = platform::Now();
    PackedDate d = PackDate(now.year, now.month, now.day);
    if (withTime)
        d |= static_cast<std::uint32_t>(100 + now.hour * 12 + now.minute / 5);
    return d;
}

} // namespace zl
