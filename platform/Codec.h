#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zl::platform {

// The Windows Japanese code page (CP932, not plain Shift_JIS: they differ on
// 0x5C, 0x8160 and the NEC rows). nullopt when the bytes are not valid CP932.
// Each thread keeps its own converter open for every call it makes, so that
// decoding a text line by line costs no more than decoding it at once.
std::optional<std::u16string> DecodeCp932(std::string_view bytes);

// The same into `text` (its old content replaced, its room kept); false, and
// `text` left undefined, when the bytes are not valid CP932.
bool DecodeCp932Into(std::string_view bytes, std::u16string& text);

// nullopt when a character has no CP932 form.
std::optional<std::string> EncodeCp932(std::u16string_view text);

} // namespace zl::platform
