#pragma once

// Driving the event, plan and diary dialogs through their controls.
#include "lib/PackedDate.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/DatePicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zl::test {

inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline void Click(const QObject& root, const char* name) {
    auto* button = Control<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr);
    // a check box or radio button takes clicks on its mark and text only
    const bool marked = button->isCheckable() && qobject_cast<QPushButton*>(button) == nullptr;
    const QPoint at = marked ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Chooses a row of a drop-down list as the user's pick does.
inline void Choose(const QObject& root, const char* name, int row) {
    auto* box = Control<QComboBox>(root, name);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->setCurrentIndex(row);
    emit box->activated(row);
}

// Replaces a field's text as typing (or an input method's commit) does.
inline void Type(const QObject& root, const char* name, std::u16string_view text) {
    if (auto* line = root.findChild<QLineEdit*>(QString::fromLatin1(name))) {
        line->setFocus();
        line->selectAll();
        if (text.empty())
            line->del();
        else
            line->insert(Q(text));
        return;
    }
    auto* memo = Control<QPlainTextEdit>(root, name);
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    memo->selectAll();
    memo->insertPlainText(Q(text));
}

inline void TypeYear(const QObject& root, const char* name, int year) {
    auto* spin = Control<QSpinBox>(root, name);
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(year));
}

// Opens the date picker from the button and confirms `date` in it.
inline void PickDate(const QObject& root, const char* button, PackedDate date) {
    Click(root, button);
    TMDateForm& picker = MDateForm();
    ASSERT_TRUE(picker.isVisible());
    test::Control<QCalendarWidget>(picker, "CCalendar")
        ->setSelectedDate(QDate(DateYear(date), DateMonth(date), DateDay(date)));
    QTest::mouseClick(test::Control<QAbstractButton>(picker, "BtnSet"), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Runs `step` on the modal dialog the next action opens.
inline void OnNextDialog(std::function<void(QWidget&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

inline void Shoot(QWidget& widget, const char* name) {
    widget.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                       QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace zl::test
