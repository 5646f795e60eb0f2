/*
 * Reads a card history, given as text lines, into statement rows that are newest first. The first
 * line's first field becomes the read's info and the second line is skipped. ReadRow turns each
 * later non-blank line into a row. If the balances add up to zero, the read is refused. Otherwise
 * AmountsFromBalances and then JoinJourneys run over the rows, in that order. A path with an OFX
 * extension is handed to the OFX reader instead.
 */
#include "import/StatementSupport.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"

namespace zl {
namespace {
using namespace StatementError;

// The fields of a card history line.
namespace Column {
constexpr int kDate = 0;
constexpr int kInCompany = 2;
constexpr int kInStation = 3;
constexpr int kOutCompany = 5;
constexpr int kOutStation = 6;
constexpr int kAmount = 7;
constexpr int kBalance = 8;
constexpr int kNote = 9;
} // namespace Column

// The station, preceded by the company in parentheses when there is one: company "A" and station
// "X" give "(A)X".
std::u16string CompanyAndStation(const MString& company, const MString& station) {
    std::u16string text;
    if (!company.View().empty())
        text.append(u"(").append(company.View()).append(u")");
    return text.append(station.View());
}

void ReadRow(const CWord& word, StatementRow& row, StatementRead& read) {
    BankData& data = row.data;
    // Every row starts marked; AddRowFault turns it faulty.
    data.State = BankData::kMarked;
    // Only the first bad date sets the read's result and place. Later bad dates only fault their
    // own rows.
    if (!ReadRowDate(word.Field(Column::kDate), row, StatementYears::kAny) &&
        read.result == kNone) {
        read.result = kDate;
        read.errorPlace = LinePlace(row.line);
    }
    data.InCompany = MString(word.Field(Column::kInCompany));
    data.InStation = MString(word.Field(Column::kInStation));
    data.OutCompany = MString(word.Field(Column::kOutCompany));
    data.OutStation = MString(word.Field(Column::kOutStation));
    // When both ends have the same company, the exit is shown as its station alone.
    if (data.OutCompany == data.InCompany)
        data.OutCompany = MString();

    // Note "N", entry "(A)X" and exit "Y" give "N、(A)X → Y". With no note, the entry leads.
    std::u16string description(word.Field(Column::kNote));
    if (!data.InStation.View().empty()) {
        if (!description.empty())
            description.append(u"、");
        description.append(CompanyAndStation(data.InCompany, data.InStation));
    }
    if (!data.OutStation.View().empty())
        description.append(u" → ").append(CompanyAndStation(data.OutCompany, data.OutStation));
    data.Description = MString(description);

    const std::u16string_view amountText = word.Field(Column::kAmount);
    const std::optional<std::int32_t> amount = ParseStatementAmount(amountText);
    // An unreadable amount faults the row and reads as 0.
    if (!amount)
        AddRowFault(row, RowFault::kAmount, AmountRangeFault(amountText));
    const std::int32_t value = amount.value_or(0);
    // A positive amount is a withdrawal. Zero or negative is a deposit of its magnitude, so a zero
    // row leaves Amount 0 for AmountsFromBalances.
    if (value > 0) {
        data.Direction = BankData::kWithdrawal;
        data.Amount = value;
        row.withdrawalText = FormatStatementAmount(value);
    } else {
        data.Direction = BankData::kDeposit;
        data.Amount = -value;
        row.depositText = FormatStatementAmount(-value);
    }
    const std::u16string_view balanceText = word.Field(Column::kBalance);
    const std::optional<std::int32_t> balance = ParseStatementAmount(balanceText);
    if (!balance)
        AddRowFault(row, RowFault::kAmount, AmountRangeFault(balanceText));
    // An unreadable balance faults the row and counts as 0.
    data.Balance = balance.value_or(0);
    row.balanceText = FormatStatementAmount(data.Balance);
}

// A row without an amount takes the change of the balance from the row
// below it (the older one): a rise is a deposit, a fall a withdrawal.
void AmountsFromBalances(std::vector<StatementRow>& rows) {
    // The last row compares with 0, so its whole balance becomes the amount. A balance of 1000
    // above an older 1200 gives a withdrawal of 200. An unchanged balance marks the row faulty but
    // adds no reason.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        StatementRow& row = rows[i];
        BankData& data = row.data;
        if (data.Amount != 0 || row.faults != 0)
            continue;
        const std::int64_t older = i + 1 < rows.size() ? rows[i + 1].data.Balance : 0;
        const std::int64_t difference = data.Balance - older;
        if (difference == 0) {
            data.State = BankData::kFaulty;
            continue;
        }
        const std::int32_t magnitude =
            static_cast<std::int32_t>(difference < 0 ? -difference : difference);
        data.Amount = magnitude;
        if (difference > 0) {
            data.Direction = BankData::kDeposit;
            row.depositText = FormatStatementAmount(magnitude);
            row.withdrawalText.clear();
        } else {
            data.Direction = BankData::kWithdrawal;
            row.withdrawalText = FormatStatementAmount(magnitude);
            row.depositText.clear();
        }
    }
}

// A journey over several gates shows on the row that was charged for it,
// oldest rows first.
void JoinJourneys(std::vector<StatementRow>& rows) {
    // Walks from the oldest row upward. A row still without an amount, whose entry and exit
    // differ, opens a journey. Amountless rows chained to it append their exits. The next row with
    // an amount takes the journey, plus its own exit, as its description.
    std::u16string journey;
    // Counts i down through 0 without wrapping the unsigned index.
    for (std::size_t i = rows.size(); i-- > 0;) {
        BankData& data = rows[i].data;
        if (data.Amount != 0) {
            if (journey.empty())
                continue;
            if (!data.OutStation.View().empty())
                journey.append(u" → ").append(CompanyAndStation(data.OutCompany, data.OutStation));
            data.Description = MString(journey);
            journey.clear();
        } else if (!journey.empty()) {
            // A leg is joined only when it enters where the older row left, and when it has an
            // exit.
            if (i + 1 < rows.size() && rows[i + 1].data.OutStation == data.InStation &&
                !data.OutStation.View().empty())
                journey.append(u" → ").append(data.OutStation.View());
        } else if (!(data.InStation == data.OutStation)) {
            journey = data.Description.Str();
        }
    }
}
} // namespace

