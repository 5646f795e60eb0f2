/*
 * Creates a plan, a span of days or a regular series of plans in the book's calendar, or edits an
 * existing plan. The constructor only builds the widgets; the first show runs FormShow, which
 * fills them from plan_ when one is given and otherwise from defaults. OK takes the subject and
 * memo, then goes to SaveSinglePlan or CreateRegularPlans by the tab on show. Both paths make
 * their changes inside a dzCARGO::ChangeScope. The four dates start_, end_, termStart_ and
 * termEnd_ change only through PickDate, which keeps each end from showing before its start.
 */
#include "ui/dialogs/PlanDialog.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "store/book/EventRules.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/EventDialogTexts.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Styling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace zl {
namespace {
constexpr int kSubjectMaxLength = 256;
constexpr int kMemoMaxLength = 1000;
// The memo field takes up to kMemoMaxLength units, but only the first kMemoKept are saved.
constexpr int kMemoKept = 100;
// Index of the second tab; a series record hides it.
constexpr int kRegularTab = 1;
// Tells CreatePlanRecord to use the new record's own id as its series id.
constexpr std::int32_t kOwnSeriesId = -1;

constexpr std::u16string_view kEmptySubject = u"「件名」が空欄です。";
constexpr std::u16string_view kPeriodTooLong =
    u"定期的な予定を作成できる期間は最大３年間です。\n\n"
    u"３年間を超える定期的な予定は複数回に分割して作成してください。\n"
    u"また、誕生日などの記念日、特定日の行事は「行事・記念日の作成」が便利です。";

void Tell(std::u16string_view message) {
    ShowMessageBox(message, u"Zemlark", kMessageInfo);
}

// Row 0 is blank for no time. Rows 1 to 19 are hours 6 to 24, and rows 20 to 24 are hours 1 to 5.
// The row index is what PlanTimeCode receives, so this order fixes the hour each row means.
void FillHourList(QComboBox& box) {
    box.addItem(QString());
    for (int h = 6; h <= 24; ++h)
        box.addItem(QString::number(h) + QText(u"時"));
    for (int h = 1; h <= 5; ++h)
        box.addItem(QString::number(h) + QText(u"時"));
}

// Twelve rows, 00 to 55 in steps of five, so the row is the minute divided by five.
void FillMinuteList(QComboBox& box) {
    for (int m = 0; m < 60; m += 5)
        box.addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + QText(u"分"));
}

// Clears the time bits and puts the code in their place; code 0 leaves a date without a time.
PackedDate WithTimeCode(PackedDate date, int code) {
    return (date & ~kDateTimeMask) | static_cast<PackedDate>(code);
}

// Rebuilds the word from its year, month and day, dropping the time and every other bit.
PackedDate DateOnly(PackedDate date) {
    return PackDate(DateYear(date), DateMonth(date), DateDay(date));
}

// The hour and minute rows of a word's time of day; the hour row 0 (and
// "00分") without one.
std::pair<int, int> TimeRows(PackedDate word) {
    // A word whose time code is 100 still gets its rows, even when its hhmm is zero.
    if (TimeToHhmm(word) == 0 && DateTimeCode(word) != 100)
        return {0, 0};
    const DateFields f = UnpackDate(word);
    return {PlanHourRow(f.hour), PlanMinuteRow(f.minute)};
}
} // namespace

TCreatePlanForm::TCreatePlanForm(dzCARGO& book, M_TAG* plan, PackedDate date, QWidget* parent)
    : QDialog(parent), book_(book), plan_(plan), start_(date != 0 ? date : GetNow(true)) {
    setObjectName(QStringLiteral("TCreatePlanForm"));
    setWindowTitle(QText(u"予定・休日の編集"));
    BuildControls();
}

