/*
 * Reads a bank CSV whose columns are given by an InstitutionRecord. It skips the layout's lead
 * lines. Each non-blank line is read for date, amount, balance and description in that order,
 * since the balance and description depend on the amount's value and direction. Finish then sets a
 * result when there are no rows or when every row is faulty. The reader holds a reference to the
 * layout, which must outlive it.
 */
#include "import/StatementSupport.h"
#include "lib/DateText.h"

#include <cstdio>

namespace zl {
namespace {
using namespace StatementError;

// A single-use reader: Read consumes the stream, and every field accessor reads the current line
// of lines_.
class InstitutionCsvReader {
public:
    InstitutionCsvReader(ByteStream& stream, const InstitutionRecord& layout, int encoding)
        : lines_(stream, encoding), layout_(layout) {}

    StatementRead Read();

private:
    // The field of a deposit, withdrawal or balance column (none: empty).
    std::u16string_view MoneyField(int column) const {
        return column == InstitutionRecord::kNoColumn ? std::u16string_view()
                                                      : lines_.Word().Field(column);
    }
    std::u16string DateField() const;
    void ReadDate(StatementRow& row) const;
    void ReadAmount(StatementRow& row) const;
    void ReadBalance(StatementRow& row) const;
    void ReadDescription(StatementRow& row) const;
    void Finish(StatementRead& read) const;

