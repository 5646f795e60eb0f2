/*
 * Implements the adding machine's keys over the state they share: the typed entry, the tape of
 * numbers and operators, the last number and the shown-result flag. A digit grows the entry,
 * unless a result is shown, in which case the entry starts afresh. An operator moves the entry's
 * value onto the tape. Equals folds the tape from left to right and puts the total back into the
 * entry as a shown result. Percent and Discount work from the last number pushed, so they need a
 * number to have been entered first.
 */
#include "ui/dialogs/CalcEngine.h"

#include "lib/NumberFormat.h"

#include <cmath>

namespace zl {
namespace {

// Added before truncation so that a fraction rounds the magnitude up: 61.7 + 0.9999 = 62.6999,
// which truncates to 62.
constexpr double kRoundUpAddend = 0.9999;

std::u16string Digits(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Grouped(std::int64_t value) {
    return FormatFloat(static_cast<double>(value), u"#,###");
}

} // namespace

void CalcEngine::Reset() {
    entry_.clear();
    tape_.clear();
    lastNumber_ = 0;
    result_ = 0;
    resultShown_ = false;
    modified_ = false;
    entryLimit_ = kEntryLimit;
}

void CalcEngine::Start(std::int64_t value, bool asResult) {
    Reset();
    if (value == 0)
        return;
    entry_ = Digits(value);
    resultShown_ = asResult;
}

// Only digits and '-' count, and a minus anywhere makes the value negative; an empty entry reads
// as 0.
std::int64_t CalcEngine::EntryValue() const {
    std::int64_t value = 0;
    bool negative = false;
    for (const char16_t ch : entry_) {
        if (ch == u'-')
            negative = true;
        else if (ch >= u'0' && ch <= u'9')
            value = value * 10 + (ch - u'0');
    }
    return negative ? -value : value;
}

void CalcEngine::Insert(std::u16string_view text) {
    // The space left under the limit, or 0 when the entry is full: with a limit of 10 and 8
    // characters typed, "000" appends only "00".
    const std::size_t room = entryLimit_ > entry_.size() ? entryLimit_ - entry_.size() : 0;
    entry_.append(text.substr(0, room));
}

void CalcEngine::Digit(char16_t digit) {
    if (digit < u'0' || digit > u'9')
        return;
    modified_ = true;
    if (resultShown_) {
        entry_.clear();
        resultShown_ = false;
    }
    Insert(std::u16string_view(&digit, 1));
}

void CalcEngine::Zeros(int count) {
    // Zeros cannot start an entry; on a shown result they clear the entry instead of appending.
    if (entry_.empty() || count < 1)
        return;
    modified_ = true;
    if (resultShown_) {
        entry_.clear();
        resultShown_ = false;
        return;
    }
    Insert(std::u16string(static_cast<std::size_t>(count), u'0'));
}

void CalcEngine::AllClear() {
    entry_.clear();
    tape_.clear();
    lastNumber_ = 0;
    resultShown_ = false;
}

void CalcEngine::BackSpace() {
    if (!entry_.empty()) {
        entry_.pop_back();
        return;
    }
    // With an empty entry, a trailing operator is dropped and the last number comes back into the
    // entry for editing: tape [120, +] becomes the entry "120" and an empty tape.
    if (!tape_.empty() && tape_.back().op != 0)
        tape_.pop_back();
    if (TapeEndsWithNumber()) {
        entry_ = Digits(tape_.back().number);
        tape_.pop_back();
    }
}

void CalcEngine::PushNumber(std::int64_t number) {
    tape_.push_back({number, 0});
    lastNumber_ = number;
}

void CalcEngine::Operator(int op) {
    if (op != kPlus && op != kMinus)
        return;
    // With no entry, the first operator starts the tape from 0, and a later one replaces the
    // operator before it: typing 5 + - leaves [5, -].
    if (entry_.empty()) {
        if (tape_.empty())
            tape_.push_back({0, 0});
        else if (!TapeEndsWithNumber())
            tape_.pop_back();
    } else {
        PushNumber(EntryValue());
    }
    tape_.push_back({0, op});
    entry_.clear();
    resultShown_ = false;
}

// Percentage amounts are whole yen: UP rounds the magnitude up, DN cuts it;
// the sign is kept either way.
std::int64_t CalcEngine::Rounded(double amount) const {
    const double magnitude = std::trunc(std::fabs(amount) + (roundUp_ ? kRoundUpAddend : 0.0));
    return static_cast<std::int64_t>(amount < 0 ? -magnitude : magnitude);
}

void CalcEngine::Percent() {
    const std::int64_t percent = EntryValue();
    if (lastNumber_ == 0 || percent == 0)
        return;
    const std::int64_t amount =
        Rounded(static_cast<double>(lastNumber_) * static_cast<double>(percent) / 100.0);
    entry_ = Digits(amount);
    // Right after a number, the amount is subtracted: 1000 then 3% gives [1000, -] with the entry
    // 30, and = gives 970. After + the amount is added instead.
    if (TapeEndsWithNumber())
        tape_.push_back({0, kMinus});
    resultShown_ = false;
    // The amount is a new value for the field, whether or not a digit was typed.
    modified_ = true;
}

void CalcEngine::Discount(int percent) {
    if (const std::int64_t value = EntryValue(); value != 0)
        PushNumber(value);
    // A zero entry is not pushed, so a discount typed after + keeps the number before it.
    if (lastNumber_ == 0)
        return;
    entry_ = Digits(percent);
    Percent();
}

std::int64_t CalcEngine::Compute() const {
    std::int64_t total = 0;
    bool first = true;
    int pending = 0;
    for (const TapeItem& item : tape_) {
        if (item.op != 0) {
            pending = item.op;
            continue;
        }
        if (first) {
            total = item.number;
            first = false;
        } else if (pending == 0) {
            // An operator with no number after it is never applied, and a later operator overrides
            // an earlier one.
            return 0; // two numbers with no operator between them
        } else {
            total += pending == kPlus ? item.number : -item.number;
        }
        pending = 0;
    }
    return total;
}

void CalcEngine::Equals() {
    // The entry goes onto the tape unless it is empty and the tape already ends with a number. An
    // empty entry after an operator pushes 0.
    if (!entry_.empty() || !TapeEndsWithNumber())
        tape_.push_back({EntryValue(), 0});
    const std::int64_t total = Compute();
    tape_.clear();
    entry_.clear();
    lastNumber_ = 0;
    result_ = static_cast<double>(total);
    // A result of 8,888,888,888 or more widens the limit, so digits can still be appended to a
    // long total.
    entryLimit_ = (total < 0 ? -total : total) >= kLongResult ? kResultEntryLimit : kEntryLimit;
    entry_ = Digits(total);
    resultShown_ = true;
}

bool CalcEngine::Key(char16_t key) {
    switch (key) {
    case u'+':
    case u'a':
    case u'A':
        Operator(kPlus);
        return true;
    case u'-':
    case u's':
    case u'S':
        Operator(kMinus);
        return true;
    case u'%':
    case u'p':
    case u'P':
        Percent();
        return true;
    case u'=':
        Equals();
        return true;
    default:
        if (key >= u'0' && key <= u'9') {
            Digit(key);
            return true;
        }
        return false;
    }
}

std::u16string CalcEngine::Display() const {
    std::u16string text;
    for (const TapeItem& item : tape_) {
        text += item.op == kPlus ? u"＋" : item.op == kMinus ? u"－" : Grouped(item.number);
        text += u' ';
    }
    text += Grouped(EntryValue());
    if (text.empty())
        text.push_back(u'0');
    text += resultShown_ ? u". " : u"  ";
    return text;
}

} // namespace zl
