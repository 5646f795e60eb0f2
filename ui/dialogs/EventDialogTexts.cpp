#include "ui/dialogs/EventDialogTexts.h"

#include "lib/PackedDate.h"
#include "platform/gui/Desktop.h"
#include "ui/widgets/Controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QRadioButton>

namespace zl {
namespace {
// Opens the input method on focus in and closes it on focus out.
class InputMethodWatch : public QObject {
public:
    explicit InputMethodWatch(QWidget& field) : QObject(&field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* field = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(field);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(field);
        return false;
    }
};
} // namespace

void FillMonthList(QComboBox& box) {
    box.addItem(QText(u"毎月"));
    for (int m = 1; m <= 12; ++m)
        box.addItem(QString::number(m) + QText(u"月"));
}

void FillWeekdayList(QComboBox& box) {
    for (int d = 0; d < 7; ++d)
        box.addItem(QText(WeekdayNameByIndex(d, 0)) + QText(u"曜日"));
}

void WatchInputMethod(QWidget& field) {
    field.installEventFilter(new InputMethodWatch(field));
}

void KeepApart(QRadioButton* one, QRadioButton* other) {
    auto* group = new QButtonGroup(one->parent());
    group->addButton(one);
    group->addButton(other);
}

} // namespace zl
