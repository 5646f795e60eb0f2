#pragma once

// CP932 decoded the plain way, a converter opened and closed for every call,
// to hold the program's decoders against: the same bytes must give the same
// text, or fail alike.

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl::test {

inline std::optional<std::u16string> Cp932OneConverterPerCall(std::string_view bytes) {
    const iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::vector<char> out(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    bool whole = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) &&
                 iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!whole)
        return std::nullopt;
    std::u16string text((out.size() - outLeft) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                        (static_cast<unsigned char>(out[2 * i + 1]) << 8));
    return text;
}

// The reader's rule over it: the whole text when it decodes, else character
// by character, a lead byte taking the byte after it and a byte that is no
// character becoming U+FFFD.
inline std::u16string Cp932LenientOneConverterPerCall(std::string_view bytes) {
    if (std::optional<std::u16string> whole = Cp932OneConverterPerCall(bytes))
        return *whole;
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const std::size_t length = doubleByte && at + 1 < bytes.size() ? 2 : 1;
        if (std::optional<std::u16string> character =
                Cp932OneConverterPerCall(bytes.substr(at, length))) {
            text += *character;
            at += length;
        } else {
            text += u'\uFFFD';
            at += 1;
        }
    }
    return text;
}

} // namespace zl::test
