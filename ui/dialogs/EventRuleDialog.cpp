/*
 * Edits one anniversary or observance, or creates a new anniversary, through a form built once in
 * the constructor. The first showEvent runs FormShow, which loads the record's two rule words into
 * the controls or leaves them blank for a new record. The year handlers keep the checkboxes, spins
 * and count box enabled and filled consistently. On OK, the controls are validated and packed into
 * the two words. StoreRule then writes the text, second word, count flag and date inside one
 * ChangeScope, and the dialog closes only if that succeeds. words_ holds the rule throughout: the
 * record's words after FormShow, then the packed controls before storing.
 */
#include "ui/dialogs/EventRuleDialog.h"

#include "lib/AppUtils.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/EventDialogTexts.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Styling.h"

#include "platform/gui/Desktop.h"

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
#include <QSpinBox>
#include <QVBoxLayout>

namespace zl {
namespace {
constexpr int kSubjectMaxLength = 100;
constexpr int kMemoMaxLength = 1024;
// The memo field accepts up to kMemoMaxLength characters, but StoreRule keeps only the first
// kMemoKept of them.
constexpr int kMemoKept = 100;
constexpr int kYearSpinMax = 4000;
} // namespace

TCreateEventForm::TCreateEventForm(dzCARGO& book, M_TAG* event, QWidget* parent)
    : QDialog(parent), book_(book), event_(event), words_{GetNow(true), GetNow(true)} {
    setObjectName(QStringLiteral("TCreateEventForm"));
    setWindowTitle(QText(u"行事・記念日の編集"));
    // A small form: it keeps its size at the larger fonts.
    setFont(AtMostPoints(font(), kSmallFormPoints));
    BuildControls();
}

// The grid is laid out in three bands: rows 0–3 hold the date rule, rows 4–7 the years, and rows
// 8–10 the subject, memo and limits note.
void TCreateEventForm::BuildControls() {
    auto* column = new QVBoxLayout(this);
    frame_ = Named(new QGroupBox(QText(u" 行事・記念日の新規作成 "), this), "GroupBox1");
    column->addWidget(frame_);
    auto* grid = new QGridLayout(frame_);

    month_ = Named(new QComboBox(frame_), "MonthComboBox");
    FillMonthList(*month_);
    dayMode_ = Named(new QRadioButton(QText(u"日指定"), frame_), "DayRadioBtn");
    weekdayMode_ = Named(new QRadioButton(QText(u"曜日指定"), frame_), "DayWeekRadioBtn");
    day_ = Named(new QComboBox(frame_), "DayComboBox");
    // Combo index d-1 stands for day d; PackEventRule adds the 1 back.
    for (int d = 1; d <= 31; ++d)
        day_->addItem(QString::number(d) + QText(u"日"));
    week_ = Named(new QComboBox(frame_), "WeekComboBox");
    // Index 0–3 stands for 第1–第4 and is stored as the index itself.
    for (int w = 1; w <= 4; ++w)
        week_->addItem(QText(u"第") + QString::number(w));
    weekday_ = Named(new QComboBox(frame_), "DayWeekComboBox");
    FillWeekdayList(*weekday_);
    KeepApart(dayMode_, weekdayMode_);
    ruleText_ = Named(new QLabel(frame_), "RegularPanel");
    ruleText_->setFrameShape(QFrame::StyledPanel);
    // One text line plus 8 pixels keeps the panel from collapsing while the rule text is empty.
    ruleText_->setMinimumHeight(ruleText_->fontMetrics().height() + 8);

    grid->addWidget(new QLabel(QText(u"月"), frame_), 0, 0);
    grid->addWidget(month_, 0, 1);
    grid->addWidget(dayMode_, 1, 0);
    grid->addWidget(day_, 1, 1);
    grid->addWidget(weekdayMode_, 2, 0);
    grid->addWidget(week_, 2, 1);
    grid->addWidget(weekday_, 2, 2);
    grid->addWidget(ruleText_, 3, 0, 1, 3);

    spanOfYears_ = Named(new QRadioButton(QText(u"期間指定"), frame_), "ChooseTermBtn");
    startYearOnly_ = Named(new QRadioButton(QText(u"開始年の一年のみ"), frame_), "ThisTermBtn");
    KeepApart(spanOfYears_, startYearOnly_);
    hasStartYear_ = Named(new QCheckBox(QText(u"開始年を指定"), frame_), "CheckSYear");
    startYear_ = Named(new QSpinBox(frame_), "EditStartYear");
    hasEndYear_ = Named(new QCheckBox(QText(u"終了年を指定"), frame_), "CheckEYear");
    endYear_ = Named(new QSpinBox(frame_), "EditEndYear");
    // Value 0 shows "指定しない"; PackEventRule treats 0 as no year.
    for (QSpinBox* year : {startYear_, endYear_}) {
        year->setRange(0, kYearSpinMax);
        year->setSpecialValueText(QText(u"指定しない"));
    }
    countYears_ = Named(new QCheckBox(QText(u"経過年数をカウントする"), frame_), "CheckProgress");
    grid->addWidget(spanOfYears_, 4, 0);
    grid->addWidget(startYearOnly_, 4, 1, 1, 2);
    grid->addWidget(hasStartYear_, 5, 0);
    grid->addWidget(startYear_, 5, 1);
    grid->addWidget(hasEndYear_, 6, 0);
    grid->addWidget(endYear_, 6, 1);
    grid->addWidget(countYears_, 7, 0, 1, 3);

    subject_ = Named(new QLineEdit(frame_), "EditPlan");
    subject_->setMaxLength(kSubjectMaxLength);
    memo_ = Named(new QLineEdit(frame_), "EditMemo");
    memo_->setMaxLength(kMemoMaxLength);
    grid->addWidget(new QLabel(QText(u"件名"), frame_), 8, 0);
    grid->addWidget(subject_, 8, 1, 1, 2);
    grid->addWidget(new QLabel(QText(u"メモ"), frame_), 9, 0);
    grid->addWidget(memo_, 9, 1, 1, 2);
    grid->addWidget(Named(new QLabel(QText(kTextLimitsNote), frame_), "Label9"), 10, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = MakeButton(this, "Button1", u"OK", true);
    ok_->setDefault(true);
    cancel_ = MakeButton(this, "Button2", u"キャンセル", true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(dayMode_, &QRadioButton::clicked, this, [this] { DayWeekRadioBtnClick(); });
    connect(weekdayMode_, &QRadioButton::clicked, this, [this] { DayWeekRadioBtnClick(); });
    // Any of the four rule combos changing redraws the rule text.
    for (QComboBox* box : {month_, day_, week_, weekday_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { MonthComboBoxChange(); });
    connect(hasStartYear_, &QCheckBox::clicked, this, [this] { CheckSYearClick(); });
    connect(hasEndYear_, &QCheckBox::clicked, this, [this] { CheckEYearClick(); });
    connect(spanOfYears_, &QRadioButton::clicked, this, [this] { ChooseTermBtnClick(); });
    connect(startYearOnly_, &QRadioButton::clicked, this, [this] { ThisTermBtnClick(); });
    for (QLineEdit* field : {subject_, memo_})
        WatchInputMethod(*field);
}

// FormShow runs only on the first showing, so hiding and showing again keeps the user's edits.
void TCreateEventForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TCreateEventForm::FormShow() {
    // Clearing every combo leaves a new record with no rule chosen until the user picks one.
    month_->setCurrentIndex(-1);
    day_->setCurrentIndex(-1);
    week_->setCurrentIndex(-1);
    weekday_->setCurrentIndex(-1);
    dayMode_->setChecked(true);
    spanOfYears_->setChecked(true);
    if (event_ != nullptr) {
        frame_->setTitle(QText(u"  行事・記念日の編集"));
        const std::span<const std::uint8_t> body = ReadFullBody(event_);
        words_.first = EventDate(body);
        const PackedDate second = EventSecondWord(body);
        // A second word whose date key is 0 is stored as 0, meaning no second word.
        words_.second = DateKey(second) != 0 ? second : 0;
        subject_->setText(QText(EventName(body)));
        memo_->setText(QText(EventMemoText(book_, event_)));
        const EventRule rule = UnpackEventRule(words_);
        (rule.byWeekday ? weekdayMode_ : dayMode_)->setChecked(true);
        if (rule.byWeekday) {
            week_->setCurrentIndex(rule.week);
            weekday_->setCurrentIndex(rule.weekday);
        } else {
            day_->setCurrentIndex(rule.day - 1);
        }
        month_->setCurrentIndex(rule.month);
        hasStartYear_->setChecked(rule.startYear.has_value());
        hasEndYear_->setChecked(rule.endYear.has_value());
        (rule.startYearOnly ? startYearOnly_ : spanOfYears_)->setChecked(true);
        // The count flag is read straight from its byte in the body.
        countYears_->setChecked(body[EventBody::kCountFlagAt] != 0);
    }
    // The mode and year handlers run after loading so that enabled states and spin values match
    // the loaded choices. Start-year-only takes its own path, which forces the start year on and
    // the end year off.
    DayWeekRadioBtnClick();
    if (startYearOnly_->isChecked()) {
        ThisTermBtnClick();
    } else {
        CheckSYearClick();
        CheckEYearClick();
    }
    // Cleared after setText so that StoreRule rewrites only the texts the user actually edits.
    subject_->setModified(false);
    memo_->setModified(false);
}

// A disabled spin is set to 0, which shows "指定しない".
void TCreateEventForm::ShowYear(QSpinBox* field, bool on, int year) {
    field->setEnabled(on);
    field->setValue(on ? year : 0);
}

// Falls back to today's year when words_ has no usable start year. The count box is usable only
// while a start year is.
void TCreateEventForm::CheckSYearClick() {
    const bool on = hasStartYear_->isChecked();
    int year = DateYear(words_.first);
    if (year < kFirstYear)
        year = DateYear(Today());
    ShowYear(startYear_, on, year);
    countYears_->setEnabled(on);
}

// An end year at or past kLastYear (open-ended) or below kFirstYear falls back to today's year.
void TCreateEventForm::CheckEYearClick() {
    int year = DateYear(words_.second);
    if (year >= kLastYear || year < kFirstYear)
        year = DateYear(Today());
    ShowYear(endYear_, hasEndYear_->isChecked(), year);
}

void TCreateEventForm::ChooseTermBtnClick() {
    hasStartYear_->setEnabled(true);
    hasEndYear_->setEnabled(true);
    CheckSYearClick();
    CheckEYearClick();
}

// The year handlers run before the disabling, because CheckSYearClick would otherwise re-enable
// the count box.
void TCreateEventForm::ThisTermBtnClick() {
    hasStartYear_->setChecked(true);
    hasEndYear_->setChecked(false);
    CheckSYearClick();
    CheckEYearClick();
    hasStartYear_->setEnabled(false);
    hasEndYear_->setEnabled(false);
    countYears_->setEnabled(false);
}

void TCreateEventForm::DayWeekRadioBtnClick() {
    ShowRuleMode(RuleOf());
}

void TCreateEventForm::MonthComboBoxChange() {
    ShowRuleText(RuleOf());
}

RuleControls TCreateEventForm::RuleOf() const {
    return {month_, weekdayMode_, week_, weekday_, day_, ruleText_};
}

// A year is set only when its box is checked and its spin is not 0; checked with 0 means no year.
// An unselected day combo (-1) packs as day 0.
EventRuleWords TCreateEventForm::PackEventRule() const {
    EventRule rule;
    rule.month = month_->currentIndex();
    rule.byWeekday = weekdayMode_->isChecked();
    rule.day = day_->currentIndex() + 1;
    rule.week = week_->currentIndex();
    rule.weekday = weekday_->currentIndex();
    if (hasStartYear_->isChecked() && startYear_->value() != 0)
        rule.startYear = startYear_->value();
    if (hasEndYear_->isChecked() && endYear_->value() != 0)
        rule.endYear = endYear_->value();
    rule.startYearOnly = startYearOnly_->isChecked();
    return zl::PackEventRule(rule);
}

bool TCreateEventForm::Validate() {
    if (!RuleChosen(RuleOf()))
        return false;
    if (subject_->text().isEmpty()) {
        ShowMessageBox(u"「件名」が空欄です。", u"Zemlark", kMessageInfo);
        subject_->setFocus();
        return false;
    }
    return true;
}

// words_ is replaced before storing. If storing fails, the book-full notice is shown and the
// dialog stays open.
void TCreateEventForm::Button1Click() {
    if (!Validate())
        return;
    words_ = PackEventRule();
    if (!StoreRule()) {
        book_.GetPrompts().Tell(kBookFullMessage);
        return;
    }
    accept();
}

bool TCreateEventForm::StoreRule() {
    const dzCARGO::ChangeScope scope(book_);
    const std::u16string subject = subject_->text().toStdU16String();
    // The memo is cut to kMemoKept UTF-16 units before storing.
    const std::u16string memo = memo_->text().left(kMemoKept).toStdU16String();
    // The flag is 1 only when the box is both checked and enabled. A start-year-only rule or a
    // rule without a start year therefore stores 0, even if the box was checked earlier.
    const std::uint8_t countFlag = countYears_->isEnabled() && countYears_->isChecked() ? 1 : 0;
    if (event_ != nullptr) {
        // A null pointer leaves that text as stored, so only the edited texts are rewritten.
        if (!book_.Calendar().SetEventText(event_, subject_->isModified() ? &subject : nullptr,
                                           memo_->isModified() ? &memo : nullptr))
            return false;
    } else {
        // New records are always created as anniversaries, dated by the packed first word.
        event_ =
            book_.Calendar().CreateEvent(words_.first, subject, RecordKind::Anniversary, &memo);
        if (event_ == nullptr)
            return false;
    }
    // The second word and count flag are written on both paths, and the date is set last.
    SetEventWord(event_, EventBody::kSecondAt, words_.second);
    SetEventByte(event_, EventBody::kCountFlagAt, countFlag);
    book_.Calendar().SetEventDate(event_, words_.first);
    return true;
}

} // namespace zl
