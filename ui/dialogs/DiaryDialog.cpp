/*
 * Edits one day's diary record and its weather in the book. The constructor builds the controls
 * and shows today; SetDay and DayPicked load a day through LoadDay, which fills the text box and
 * weather combo from the record. StoreDiary runs on OK and before switching to another picked day.
 * It creates, rewrites or deletes the record through the calendar, then writes the weather into
 * the body. diary_ and day_ are the shared state, and the text document's modified flag decides
 * both whether the text is written and whether closing asks first.
 */
#include "ui/dialogs/DiaryDialog.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "store/book/EventRules.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/EventDialogTexts.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/TextBox.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace zl {
namespace {
// The box may hold up to 8000 UTF-16 units while editing; only the first kStoredUnits of them are
// written when the diary is stored.
constexpr int kTextMaxLength = 8000;
constexpr std::u16string_view kCountHint = u"このボタンをクリックすると文字数を確認できます";
constexpr std::u16string_view kDiscardQuestion =
    u"日記・メモが変更されました。\n\n更新しないで終了してよろしいですか？";

// The text cut to the units the book keeps, never inside a surrogate pair.
QString StoredText(const QString& text) {
    // left() counts UTF-16 units, so a cut can fall between the two halves of a surrogate pair.
    // For example, with 1025 units and a high surrogate at index 1023, kept ends on that high half
    // and chop leaves 1023 units. The size check makes the chop happen only when something was
    // really cut.
    QString kept = text.left(TDiaryForm::kStoredUnits);
    if (kept.size() < text.size() && !kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}
} // namespace

// LoadDay is given a null record here, so today's existing diary is not looked up; the form shows
// an empty day until SetDay is called.
TDiaryForm::TDiaryForm(dzCARGO& book, QWidget* parent)
    : QDialog(parent), book_(book), day_(Today()) {
    setObjectName(QStringLiteral("TDiaryForm"));
    setWindowTitle(QText(u"日記・メモの編集"));
    BuildControls();
    LoadDay(day_, nullptr);
}

void TDiaryForm::BuildControls() {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    dateButton_ = MakeButton(this, "BtnDate", u"", true);
    weatherBox_ = Named(new QComboBox(this), "ComboWeather");
    // Index 0 is the blank "no weather" row; rows 1..kWeatherRows map to weather codes through
    // WeatherCodeOfRow, and StoreDiary treats any index above 0 as a chosen weather.
    weatherBox_->addItem(QString());
    for (int row = 1; row <= kWeatherRows; ++row)
        weatherBox_->addItem(QText(WeatherText(WeatherCodeOfRow(row))));
    top->addWidget(dateButton_);
    top->addWidget(weatherBox_);
    top->addStretch();
    column->addLayout(top);

    text_ = Named(new TextBox(this), "Diary");
    QFont larger = text_->font();
    larger.setPointSizeF(larger.pointSizeF() + 2);
    text_->setFont(larger);
    QPalette paper = text_->palette();
    paper.setColor(QPalette::Base, ColorFromTColor(CurrentColorScheme()[kSchemeOddRow]));
    text_->setPalette(paper);
    column->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout;
    countButton_ = MakeButton(this, "Button3", u"文字数を確認", true);
    countButton_->setToolTip(QText(kCountHint));
    remove_ = MakeButton(this, "Button2", u"この日記を削除", true);
    ok_ = MakeButton(this, "Button1", u"OK", true);
    buttons->addWidget(countButton_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    column->addLayout(buttons);
    resize(460, 360);

    connect(ok_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(countButton_, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(dateButton_, &QPushButton::clicked, this, [this] { BtnDateClick(); });
    // activated fires only on a user choice, not on LoadDay's setCurrentIndex, so weather_ changes
    // only by a pick or a load; a weather change alone does not mark the text modified.
    connect(weatherBox_, &QComboBox::activated, this,
            [this](int row) { weather_ = static_cast<std::uint32_t>(WeatherCodeOfRow(row)); });
    // setPlainText raises textChanged again, but the text is then at most 8000 units, so the
    // handler stops after one round.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (text_->toPlainText().size() > kTextMaxLength)
            text_->setPlainText(text_->toPlainText().left(kTextMaxLength));
    });
    // The filter lets eventFilter put the plain hint back after Button3Click has replaced it with
    // the count.
    countButton_->installEventFilter(this);
    WatchInputMethod(*text_);
    // What the user types goes into the diary.
    text_->setFocus();
}

void TDiaryForm::SetDay(PackedDate day, M_TAG* diary) {
    LoadDay(day, diary != nullptr ? diary : book_.Calendar().FindEvent(day, RecordKind::Diary));
}

// The modified flag is cleared only after the loaded text is set, so loading counts as unchanged
// and reject asks nothing until the user types.
void TDiaryForm::LoadDay(PackedDate day, M_TAG* diary) {
    day_ = day;
    diary_ = diary;
    dateButton_->setText(QText(FormatDate(day_, u"/L")));
    text_->clear();
    weather_ = 0;
    if (diary_ != nullptr) {
        text_->setPlainText(QText(EventMemoText(book_, diary_)));
        text_->moveCursor(QTextCursor::End); // writing goes on after what is there
        weather_ = EventSecondWord(ReadFullBody(diary_));
    }
    // weather_ is 0 when the day has no record, which selects whatever row WeatherRowOfCode gives
    // for code 0.
    weatherBox_->setCurrentIndex(WeatherRowOfCode(static_cast<int>(weather_)));
    text_->document()->setModified(false);
    text_->moveCursor(QTextCursor::Start);
}

bool TDiaryForm::Modified() const {
    return text_->document()->isModified();
}

// The ChangeScope object lives until return, so the text write and the weather word below fall
// under the same scope.
bool TDiaryForm::StoreDiary() {
    const dzCARGO::ChangeScope scope(book_);
    // An empty text with a chosen weather gets that weather's name as its text and is marked
    // modified, so a weather alone still creates a record.
    if (text_->toPlainText().isEmpty() && weatherBox_->currentIndex() > 0) {
        text_->setPlainText(weatherBox_->currentText());
        text_->document()->setModified(true);
    }
    // With the text unchanged, no record is created, rewritten or deleted; only the weather word
    // below is written.
    if (Modified()) {
        const QString text = StoredText(text_->toPlainText());
        // A text emptied by the user removes the day's record; nothing is created for an empty
        // text.
        if (text.isEmpty()) {
            if (diary_ != nullptr)
                book_.Calendar().DeleteEvent(diary_, false);
            diary_ = nullptr;
        } else {
            // a text from another program may break its lines with CR LF
            QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
            if (firstLine.endsWith(QLatin1Char('\r')))
                firstLine.chop(1);
            std::u16string name = firstLine.toStdU16String();
            // The first line is empty when the text starts with a line break; the name is then
            // built from the day's date.
            if (name.empty())
                name = FormatDate(day_, u"WL") + u"の日記・メモ";
            const std::u16string body = text.toStdU16String();
            M_TAG* stored = diary_;
            // The new record's date is rebuilt from the year, month and day of day_.
            if (diary_ == nullptr)
                stored = book_.Calendar().CreateEvent(
                    PackDate(DateYear(day_), DateMonth(day_), DateDay(day_)), name,
                    RecordKind::Diary, &body);
            else if (!book_.Calendar().SetEventText(diary_, &name, &body))
                stored = nullptr;
            // CreateEvent returns null, or SetEventText returns false, when the book has no room.
            if (stored == nullptr) {
                // The text stays in the box, unsaved, and the day's diary as it was.
                book_.GetPrompts().Tell(kBookFullMessage);
                return false;
            }
            diary_ = stored;
        }
        // Clearing the flag after a successful write keeps reject from asking about text that is
        // already stored.
        text_->document()->setModified(false);
    }
    // The weather is written on every store while a record exists, even when the text was not
    // changed.
    if (diary_ != nullptr)
        SetEventWord(diary_, EventBody::kSecondAt, weather_);
    return true;
}

void TDiaryForm::Button1Click() {
    if (StoreDiary())
        accept();
}

// With no record, the button only empties the box and the dialog stays open.
void TDiaryForm::Button2Click() {
    if (diary_ == nullptr) {
        text_->clear();
        return;
    }
    // A false result from DeleteEvent leaves the record and the dialog as they were.
    if (!book_.Calendar().DeleteEvent(diary_, true))
        return;
    diary_ = nullptr;
    text_->clear();
    // The flag is cleared so that closing after the deletion does not ask about discarding.
    text_->document()->setModified(false);
    accept();
}

void TDiaryForm::Button3Click() {
    const auto units = text_->toPlainText().size();
    // The percentage is taken of kStoredUnits, not of the box limit: 512 units gives 512 / 1024 ×
    // 100 = 50%, and a text over 1024 units shows more than 100%.
    const auto percent = std::lround(static_cast<double>(units) / kStoredUnits * 100.0);
    countButton_->setToolTip(QString::number(units) + QText(u"文字分使用(改行文字含む) - 使用率") +
                             QString::number(percent) + QStringLiteral("% "));
}

void TDiaryForm::RestoreCountHint() {
    countButton_->setToolTip(QText(kCountHint));
}

bool TDiaryForm::eventFilter(QObject* watched, QEvent* event) {
    // The count stays in the tooltip only until the button loses focus or the pointer leaves it.
    if (watched == countButton_ &&
        (event->type() == QEvent::FocusOut || event->type() == QEvent::Leave))
        RestoreCountHint();
    return QDialog::eventFilter(watched, event);
}

void TDiaryForm::BtnDateClick() {
    // The picker reports the chosen day through DayPicked rather than by a return value.
    MDateForm().ShowDatePickerAt(dateButton_, day_, false,
                                 [this](PackedDate picked) { DayPicked(picked); });
}

void TDiaryForm::DayPicked(PackedDate picked) {
    // The button shows the picked day at once and is set back below if the switch fails.
    dateButton_->setText(QText(FormatDate(picked, u"/L")));
    if (DateEqual(picked, day_))
        return;
    // The shown day is stored before another day is loaded; if there is no room, the form stays on
    // the old day with its unsaved text.
    if (!StoreDiary()) {
        dateButton_->setText(QText(FormatDate(day_, u"/L")));
        return;
    }
    LoadDay(picked, book_.Calendar().FindEvent(picked, RecordKind::Diary));
}

void TDiaryForm::reject() {
    // Only a modified text asks the question; any answer other than 1 keeps the dialog open.
    if (Modified() && ShowMessageBox(kDiscardQuestion, u"Zemlark", kMessageStopYesNo) != 1)
        return;
    QDialog::reject();
}

} // namespace zl