// The tabs are built before the closing font loop because that loop reaches startDate_, endDate_
// and the term buttons, which the tab builders create.
void TCreatePlanForm::BuildControls() {
    auto* column = new QVBoxLayout(this);
    frame_ = Named(new QGroupBox(QText(u" 予定の新規作成 "), this), "MainBox");
    column->addWidget(frame_);
    auto* box = new QGridLayout(frame_);
    subjectField_ = Named(new QLineEdit(frame_), "EditPlan");
    subjectField_->setMaxLength(kSubjectMaxLength);
    memoField_ = Named(new QLineEdit(frame_), "EditMemo");
    memoField_->setMaxLength(kMemoMaxLength);
    box->addWidget(new QLabel(QText(u"件名"), frame_), 0, 0);
    box->addWidget(subjectField_, 0, 1, 1, 4);
    box->addWidget(new QLabel(QText(u"メモ"), frame_), 1, 0);
    box->addWidget(memoField_, 1, 1, 1, 4);
    auto* note = Named(new QLabel(QText(kTextLimitsNote), frame_), "Label9");
    box->addWidget(note, 2, 1, 1, 4);

    tabs_ = Named(new QTabWidget(frame_), "Page");
    singleTab_ = BuildSingleTab();
    regularTab_ = BuildRegularTab();
    tabs_->addTab(singleTab_, QText(u"一日または数日の予定"));
    tabs_->addTab(regularTab_, QText(u"定期的な予定"));
    box->addWidget(tabs_, 3, 0, 1, 5);

    setTime_ = Named(new QCheckBox(QText(u"時刻指定"), frame_), "CheckSetTime");
    startHour_ = Named(new QComboBox(frame_), "ComboStartHour");
    startMinute_ = Named(new QComboBox(frame_), "ComboStartMinute");
    endHour_ = Named(new QComboBox(frame_), "ComboEndHour");
    endMinute_ = Named(new QComboBox(frame_), "ComboEndMinute");
    FillHourList(*startHour_);
    FillHourList(*endHour_);
    FillMinuteList(*startMinute_);
    FillMinuteList(*endMinute_);
    box->addWidget(setTime_, 4, 0);
    box->addWidget(startHour_, 4, 1);
    box->addWidget(startMinute_, 4, 2);
    box->addWidget(endHour_, 4, 3);
    box->addWidget(endMinute_, 4, 4);
    holiday_ = Named(new QCheckBox(QText(u"休日として登録"), frame_), "CheckHoliday");
    box->addWidget(holiday_, 5, 0, 1, 5);

    auto* buttons = new QHBoxLayout;
    remove_ = MakeButton(this, "BtnRemove", u"削除");
    buttons->addWidget(remove_);
    buttons->addStretch();
    ok_ = MakeButton(this, "BtnOK", u"OK", true);
    // Enter presses OK.
    ok_->setDefault(true);
    cancel_ = MakeButton(this, "Button2", u"Cancel", true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove_, &QPushButton::clicked, this, [this] { BtnRemoveClick(); });
    connect(setTime_, &QCheckBox::clicked, this, [this] { CheckSetTimeClick(); });
    // activated fires only on a user's choice, so the setCurrentIndex calls in ShowRecord do not
    // reset the minutes.
    connect(startHour_, &QComboBox::activated, this,
            [this] { HourChange(startHour_, startMinute_); });
    connect(endHour_, &QComboBox::activated, this, [this] { HourChange(endHour_, endMinute_); });
    for (QLineEdit* field : {subjectField_, memoField_})
        WatchInputMethod(*field);
    // The date buttons and the note keep a small font at the larger sizes,
    // so that both term dates stand side by side within their tab.
    for (QWidget* small : std::initializer_list<QWidget*>{startDate_, endDate_, termStartButton_,
                                                          termEndButton_, note})
        small->setFont(AtMostPoints(small->font(), kSmallFormPoints));
}

QWidget* TCreatePlanForm::BuildSingleTab() {
    auto* tab = Named(new QWidget, "TabSheet1");
    auto* grid = new QGridLayout(tab);
    startDate_ = MakeButton(tab, "BtnStDate", u"", true);
    pluralDays_ = Named(new QCheckBox(QText(u"複数日"), tab), "CheckPluralDays");
    fromLabel_ = new QLabel(QText(u"から"), tab);
    endDate_ = MakeButton(tab, "BtnEnDate", u"", true);
    toLabel_ = new QLabel(QText(u"まで"), tab);
    countDown_ = Named(new QCheckBox(QText(u"この予定をカウントダウン"), tab), "CheckCountDown");
    grid->addWidget(startDate_, 0, 0);
    grid->addWidget(fromLabel_, 0, 1);
    grid->addWidget(endDate_, 0, 2);
    grid->addWidget(toLabel_, 0, 3);
    grid->addWidget(pluralDays_, 1, 0);
    grid->addWidget(countDown_, 2, 0, 1, 4);
    grid->setRowStretch(3, 1);
    connect(startDate_, &QPushButton::clicked, this,
            [this] { PickDate(startDate_, DateField::Start); });
    connect(endDate_, &QPushButton::clicked, this, [this] { PickDate(endDate_, DateField::End); });
    connect(pluralDays_, &QCheckBox::clicked, this, [this] { CheckPluralDaysClick(); });
    return tab;
}

