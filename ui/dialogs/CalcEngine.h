#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zl {

// The adding machine behind the pop-up calculator: the number being typed
// (the entry), the tape of numbers and operators before it, the last number
// a percentage works on, and the result of the last computation. Every
// value is a whole number of yen.
class CalcEngine {
public:
    static constexpr int kPlus = 100;
    static constexpr int kMinus = -100;
    static constexpr std::size_t kEntryLimit = 10;
    static constexpr std::size_t kResultEntryLimit = 64;
    // A result of at least this magnitude may not fit the usual entry length.
    static constexpr std::int64_t kLongResult = 8'888'888'888;

    // One item of the tape: a number (op 0) or an operator (kPlus, kMinus).
    struct TapeItem {
        std::int64_t number = 0;
        int op = 0;
        friend bool operator==(const TapeItem&, const TapeItem&) = default;
    };

    // Everything cleared; the rounding stays as it was.
    void Reset();
    // Starts from a value: a non-zero one goes into the entry, marked as a
    // shown result when `asResult` (so that the next digit starts anew).
    void Start(std::int64_t value, bool asResult);

    // A digit key; '0' typed on the keyboard counts as a digit too.
    void Digit(char16_t digit);
    // The calculator's own "0", "00" and "000" keys: only on a non-empty entry.
    void Zeros(int count);
    void AllClear();
    void BackSpace();
    // kPlus or kMinus.
    void Operator(int op);
    // The last number times the entry as a percentage.
    void Percent();
    // A discount of the last number by a fixed percentage (3 or 5).
    void Discount(int percent);
    void ToggleRounding() { roundUp_ = !roundUp_; }
    void Equals();

    // A key of the keyboard as the calculator reads it; false for keys it
    // does not take. Enter is the caller's (it computes, then sends).
    bool Key(char16_t key);

    // The display: the tape and the entry, "0" when there is nothing, then
    // ". " for a shown result or two spaces.
    std::u16string Display() const;

    const std::u16string& Entry() const { return entry_; }
    const std::vector<TapeItem>& Tape() const { return tape_; }
    std::int64_t LastNumber() const { return lastNumber_; }
    double Result() const { return result_; }
    bool ResultShown() const { return resultShown_; }
    bool Modified() const { return modified_; }
    // Typed numbers not yet sent: a changed entry or tape (a calculation
    // ending in an operator counts; one cleared by AC does not).
    bool HoldsTypedNumbers() const { return modified_ && (!entry_.empty() || !tape_.empty()); }
    void ClearModified() { modified_ = false; }
    bool RoundUp() const { return roundUp_; }
    std::size_t EntryLimit() const { return entryLimit_; }

private:
    std::int64_t EntryValue() const;
    void Insert(std::u16string_view text);
    void PushNumber(std::int64_t number);
    bool TapeEndsWithNumber() const { return !tape_.empty() && tape_.back().op == 0; }
    std::int64_t Rounded(double amount) const;
    std::int64_t Compute() const;

    std::u16string entry_;
    std::vector<TapeItem> tape_;
    std::int64_t lastNumber_ = 0;
    double result_ = 0;
    bool resultShown_ = false;
    bool modified_ = false;
    bool roundUp_ = false;
    std::size_t entryLimit_ = kEntryLimit;
};

} // namespace zl
