#pragma once

namespace zl {

class dzCARGO;

// A part of the open book, given the book it belongs to.
class BookShops {
public:
    explicit BookShops(dzCARGO& book) : book_(book) {}

private:
    [[maybe_unused]] dzCARGO& book_;
};

} // namespace zl
