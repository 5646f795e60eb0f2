#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zl {

// The book's calendar colours by day type (Windows colour values 0x00BBGGRR),
// the weekday days off and the colour dialog's custom colours: 228 bytes, 57
// little-endian words.
struct BookSettings {
    static constexpr std::size_t kSize = 228;
    static constexpr std::size_t kDayTypes = 20;
    static constexpr std::size_t kCustomColors = 16;

    std::uint32_t daysOff = 0; // bit k: weekday k (0 Monday .. 4 Friday) is a day off
    std::array<std::uint32_t, kDayTypes> background{};
    std::array<std::uint32_t, kDayTypes> text{};
    std::array<std::uint32_t, kCustomColors> customColors{};

    // The colours every new book starts with.
    static BookSettings Defaults();

    std::array<std::uint8_t, kSize> ToBytes() const;
    static BookSettings FromBytes(std::span<const std::uint8_t, kSize> bytes);

    friend bool operator==(const BookSettings&, const BookSettings&) = default;
};

} // namespace zl