// Row 0 of the day list is the last day of the month and rows 1 to 31 are day numbers, so a date's
// day is its row.
QWidget* TCreatePlanForm::BuildRegularTab() {
    auto* tab = Named(new QWidget, "TabSheet2");
    auto* grid = new QGridLayout(tab);
    month_ = Named(new QComboBox(tab), "MonthComboBox");
    FillMonthList(*month_);
    weekdayMode_ = Named(new QRadioButton(QText(u"曜日指定"), tab), "DayWeekRadioBtn");
    week_ = Named(new QComboBox(tab), "WeekComboBox");
    for (std::u16string_view text :
         {u"毎週", u"第1", u"第2", u"第3", u"第4", u"第1､第3､第5", u"第2､第4"})
        week_->addItem(QText(text));
    weekday_ = Named(new QComboBox(tab), "DayWeekComboBox");
    FillWeekdayList(*weekday_);
    dayMode_ = Named(new QRadioButton(QText(u"日指定"), tab), "DayRadioBtn");
    day_ = Named(new QComboBox(tab), "DayComboBox");
    day_->addItem(QText(u"末日"));
    for (int d = 1; d <= 31; ++d)
        day_->addItem(QString::number(d) + QText(u"日"));
    KeepApart(weekdayMode_, dayMode_);
    ruleText_ = Named(new QLabel(tab), "RegularPanel");
    ruleText_->setFrameShape(QFrame::StyledPanel);
    thisTerm_ = Named(new QRadioButton(QText(u"今年(今年度)のみ"), tab), "ThisTermBtn");
    optionalTerm_ = Named(new QRadioButton(QText(u"期間指定"), tab), "OptionalTermBtn");
    KeepApart(thisTerm_, optionalTerm_);
    termStartButton_ = MakeButton(tab, "BtnStTerm", u"", true);
    termEndButton_ = MakeButton(tab, "BtnEnTerm", u"", true);

    grid->addWidget(new QLabel(QText(u"月"), tab), 0, 0);
    grid->addWidget(month_, 0, 1);
    grid->addWidget(weekdayMode_, 1, 0);
    grid->addWidget(week_, 1, 1);
    grid->addWidget(weekday_, 1, 2);
    grid->addWidget(dayMode_, 2, 0);
    grid->addWidget(day_, 2, 1);
    grid->addWidget(ruleText_, 3, 0, 1, 3);
    grid->addWidget(thisTerm_, 4, 0);
    grid->addWidget(optionalTerm_, 5, 0);
    grid->addWidget(termStartButton_, 5, 1);
    grid->addWidget(termEndButton_, 5, 2);

    connect(weekdayMode_, &QRadioButton::clicked, this, [this] { DayWeekRadioBtnClick(); });
    connect(dayMode_, &QRadioButton::clicked, this, [this] { DayWeekRadioBtnClick(); });
    for (QComboBox* box : {month_, week_, weekday_, day_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { MonthComboBoxChange(); });
    connect(thisTerm_, &QRadioButton::clicked, this, [this] { TermButtonsClick(); });
    connect(optionalTerm_, &QRadioButton::clicked, this, [this] { TermButtonsClick(); });
    connect(termStartButton_, &QPushButton::clicked, this,
            [this] { PickDate(termStartButton_, DateField::TermStart); });
    connect(termEndButton_, &QPushButton::clicked, this,
            [this] { PickDate(termEndButton_, DateField::TermEnd); });
    return tab;
}

void TCreatePlanForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // shown_ makes the setup run only once, so showing the dialog again keeps what the user
    // entered.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// end_ defaults to the next day before ShowRecord, which may replace it with a stored end date.
// The rule and term dates follow the record's date because they are set after it. The click
// handlers then set the enabled states from the checked boxes. The modified flags are reset last,
// so the texts ShowRecord put in do not count as user edits in SaveSinglePlan.
void TCreatePlanForm::FormShow() {
    end_ = DateAddDays(start_, 1);
    weekdayMode_->setChecked(true);
    thisTerm_->setChecked(true);
    for (QComboBox* hour : {startHour_, endHour_})
        hour->setCurrentIndex(0);
    for (QComboBox* minute : {startMinute_, endMinute_})
        minute->setCurrentIndex(0);
    if (plan_ != nullptr)
        ShowRecord();
    ShowRuleOfStartDate();
    termStart_ = start_;
    termEnd_ = end_;
    ShowDates();
    CheckPluralDaysClick();
    CheckSetTimeClick();
    DayWeekRadioBtnClick();
    TermButtonsClick();
    subjectField_->setModified(false);
    memoField_->setModified(false);
}

// The second word may carry kSecretPlanBit, which is masked off before it is read as an end date
// or an end time. Any kind other than Plan shows as a holiday. A record with a series id stays on
// the single tab.
void TCreatePlanForm::ShowRecord() {
    frame_->setTitle(QText(u" 予定・休日の編集 "));
    remove_->setEnabled(true);
    const std::span<const std::uint8_t> body = ReadFullBody(plan_);
    start_ = EventDate(body);
    const PackedDate second = EventSecondWord(body);
    if (HasSecondDate(body)) {
        end_ = second & ~EventBody::kSecretPlanBit;
        pluralDays_->setChecked(true);
    }
    subjectField_->setText(QText(EventName(body)));
    memoField_->setText(QText(EventMemoText(book_, plan_)));
    const auto [startHourRow, startMinuteRow] = TimeRows(start_);
    if (startHourRow != 0) {
        setTime_->setChecked(true);
        startHour_->setCurrentIndex(startHourRow);
        startMinute_->setCurrentIndex(startMinuteRow);
        const auto [endHourRow, endMinuteRow] = TimeRows(second & ~EventBody::kSecretPlanBit);
        endHour_->setCurrentIndex(endHourRow);
        endMinute_->setCurrentIndex(endMinuteRow);
    }
    countDown_->setChecked(body[EventBody::kCountFlagAt] != 0);
    holiday_->setChecked(plan_->kind != RecordKind::Plan);
    if (EventSeriesId(body) != 0)
        tabs_->setTabVisible(kRegularTab, false);
}

// The series' rule starts as the one the start date falls on.
void TCreatePlanForm::ShowRuleOfStartDate() {
    month_->setCurrentIndex(DateMonth(start_));
    week_->setCurrentIndex(SeriesWeekRowOf(start_));
    weekday_->setCurrentIndex(DayOfWeek(start_));
    day_->setCurrentIndex(DateDay(start_));
}

void TCreatePlanForm::ShowDates() {
    startDate_->setText(QText(FormatDate(start_, u"/L")));
    endDate_->setText(QText(FormatDate(end_, u"/L")));
    termStartButton_->setText(QText(FormatDate(termStart_, u"/L")));
    termEndButton_->setText(QText(FormatDate(termEnd_, u"/L")));
}

// TermEnd and any unlisted value both give termEnd_.
PackedDate& TCreatePlanForm::DateOf(DateField field) {
    switch (field) {
    case DateField::Start:
        return start_;
    case DateField::End:
        return end_;
    case DateField::TermStart:
        return termStart_;
    case DateField::TermEnd:
        break;
    }
    return termEnd_;
}

void TCreatePlanForm::PickDate(QPushButton* button, DateField field) {
    // After the pick, the pair is put in order and all four buttons are redrawn.
    MDateForm().ShowDatePickerAt(button, DateOf(field), false, [this, field](PackedDate picked) {
        CopyDatePart(DateOf(field), picked);
        KeepEndAfterStart(field);
        ShowDates();
    });
}

// The end of a pair never shows before its start: a start picked past its
// end takes the end along to the next day, as the dialog opens, and so does
// every start while the span is off; an end picked before its start trades
// places with it, as OK would.
void TCreatePlanForm::KeepEndAfterStart(DateField picked) {
    const bool single = picked == DateField::Start || picked == DateField::End;
    PackedDate& first = single ? start_ : termStart_;
    PackedDate& last = single ? end_ : termEnd_;
    const bool startPicked = picked == DateField::Start || picked == DateField::TermStart;
    const bool endFollows = picked == DateField::Start && !pluralDays_->isChecked();
    if (startPicked && (endFollows || DateLess(last, first)))
        CopyDatePart(last, DateAddDays(first, 1));
    else if (DateLess(last, first))
        std::swap(first, last);
}

// The end date and its labels take part only for a span of several days.
void TCreatePlanForm::CheckPluralDaysClick() {
    const bool on = pluralDays_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(endDate_), static_cast<QWidget*>(fromLabel_),
                       static_cast<QWidget*>(toLabel_)})
        w->setEnabled(on);
}