StatementRead ReadEMoneyHistory(ByteStream& stream, int encoding) {
    StatementRead read;
    read.newestFirst = true;
    StatementLines lines(stream, encoding);
    // The first line's first field is kept as the info text.
    if (lines.Next())
        read.info = std::u16string(lines.Word().Field(0));
    lines.Skip();
    // A sum of zero, which is also the sum when there are no rows, refuses the read with kBalance
    // unless a date fault already set the result.
    double balances = 0;
    while (lines.Next()) {
        if (lines.Word().Count() == 0)
            continue; // a blank line is no history row
        // Stops at kMaxStatementRows rows, naming the line that would exceed the cap.
        if (read.rows.size() == kMaxStatementRows) {
            read.result = kTooManyRows;
            read.errorPlace = LinePlace(lines.Line());
            return read;
        }
        StatementRow row;
        row.line = lines.Line();
        ReadRow(lines.Word(), row, read);
        balances += row.data.Balance;
        read.rows.push_back(std::move(row));
    }
    // A line fault, such as an overlong line, overrides any earlier result.
    if (lines.Fault() != 0) {
        read.result = lines.Fault();
        read.errorPlace = LinePlace(lines.Line());
        return read;
    }
    if (balances == 0) {
        if (read.result == kNone)
            read.result = kBalance;
        return read;
    }
    // Amounts come first because JoinJourneys tells charged rows by a nonzero Amount.
    AmountsFromBalances(read.rows);
    JoinJourneys(read.rows);
    return read;
}

StatementRead ReadEMoneyHistory(const MString& path, int encoding) {
    if (PathExtUpper(path.View()) == u"OFX")
        return ReadOfxStatement(path);
    MFILE file;
    // A file that cannot be opened yields kLoadFailed with no rows.
    if (!file.Open(path, MFILE::kRead | MFILE::kShareDenyNone)) {
        StatementRead read;
        read.result = kLoadFailed;
        return read;
    }
    ByteStream stream(file);
    return ReadEMoneyHistory(stream, encoding);
}

} // namespace zl
