#include "platform/Codec.h"

#include <bit>
#include <cerrno>
#include <iconv.h>

namespace zl::platform {
namespace {

// UTF-16 in the machine's own byte order, so that the converter writes the
// units of a std::u16string as they stand.
constexpr const char* kNativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One iconv converter, opened on first use and kept until the holder goes.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter() {
        if (Opened())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in` into the units of `out` (its old content
    // replaced); false on any invalid, cut short or unconvertible sequence,
    // and when the converter cannot be opened.
    template <typename Text> bool Run(std::string_view in, Text& out) {
        if (!Open())
            return false;
        // Each conversion starts from the initial state, whatever an earlier
        // one that failed left behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Room for the usual growth of both directions: a CP932 byte gives
        // at most one UTF-16 unit, a UTF-16 unit at most two CP932 bytes.
        constexpr std::size_t kUnit = sizeof(typename Text::value_type);
        out.resize((in.size() * 2 + 16) / kUnit);
        char* source = const_cast<char*>(in.data());
        std::size_t sourceLeft = in.size();
        std::size_t used = 0;
        auto convert = [&](char** from, std::size_t* fromLeft) {
            for (;;) {
                char* target = reinterpret_cast<char*>(out.data()) + used;
                std::size_t targetLeft = out.size() * kUnit - used;
                const std::size_t result = iconv(cd_, from, fromLeft, &target, &targetLeft);
                used = out.size() * kUnit - targetLeft;
                if (result != static_cast<std::size_t>(-1))
                    return true;
                if (errno != E2BIG)
                    return false;
                out.resize(out.size() * 2);
            }
        };
        if (!convert(&source, &sourceLeft) || !convert(nullptr, nullptr))
            return false;
        out.resize(used / kUnit);
        return true;
    }

private:
    bool Opened() const { return cd_ != kClosed; }
    bool Open() {
        if (!Opened())
            cd_ = iconv_open(to_, from_);
        return Opened();
    }

    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
    const char* to_;
    const char* from_;
    iconv_t cd_ = kClosed;
};

// The calling thread's converters: opening one takes the C library's lock
// of its converter table, which threads reading side by side would contend
// on at every line.
Converter& ThreadDecoder() {
    thread_local Converter decoder(kNativeUtf16, "CP932");
    return decoder;
}

Converter& ThreadEncoder() {
    thread_local Converter encoder("CP932", kNativeUtf16);
    return encoder;
}

} // namespace

bool DecodeCp932Into(std::string_view bytes, std::u16string& text) {
    return ThreadDecoder().Run(bytes, text);
}

std::optional<std::u16string> DecodeCp932(std::string_view bytes) {
    std::u16string text;
    if (!DecodeCp932Into(bytes, text))
        return std::nullopt;
    return text;
}

std::optional<std::string> EncodeCp932(std::u16string_view text) {
    std::string bytes;
    const std::string_view units(reinterpret_cast<const char*>(text.data()),
                                 text.size() * sizeof(char16_t));
    if (!ThreadEncoder().Run(units, bytes))
        return std::nullopt;
    return bytes;
}

} // namespace zl::platform
