#pragma once

#include <cstdint>

namespace zl {

class M_TAG;
class dzCARGO;

// What the entry editor sets on a fixed charge beside its entry fields.
struct FixedChargeSwitches {
    bool estimate = false;  // "概算額": the quantity is stored negative
    int holidayShift = 0;   // 0 none, 1 next business day, 2 previous one
    bool setActive = false; // a new or active charge is switched on
    bool automatic = false; // entered when a period begins
};

// Makes the saved record a fixed charge (kind 71, value its item) with the
// switches: entry flags 513, the cycle date copied into the body, the
// amount kind, shift, active and automatic bytes. False when the record
// has no entry body.
bool StoreFixedChargeSwitches(dzCARGO& book, M_TAG& record, const FixedChargeSwitches& switches);

} // namespace zl
