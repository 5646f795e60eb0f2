/*
 * Imports the diary lines of a text file (first field 日記) into the book's calendar as diary
 * events, each with a subject, a memo and a weather code. Every line is parsed and checked before
 * anything is written, and the first bad line stops the import with its line number. The distinct
 * days the file covers are then compared with the calendar; if any already hold a diary and a
 * confirm callback is given, a refusal returns an empty string and changes nothing. All writes run
 * inside one AsOneChange, and a failed record stops them with a fault naming its line.
 */
#include "store/book/TextImport.h"

#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "store/book/BookShops.h"
#include "store/book/TextExport.h"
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

// One parsed diary line: its number for faults, its date, its weather code and its restored text.
struct DiaryLine {
    int line = 0;
    PackedDate date = 0;
    int weather = 0;
    std::u16string text;
};

// The subject is the text cut to the shop-name limit and then to its first line break; an empty
// result falls back to the date formatted with "WL".
std::u16string DiarySubject(const DiaryLine& diary) {
    std::u16string subject(WideCopyLimited(diary.text, BookShops::kNameLimit));
    if (const std::size_t cut = subject.find_first_of(u"\r\n"); cut != std::u16string::npos)
        subject.resize(cut);
    if (subject.empty())
        subject = FormatDate(diary.date, u"WL") + u"の日記";
    return subject;
}

// The question before diary days go in, naming the days whose diary the
// file's replaces.
std::u16string DiaryQuestion(std::int64_t days, const std::vector<PackedDate>& held) {
    std::vector<std::u16string> named;
    named.reserve(held.size());
    for (const PackedDate day : held)
        named.push_back(u"　日付：" + FormatDateRule(day));
    return HeldLinesQuestion(u"日記", u"日記", days, u"日", std::ssize(held), u"既に日記のある日",
                             u"次の日は、その日の日記をファイルの日記で書き換えます。\n" +
                                 NamedParts(named, u"\n", u"日"));
}

} // namespace

std::u16string ImportDiary(dzCARGO& book, const std::u16string& path,
                           const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<DiaryLine> diaries;
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"日記")
            continue;
        // Four fields are needed because the text is read from Field(3).
        if (line.Count() < 4)
            return LineFault(line.number, MissingField(u"日記・メモ"));
        const auto date = ParseDateText(line.Field(1), true);
        if (!date)
            return LineFault(line.number, kBadDate);
        diaries.push_back({line.number, *date, WeatherCode(line.Field(2)),
                           RestoredText(line.Field(3), kDiaryUnits)});
    }
    // Days, not lines: two lines of one date fill one day.
    std::vector<PackedDate> days;
    for (const DiaryLine& diary : diaries)
        days.push_back(DayOf(diary.date));
    std::sort(days.begin(), days.end(), [](PackedDate a, PackedDate b) { return DateLess(a, b); });
    days.erase(std::unique(days.begin(), days.end(),
                           [](PackedDate a, PackedDate b) { return DateEqual(a, b); }),
               days.end());
    std::vector<PackedDate> held;
    // Days is sorted and unique here, so held comes out in date order with no repeats.
    std::copy_if(days.begin(), days.end(), std::back_inserter(held), [&](PackedDate day) {
        return book.Calendar().FindEvent(day, RecordKind::Diary) != nullptr;
    });
    // With no confirm callback, existing diaries are replaced without asking.
    if (!held.empty() && confirm && !confirm(DiaryQuestion(std::ssize(days), held)))
        return {};
    return AsOneChange(book, [&]() -> ApplyOutcome {
        for (const DiaryLine& diary : diaries) {
            const std::u16string subject = DiarySubject(diary);
            // A text the subject holds whole needs no memo beside it.
            const std::u16string memo = subject == diary.text ? std::u16string() : diary.text;
            // A later line that finds the event an earlier line created replaces that event's
            // subject and memo.
            M_TAG* event = book.Calendar().FindEvent(diary.date, RecordKind::Diary);
            if (event == nullptr)
                event = book.Calendar().CreateEvent(diary.date, subject, RecordKind::Diary, &memo);
            else if (!book.Calendar().SetEventText(event, &subject, &memo))
                return RecordNotMade(book, diary.line);
            // An event with no readable body counts as a record not made for this line.
            const std::span<std::uint8_t> body = ReadFullBody(event);
            if (body.empty())
                return RecordNotMade(book, diary.line);
            // The weather is written straight into the body bytes, so the event is marked dirty
            // afterwards.
            PutI32(body, EventBody::kSecondAt, diary.weather);
            event->MarkDirty();
        }
        // nullopt reports that every line went in.
        return std::nullopt;
    });
}

} // namespace zl