void TCreatePlanForm::CheckSetTimeClick() {
    for (QComboBox* box : {startHour_, startMinute_, endHour_, endMinute_})
        box->setEnabled(setTime_->isChecked());
}

// Choosing the blank hour row blanks the minute (index -1); choosing an hour while the minute is
// blank restores 00.
void TCreatePlanForm::HourChange(QComboBox* hour, QComboBox* minute) {
    if (hour->currentIndex() <= 0)
        minute->setCurrentIndex(-1);
    else if (minute->currentIndex() < 0)
        minute->setCurrentIndex(0);
}

void TCreatePlanForm::TermButtonsClick() {
    termStartButton_->setEnabled(optionalTerm_->isChecked());
    termEndButton_->setEnabled(optionalTerm_->isChecked());
}

void TCreatePlanForm::DayWeekRadioBtnClick() {
    ShowRuleMode(RuleOf());
}

void TCreatePlanForm::MonthComboBoxChange() {
    ShowRuleText(RuleOf());
}

// Bundles the rule's controls for the shared helpers ShowRuleMode, ShowRuleText and RuleChosen.
RuleControls TCreatePlanForm::RuleOf() const {
    return {month_, weekdayMode_, week_, weekday_, day_, ruleText_};
}

int TCreatePlanForm::StartTimeCode() const {
    return PlanTimeCode(startHour_->currentIndex(), startMinute_->currentIndex());
}

