#include "import/StatementSupport.h"
#include "lib/DateText.h"
#include "lib/ElementReader.h"

#include <algorithm>
#include <string>

namespace zl {
namespace {
using namespace StatementError;

// Looks elements up below a node, remembering the name sought so that a
// failed header names its place.
class ElementLookup {
public:
    explicit ElementLookup(std::u16string& place) : place_(place) {}

    const Element* Find(const Element* below, std::u16string_view name) {
        place_ = name;
        return below != nullptr ? below->Find(name) : nullptr;
    }

private:
    std::u16string& place_;
};

const Element* Child(const Element* below, std::u16string_view name) {
    return below->Find(name);
}

std::u16string ValueOf(const Element* element) {
    return FromUtf8(element->text);
}

// The header: institution, account and currency; the transaction list, or
// null with the read's result set.
const Element* ReadHeader(const Element* ofx, StatementRead& read) {
    ElementLookup lookup(read.errorPlace);
    const Element* signOn = lookup.Find(ofx, u"SONRS");
    if (signOn == nullptr) {
        read.result = kNotOfx;
        return nullptr;
    }
    std::u16string info;
    if (const Element* org = lookup.Find(signOn, u"ORG"))
        info = u"  金融機関名:" + ValueOf(org);
    const Element* statement = lookup.Find(ofx, u"STMTTRNRS");
    read.accountType = u"[通帳明細]";
    if (statement == nullptr) {
        statement = lookup.Find(ofx, u"CCSTMTTRNRS");
        read.accountType = statement != nullptr ? u"[クレジット明細]" : u"[不明]";
    }
    if (const Element* account = lookup.Find(statement, u"ACCTID"))
        info += u"   口座番号：" + ValueOf(account);
    info += u"   種別:" + read.accountType;
    read.info = info;
    // A currency the file ends in may be cut, so it tells nothing.
    const Element* currency = lookup.Find(statement, u"CURDEF");
    if (currency == nullptr || currency->unfinished) {
        read.result = kNotOfx;
        return nullptr;
    }
    if (ValueOf(currency) != u"JPY") {
        read.result = kNotYen;
        return nullptr;
    }
    const Element* list = lookup.Find(statement, u"BANKTRANLIST");
    if (list == nullptr) {
        read.result = kNotOfx;
        return nullptr;
    }
    read.errorPlace.clear();
    return list;
}

// The amount a card company writes into the memo of a zero transaction:
// what follows "利用金額" after its blanks and other signs.
std::int32_t AmountInMemo(std::u16string_view memo) {
    const std::size_t at = memo.find(u"利用金額");
    if (at == std::u16string_view::npos)
        return 0;
    std::size_t i = at;
    while (i < memo.size() && memo[i] != u' ' && memo[i] != u'\u3000' &&
           !(memo[i] >= u'0' && memo[i] <= u'9'))
        ++i;
    return ParseStatementAmount(memo.substr(i)).value_or(0);
}

// The last nine decimal digits of the transaction id as a number.
std::int32_t TransactionNumber(std::u16string_view id) {
    std::int32_t number = 0;
    for (char16_t unit : id) {
        if (unit >= u'0' && unit <= u'9')
            number = (number % 100'000'000) * 10 + (unit - u'0');
    }
    return number;
}

void ReadAmount(const Element* transaction, StatementRow& row) {
    BankData& data = row.data;
    std::int32_t amount = 0;
    bool outOfRange = false;
    if (const Element* amountTag = Child(transaction, u"TRNAMT")) {
        const std::u16string text = ValueOf(amountTag);
        const std::optional<std::int32_t> read = ParseStatementAmount(text);
        amount = read.value_or(0);
        outOfRange = !read;
        if (outOfRange)
            AddRowFault(row, RowFault::kAmount, AmountRangeFault(text));
    }
    if (amount > 0) {
        data.Direction = BankData::kDeposit;
        if (const Element* type = Child(transaction, u"TRNTYPE");
            type != nullptr && ValueOf(type).find(u"PAYMENT") != std::u16string::npos)
            data.Direction = BankData::kWithdrawal;
    } else if (amount < 0) {
        data.Direction = BankData::kWithdrawal;
    } else if (!outOfRange) {
        if (const Element* memo = Child(transaction, u"MEMO")) {
            if (const std::int32_t inMemo = AmountInMemo(ValueOf(memo)); inMemo != 0) {
                amount = inMemo;
                data.Direction = BankData::kWithdrawal;
            }
        }
    }
    data.Amount = amount < 0 ? -amount : amount;
    const std::u16string shown = FormatStatementAmount(data.Amount);
    const std::u16string zero = FormatStatementAmount(0);
    row.withdrawalText = data.Direction == BankData::kWithdrawal ? shown : zero;
    row.depositText = data.Direction == BankData::kWithdrawal ? zero : shown;
    if (data.Amount == 0 && !outOfRange)
        AddRowFault(row, RowFault::kAmount, u"金額がありません");
}

void ReadDescription(const Element* transaction, StatementRow& row) {
    if (const Element* name = Child(transaction, u"NAME")) {
        row.data.Description = MString(ValueOf(name));
    } else if (const Element* memo = Child(transaction, u"MEMO")) {
        row.data.Description = MString(ValueOf(memo));
    } else {
        row.data.Description = MString(row.data.Direction == BankData::kWithdrawal ? u"出金"
                                       : row.data.Direction == BankData::kDeposit  ? u"入金"
                                                                                   : u"不明");
    }
}

// One transaction into a row; false when it has no date element. A
// transaction the file broke off in is shown as far as it goes, faulty: its
// last value may be cut.
bool ReadTransaction(const Element* transaction, StatementRow& row, StatementRead& read) {
    const Element* posted = Child(transaction, u"DTPOSTED");
    if (posted == nullptr && !transaction->unfinished) {
        read.result = kNoDateTag;
        read.errorPlace = u"DTPOSTED (" + RowPlace(read, row.line) + u")";
        return false;
    }
    if (posted != nullptr && !ReadRowDate(ValueOf(posted), row, StatementYears::kAny) &&
        read.result == kNone && !transaction->unfinished) {
        read.result = kDate;
        read.errorPlace = u"DTPOSTED (" + RowPlace(read, row.line) + u")";
    }
    ReadAmount(transaction, row);
    ReadDescription(transaction, row);
    row.balanceText = u"--  ";
    const Element* id = Child(transaction, u"FITID");
    const std::int32_t number = id != nullptr ? TransactionNumber(ValueOf(id)) : 0;
    row.data.Balance = number != 0 ? number : row.data.Amount;
    if (transaction->unfinished) {
        row.faults = 0;
        row.faultReason.clear();
        AddRowFault(row, RowFault::kCutShort, u"ファイルがこの取引の途中で終わっています");
    }
    if (row.faults == 0)
        row.data.State = BankData::kMarked;
    return true;
}

// What broke the reading off: the end of the file, or an end tag that does
// not close the element open there.
std::u16string BreakText(const ElementBreak& at) {
    if (at.endTag.empty())
        return u"ファイルが途中で終わっています";
    return u"終了タグ</" + at.endTag + u">が合いません";
}

// A file that broke off: its header's fault names the break too; a file
// without a whole transaction before the break is refused; else the rows
// read before it stay, and the review says where the file broke.
void TellBreak(const ElementBreak& at, StatementRead& read) {
    const std::u16string what = BreakText(at);
    if (read.result != kNone && !read.errorPlace.empty() && read.rows.empty()) {
        read.errorPlace += u" (" + what + u")";
        return;
    }
    const bool whole = std::ranges::any_of(
        read.rows, [](const StatementRow& row) { return (row.faults & RowFault::kCutShort) == 0; });
    if (!whole) {
        read.rows.clear();
        read.result = kNotOfx;
        read.errorPlace = at.openElement + u" (" + what + u")";
        return;
    }
    read.fileNote =
        u"※" + what + u"(不正箇所:" + at.openElement + u")。そこまでの明細だけを読み込みました。";
}

// The transactions below the header, one row each.
void ReadTransactions(const Element* ofx, StatementRead& read) {
    const Element* list = ReadHeader(ofx, read);
    if (list == nullptr)
        return;
    for (const Element* transaction : list->FindAll(u"STMTTRN")) {
        if (read.rows.size() == kMaxStatementRows) {
            read.result = kTooManyRows;
            read.errorPlace = RowPlace(read, static_cast<int>(read.rows.size()) + 1);
            break;
        }
        StatementRow row;
        row.line = static_cast<int>(read.rows.size()) + 1;
        if (!ReadTransaction(transaction, row, read))
            break;
        read.rows.push_back(std::move(row));
    }
}
} // namespace

StatementRead ReadOfxText(std::string_view bytes) {
    StatementRead read;
    read.numberedByTransaction = true;
    if (bytes.empty()) {
        read.result = kEmptyOrTooLarge;
        return read;
    }
    ElementReader reader(bytes);
    const std::optional<Element> ofx = reader.Read("OFX");
    if (!ofx) {
        read.result = kNotOfx;
        read.errorPlace = u"OFX";
        return read;
    }
    if (reader.TooDeep()) {
        read.result = kNotOfx;
        read.errorPlace = u"OFX (要素の入れ子が深すぎます)";
        return read;
    }
    ReadTransactions(&*ofx, read);
    if (reader.Broken())
        TellBreak(reader.Break(), read);
    return read;
}

StatementRead ReadOfxStatement(const MString& path) {
    StatementRead read;
    MFILE file;
    if (!file.Open(path, MFILE::kRead | MFILE::kShareDenyNone)) {
        read.result = kLoadFailed;
        return read;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        read.result = kLoadFailed;
        return read;
    }
    if (size == 0 || size >= kOfxSizeLimit) {
        read.result = kEmptyOrTooLarge;
        return read;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file.ReadExact(bytes.data(), bytes.size())) {
        read.result = kLoadFailed;
        return read;
    }
    return ReadOfxText(bytes);
}

} // namespace zl