    StatementLines lines_;
    const InstitutionRecord& layout_;
};

// With a three-column date, the year, month and day columns are joined and zero-padded to four,
// two and two digits, so fields 1, 2, 3 give "00010203".
std::u16string InstitutionCsvReader::DateField() const {
    const CWord& word = lines_.Word();
    if (layout_.dateForm != InstitutionRecord::kDateInThreeColumns)
        return std::u16string(word.Field(layout_.dateColumn));
    char joined[40];
    std::snprintf(joined, sizeof joined, "%04lld%02lld%02lld",
                  ParseIntText(word.Field(layout_.dateColumn)),
                  ParseIntText(word.Field(layout_.dateColumn + 1)),
                  ParseIntText(word.Field(layout_.dateColumn + 2)));
    return std::u16string(joined, joined + std::char_traits<char>::length(joined));
}

void InstitutionCsvReader::ReadDate(StatementRow& row) const {
    // Years before 2000 are date faults here.
    ReadRowDate(DateField(), row, StatementYears::kFrom2000);
}

// The deposit column decides first: positive is a deposit, and negative is a withdrawal of its
// magnitude. Only a deposit of zero consults the withdrawal column. An unreadable field faults the
// row and leaves its direction and amount untouched.
void InstitutionCsvReader::ReadAmount(StatementRow& row) const {
    BankData& data = row.data;
    const std::u16string_view depositText = MoneyField(layout_.depositColumn);
    const std::optional<std::int32_t> deposit = ParseStatementAmount(depositText);
    if (!deposit) {
        AddRowFault(row, RowFault::kAmount, AmountRangeFault(depositText));
        return;
    }
    std::int32_t amount = 0;
    if (*deposit > 0) {
        data.Direction = BankData::kDeposit;
        amount = *deposit;
    } else if (*deposit < 0) {
        data.Direction = BankData::kWithdrawal;
        amount = -*deposit;
    } else {
        const std::u16string_view withdrawalText = MoneyField(layout_.withdrawalColumn);
        const std::optional<std::int32_t> withdrawal = ParseStatementAmount(withdrawalText);
        if (!withdrawal) {
            AddRowFault(row, RowFault::kAmount, AmountRangeFault(withdrawalText));
            return;
        }
        data.Direction = BankData::kWithdrawal;
        amount = *withdrawal; // a negative withdrawal is a refund and keeps its sign
    }
    data.Amount = amount;
    // With no amount on either side, the direction becomes kNeither, which ReadDescription also
    // faults when the text is empty.
    if (amount == 0) {
        data.Direction = BankData::kNeither;
        AddRowFault(row, RowFault::kAmount, u"入金・出金の金額がありません");
        return;
    }
    (data.Direction == BankData::kDeposit ? row.depositText : row.withdrawalText) =
        FormatStatementAmount(amount);
}

// A balance that is zero or unreadable adds no fault. It shows "--" and takes the row's amount, so
// a 500 deposit with no balance column gets Balance 500.
void InstitutionCsvReader::ReadBalance(StatementRow& row) const {
    const std::int32_t balance =
        ParseStatementAmount(MoneyField(layout_.balanceColumn)).value_or(0);
    if (balance != 0) {
        row.balanceText = FormatStatementAmount(balance);
        row.data.Balance = balance;
    } else {
        row.balanceText = u"--  ";
        row.data.Balance = row.data.Amount;
    }
}

void InstitutionCsvReader::ReadDescription(StatementRow& row) const {
    const CWord& word = lines_.Word();
    std::u16string description(word.Field(layout_.description1Column));
    // An empty description is named after the direction. Only a row with no direction gets "?" and
    // a fault.
    if (description.empty()) {
        switch (row.data.Direction) {
        case BankData::kWithdrawal:
            description = u"出金";
            break;
        case BankData::kDeposit:
            description = u"入金";
            break;
        default:
            description = u"?";
            AddRowFault(row, RowFault::kDescription, u"内容・摘要がありません");
            break;
        }
    }
    if (layout_.HasDescription2()) {
        const std::u16string_view more = word.Field(layout_.description2Column);
        // A second description of "-" counts as empty.
        if (!more.empty() && more != u"-")
            description.append(u"、").append(more);
    }
    row.data.Description = MString(description);
}

// The result: 0 unless every row is faulty; then the first reason among
// date, amount and description that some row has.
void InstitutionCsvReader::Finish(StatementRead& read) const {
    if (read.result != kNone)
        return;
    if (read.rows.empty()) {
        read.result = kNoRows;
        read.errorPlace = u"データの行がありません";
        return;
    }
    // seen gathers every row's fault bits, and any clean row ends the check with no result. Date
    // faults outrank amount faults: rows faulting only amount and description give kDirection. The
    // place named is the first row's line.
    int seen = 0;
    for (const StatementRow& row : read.rows) {
        if (row.faults == 0)
            return;
        seen |= row.faults;
    }
    read.result = (seen & RowFault::kDate) != 0     ? kDate
                  : (seen & RowFault::kAmount) != 0 ? kDirection
                                                    : kDescription;
    read.errorPlace = LinePlace(read.rows.front().line);
}

StatementRead InstitutionCsvReader::Read() {
    StatementRead read;
    // Stops early if the stream ends or a line is too long. That fault then surfaces after the
    // main loop.
    for (int skip = layout_.LinesToSkip(); skip > 0 && lines_.Skip(); --skip) {
    }
    while (lines_.Next()) {
        if (lines_.Word().Count() == 0)
            continue;
        // Stops at kMaxStatementRows rows, naming the line that would exceed the cap.
        if (read.rows.size() == kMaxStatementRows) {
            read.result = kTooManyRows;
            read.errorPlace = LinePlace(lines_.Line());
            return read;
        }
        StatementRow row;
        row.line = lines_.Line();
        row.data.State = BankData::kMarked;
        ReadDate(row);
        ReadAmount(row);
        ReadBalance(row);
        ReadDescription(row);
        read.rows.push_back(std::move(row));
    }
    // A line fault replaces the rows' outcome, and Finish does not run.
    if (lines_.Fault() != 0) {
        read.result = lines_.Fault();
        read.errorPlace = LinePlace(lines_.Line());
        return read;
    }
    Finish(read);
    return read;
}
} // namespace

StatementRead ReadInstitutionCsv(ByteStream& stream, const InstitutionRecord& layout,
                                 int encoding) {
    return InstitutionCsvReader(stream, layout, encoding).Read();
}

StatementRead ReadInstitutionCsv(const MString& path, const InstitutionRecord& layout,
                                 int encoding) {
    MFILE file;
    // An unopenable file yields kUnreadable, not the kLoadFailed of the other readers.
    if (!file.Open(path, MFILE::kRead | MFILE::kShareDenyNone)) {
        StatementRead read;
        read.result = kUnreadable;
        return read;
    }
    ByteStream stream(file);
    return ReadInstitutionCsv(stream, layout, encoding);
}

} // namespace zl