int TCreatePlanForm::EndTimeCode() const {
    return PlanTimeCode(endHour_->currentIndex(), endMinute_->currentIndex());
}

std::int32_t TCreatePlanForm::ChosenKind() const {
    return holiday_->isChecked() ? RecordKind::PersonalHoliday : RecordKind::Plan;
}

// The subject and memo are taken before either path, and the memo is cut to kMemoKept. The dialog
// closes only when the save reports success; otherwise it stays open with its entries.
void TCreatePlanForm::BtnOKClick() {
    subject_ = subjectField_->text().toStdU16String();
    memo_ = memoField_->text().left(kMemoKept).toStdU16String();
    const bool done =
        tabs_->currentIndex() == kRegularTab ? CreateRegularPlans() : SaveSinglePlan();
    if (done)
        accept();
}

// The span is put in order before the subject check, so the swap remains even when the save is
// refused. For an existing record, only a subject or memo the user changed is passed on; an
// unchanged one goes as null. The second word is then rebuilt from the end date and end time,
// keeping the record's secret bit. A span that is off leaves only the end time in that word.
bool TCreatePlanForm::SaveSinglePlan() {
    if (pluralDays_->isChecked() && DateLess(end_, start_))
        std::swap(start_, end_);
    if (subject_.empty()) {
        Tell(kEmptySubject);
        subjectField_->setFocus();
        return false;
    }
    const dzCARGO::ChangeScope scope(book_);
    const bool withTime = setTime_->isChecked();
    if (plan_ == nullptr) {
        plan_ = CreatePlanRecord(start_, 0);
        if (plan_ == nullptr) {
            Tell(kBookFullMessage);
            return false;
        }
        // Replaces the end time CreatePlanRecord may have written with the end date plus that
        // time.
        if (pluralDays_->isChecked())
            SetEventWord(plan_, EventBody::kSecondAt,
                         WithTimeCode(DateOnly(end_), withTime ? EndTimeCode() : 0));
        book_.EditBuffers().StoreEditBuffer(plan_, 4);
    } else {
        book_.EditBuffers().StoreEditBuffer(plan_, 3);
        const bool textChanged = subjectField_->isModified() || memoField_->isModified();
        if (textChanged && !book_.Calendar().EditEventSeries(
                               plan_, subjectField_->isModified() ? &subject_ : nullptr,
                               memoField_->isModified() ? &memo_ : nullptr))
            return false;
        // the secret mark of the plan stays
        const PackedDate secret = EventSecondWord(ReadFullBody(plan_)) & EventBody::kSecretPlanBit;
        const PackedDate endDate = pluralDays_->isChecked() ? DateOnly(end_) : 0;
        SetEventWord(plan_, EventBody::kSecondAt,
                     secret | WithTimeCode(endDate, withTime ? EndTimeCode() : 0));
        SetEventKind(plan_, ChosenKind());
        book_.Calendar().SetEventDate(plan_, WithTimeCode(start_, withTime ? StartTimeCode() : 0));
    }
    SetEventByte(plan_, EventBody::kCountFlagAt, countDown_->isChecked() ? 1 : 0);
    plan_->MarkDirty();
    return true;
}

