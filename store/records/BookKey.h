#pragma once

#include "store/format/PasswordBlock.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zl {

// The key stream a book's record bodies are read and written with, held
// apart from the book so that the same book can be opened again from its
// file without asking for its password. Empty: no key is held. Wiped when it
// goes.
class BookKey {
public:
    BookKey() = default;
    explicit BookKey(std::vector<std::uint8_t> stream) : stream_(std::move(stream)) {}
    ~BookKey() { WipeBytes(stream_); }
    BookKey(BookKey&& other) noexcept : stream_(std::exchange(other.stream_, {})) {}
    BookKey& operator=(BookKey&& other) noexcept {
        WipeBytes(stream_);
        stream_ = std::exchange(other.stream_, {});
        return *this;
    }
    BookKey(const BookKey&) = delete;
    BookKey& operator=(const BookKey&) = delete;

    bool Empty() const { return stream_.empty(); }
    const std::vector<std::uint8_t>& Stream() const { return stream_; }

private:
    std::vector<std::uint8_t> stream_;
};

} // namespace zl
