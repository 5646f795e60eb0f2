#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zl::platform {

// The Windows Japanese code page (CP932, not plain Shift_JIS: they differ on
// 0x5C, 0x8160 and the NEC rows). nullopt when the bytes are not valid CP932.
std::optional<std::u16string> DecodeCp932(std::string_view bytes);

// nullopt when a character has no CP932 form.
std::optional<std::string> EncodeCp932(std::u16string_view text);

} // namespace zl::platform