// A seriesId of 0 writes no series word; kOwnSeriesId writes the record's own id; any other value
// is written as given. Returns null when the calendar cannot create the event. With a time set,
// the second word holds only the end time code.
M_TAG* TCreatePlanForm::CreatePlanRecord(PackedDate date, std::int32_t seriesId) {
    const bool withTime = setTime_->isChecked();
    M_TAG* record = book_.Calendar().CreateEvent(WithTimeCode(date, withTime ? StartTimeCode() : 0),
                                                 subject_, ChosenKind(), &memo_);
    if (record == nullptr)
        return nullptr;
    if (seriesId != 0)
        SetEventWord(record, EventBody::kSeriesAt,
                     static_cast<std::uint32_t>(seriesId == kOwnSeriesId ? record->id : seriesId));
    if (withTime)
        SetEventWord(record, EventBody::kSecondAt, static_cast<std::uint32_t>(EndTimeCode()));
    return record;
}

bool TCreatePlanForm::CreateRegularPlans() {
    if (subject_.empty()) {
        Tell(kEmptySubject);
        subjectField_->setFocus();
        return false;
    }
    // A rule that is not chosen returns false here without a message of its own.
    if (!RuleChosen(RuleOf()))
        return false;
    PackedDate first = termStart_;
    PackedDate last = termEnd_;
    if (thisTerm_->isChecked()) {
        last = Today();
        first = GetFiscalYearRange(last, book_.GetViewSettings().fiscalStartMonth, 0);
    } else if (DateLess(last, first)) {
        std::swap(first, last);
    }
    // The day count includes both ends of the period.
    if (DayCountInclusive(first, last) > kMaxSeriesDays) {
        Tell(kPeriodTooLong);
        return false;
    }
    PlanSeriesRule rule;
    rule.month = month_->currentIndex();
    rule.byWeekday = weekdayMode_->isChecked();
    rule.weekday = weekday_->currentIndex();
    rule.weekMask = SeriesWeekMask(week_->currentIndex());
    rule.day = day_->currentIndex();

    const dzCARGO::ChangeScope scope(book_);
    const std::vector<PackedDate> days = PlanSeriesDays(rule, first, last);
    // Every day's plan and memo are had before the first is made.
    if (!book_.HasRoomFor(std::ssize(days) * (1 + book_.StringBlocksToAdd(0, memo_)))) {
        Tell(kBookFullMessage);
        return false;
    }
    // The first record's id becomes the series id of every later record. The first record is also
    // kept in plan_ and its edit buffer stored. With no matching days, nothing is made.
    std::int32_t seriesId = kOwnSeriesId;
    for (PackedDate day : days) {
        M_TAG* record = CreatePlanRecord(day, seriesId);
        if (record == nullptr)
            break;
        if (seriesId == kOwnSeriesId) {
            seriesId = record->id;
            plan_ = record;
            book_.EditBuffers().StoreEditBuffer(record, 4);
        }
    }
    return true;
}

void TCreatePlanForm::BtnRemoveClick() {
    // On success plan_ is cleared and the dialog closes; on failure it stays open.
    if (plan_ != nullptr && book_.Calendar().DeleteEvent(plan_, true)) {
        plan_ = nullptr;
        accept();
    }
}

} // namespace zl
