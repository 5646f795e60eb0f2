#include "platform/Codec.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace zl::platform {
namespace {
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all input; nullopt on any invalid or unconvertible sequence.
    std::optional<std::vector<char>> Run(const char* data, std::size_t size) {
        std::vector<char> out(size * 4 + 16);
        char* in = const_cast<char*>(data);
        std::size_t inLeft = size;
        char* dst = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(cd_, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG)
                    return std::nullopt;
                const std::size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
            }
        }
        if (iconv(cd_, nullptr, nullptr, &dst, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};
} // namespace

std::optional<std::u16string> DecodeCp932(std::string_view bytes) {
    Converter c("UTF-16LE", "CP932");
    if (!c.Valid())
        return std::nullopt;
    auto out = c.Run(bytes.data(), bytes.size());
    if (!out)
        return std::nullopt;
    std::u16string text(out->size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>((*out)[2 * i]) |
                                        (static_cast<unsigned char>((*out)[2 * i + 1]) << 8));
    return text;
}

std::optional<std::string> EncodeCp932(std::u16string_view text) {
    Converter c("CP932", "UTF-16LE");
    if (!c.Valid())
        return std::nullopt;
    std::vector<char> in(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        in[2 * i] = static_cast<char>(text[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    auto out = c.Run(in.data(), in.size());
    if (!out)
        return std::nullopt;
    return std::string(out->begin(), out->end());
}

} // namespace zl::platform
