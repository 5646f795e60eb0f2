/*
 * Imports calendar plans, anniversaries and personal holidays from a text file into the book.
 * ImportPlans turns each data line into a PlanLine through CheckPlan and stops at the first line
 * that fails, so a file with any bad line adds nothing. It then counts the lines whose event the
 * book already holds (PlanInBook), asks once through confirm when there are any, and makes every
 * event inside one AsOneChange, writing each end date into the event body after CreateEvent.
 */
#include "store/book/TextImport.h"

#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "store/book/BookShops.h"
#include "store/book/TextImportApply.h"
#include "store/book/TextImportLines.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace zl {

using namespace text_import;

namespace {

// One checked line: its number for faults, the event kind, the start, the end (0 when the line
// gives no readable end date), the subject as written and the restored memo.
struct PlanLine {
    int line = 0;
    std::int32_t kind = 0;
    PackedDate start = 0;
    PackedDate end = 0;
    std::u16string subject;
    std::u16string memo;
};

// An empty time or "0" leaves the date exactly as parsed; any other time text is applied by
// ParseTimeText.
PackedDate WithTime(PackedDate date, std::u16string_view time) {
    PackedDate timed = date;
    if (!time.empty() && time != u"0")
        ParseTimeText(timed, time);
    return timed;
}

// Returns an empty string for a usable line, else the fault text; the fields are kind word, start
// date, start time, end date, end time, subject and memo. On a fault the plan is left partly
// filled, and the caller drops it.
std::u16string CheckPlan(const TextLine& line, PlanLine& plan) {
    const std::u16string_view word = line.Field(0);
    if (word == u"記念")
        plan.kind = RecordKind::Anniversary;
    else if (word == u"休日")
        plan.kind = RecordKind::PersonalHoliday;
    else if (word == u"予定")
        plan.kind = RecordKind::Plan;
    else {
        std::u16string text(u"種別不明のデータです。種別：");
        text += word;
        return text;
    }
    // The subject is field 5, so a line with fewer than six fields lacks it.
    if (line.Count() < 6)
        return MissingField(u"件名");
    if (WideCopyLimited(line.Field(5), BookShops::kNameLimit).empty())
        return u"件名が空欄です。";
    const auto start = ParseDateText(line.Field(1), true);
    if (!start)
        return std::u16string(kBadDate);
    plan.start = WithTime(*start, line.Field(2));
    // An unreadable end date is no fault: the event gets end 0, and the end time field is then not
    // used.
    const auto end = ParseDateText(line.Field(3), true);
    plan.end = end ? WithTime(*end, line.Field(4)) : 0;
    plan.line = line.number;
    // The subject is kept whole here; only PlanInBook compares its copy cut to the name limit.
    plan.subject = std::u16string(line.Field(5));
    plan.memo = RestoredText(line.Field(6), kPlanMemoUnits);
    return {};
}

// Whether the book holds an event of the plan's kind, start, end, subject
// and memo.
bool PlanInBook(dzCARGO& book, const PlanLine& plan) {
    // Each FindEvent call goes on from the previous event, so every event of the kind at the start
    // is tried.
    for (M_TAG* event = book.Calendar().FindEvent(plan.start, plan.kind); event != nullptr;
         event = book.Calendar().FindEvent(plan.start, plan.kind, event)) {
        const std::span<std::uint8_t> body = ReadFullBody(event);
        // Events whose body cannot be read, or whose start, end or cut subject differ, are passed
        // over.
        if (body.empty() || EventDate(body) != plan.start || EventSecondWord(body) != plan.end ||
            EventName(body) != WideCopyLimited(plan.subject, BookShops::kNameLimit))
            continue;
        const std::int32_t memoId = EventMemoId(body);
        // A memo id that resolves to no record counts as no memo, so it matches a line with an
        // empty memo.
        const std::u16string memo = memoId != 0 && book.Records().FindById(memoId) != nullptr
                                        ? book.GetString(memoId)
                                        : std::u16string();
        if (memo == plan.memo)
            return true;
    }
    return false;
}

std::u16string PlansQuestion(std::int64_t plans, std::int64_t inBook) {
    return HeldLinesQuestion(u"予定・記念日", u"予定・記念日・休日", plans, u"件", inBook,
                             u"既に家計簿にあるもの",
                             u"既に家計簿にあるもの（種別・日時・件名・メモが同じもの）は、"
                             u"追加すると二重になります。");
}

} // namespace

std::u16string ImportPlans(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<PlanLine> plans;
    for (const TextLine& line : lines) {
        if (line.number == 1 || line.Count() == 0 || line.Field(0) == u"予約")
            continue;
        PlanLine plan;
        if (std::u16string fault = CheckPlan(line, plan); !fault.empty())
            return LineFault(line.number, fault);
        plans.push_back(std::move(plan));
    }
    // Counted before anything is made, so the events this file makes never count against its own
    // lines.
    const auto inBook = std::count_if(plans.begin(), plans.end(),
                                      [&](const PlanLine& plan) { return PlanInBook(book, plan); });
    // Without confirm the lines already in the book go in anyway; a No returns with no message and
    // nothing made.
    if (inBook > 0 && confirm && !confirm(PlansQuestion(std::ssize(plans), inBook)))
        return {};
    // All events go in as one change; a body that cannot be read stops the loop with RecordNotMade
    // naming that line.
    return AsOneChange(book, [&]() -> ApplyOutcome {
        for (const PlanLine& plan : plans) {
            M_TAG* event = book.Calendar().CreateEvent(plan.start, plan.subject, plan.kind,
                                                       plan.memo.empty() ? nullptr : &plan.memo);
            const std::span<std::uint8_t> body = ReadFullBody(event);
            if (body.empty())
                return RecordNotMade(book, plan.line);
            // CreateEvent takes only the start, so the end is written into the body afterwards and
            // MarkDirty makes sure it is stored.
            PutU32(body, EventBody::kSecondAt, plan.end);
            event->MarkDirty();
        }
        return std::nullopt;
    });
}

} // namespace zl
