#pragma once

#include "lib/MString.h"
#include "lib/PackedDate.h"

#include <cstdint>

namespace zl {

class TNode;

// One row of a statement being imported.
struct BankData {
    // State: marked for posting (every readable row starts so), not marked
    // or already posted, faulty (never posted).
    static constexpr std::uint32_t kUnmarked = 0;
    static constexpr std::uint32_t kMarked = 1;
    static constexpr std::uint32_t kFaulty = 2;
    // Direction.
    static constexpr std::uint32_t kNeither = 0;
    static constexpr std::uint32_t kWithdrawal = 1; // 出金
    static constexpr std::uint32_t kDeposit = 2;    // 入金

    std::uint32_t State = kUnmarked;
    PackedDate Date = 0; // zero when the date text did not read
    TNode* Item = nullptr;
    std::uint32_t Direction = kNeither;
    std::int32_t Amount = 0; // a magnitude
    // The balance after the row (CSV), the transaction number (OFX), or the
    // amount when the file gives neither; posting keeps it with the entry.
    std::int32_t Balance = 0;
    std::uint32_t ManualItem = 0; // the item is fixed: the conversion rules skip the row
    std::uint32_t ReconcileItemId = 0;
    MString Description;
    // Card histories only.
    MString InCompany;
    MString InStation;
    MString OutCompany;
    MString OutStation;
};

} // namespace zl
