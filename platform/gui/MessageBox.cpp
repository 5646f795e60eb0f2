#include "platform/gui/MessageBox.h"

#include "platform/MessageHook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace zl::platform {
namespace {
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

// The window a message opens over: the active one, but never a progress
// window, which steps aside while its job asks (the message would be left
// over a window gone from the screen); the window that one runs over instead.
QWidget* MessageOwner() {
    QWidget* owner = QApplication::activeWindow();
    while (owner != nullptr && qobject_cast<QProgressDialog*>(owner) != nullptr)
        owner = owner->parentWidget() != nullptr ? owner->parentWidget()->window() : nullptr;
    return owner;
}

// Makes the box at least as wide as its title needs, so that the window
// frame shows the whole title: a spacer across the box's grid, which the
// box's own sizing honours as the least width of its contents.
void GiveTitleItsRoom(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The widest a message box grows, as Qt's own message box sizes itself: the
// screen's width on a small screen, else 480 pixels less, at most 1000.
int WidestBox(const QWidget& box) {
    const QScreen* screen = box.screen() != nullptr ? box.screen() : QApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
    return screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
}

// Sets the box's text in the width MessageTextWidth gives it, within the
// widest box less the icon's room beside the text.
void GiveTextItsWidth(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        return;
    const int icon = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const int limit = WidestBox(box) - 3 * icon;
    label->setMinimumWidth(MessageTextWidth(label->text(), label->fontMetrics(), limit));
}

MessageAnswer ShowBox(const MessageRequest& request) {
    if (Unattended())
        return MessageAnswer::Closed; // told on standard error; nobody would answer
    QApplication::beep();
    QMessageBox box(IconOf(request.icon), Q(request.caption), Q(request.text),
                    QMessageBox::NoButton, MessageOwner());
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
    switch (request.buttons) {
    case MessageButtons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    case MessageButtons::YesNoCancel:
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        break;
    case MessageButtons::YesNo:
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        break;
    }
    GiveTitleItsRoom(box);
    GiveTextItsWidth(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr)
        return MessageAnswer::Closed;
    if (clicked == yes)
        return MessageAnswer::Yes;
    if (clicked == no)
        return MessageAnswer::No;
    if (clicked == cancel)
        return MessageAnswer::Cancel;
    if (clicked == ok)
        return MessageAnswer::Ok;
    return MessageAnswer::Closed;
}
} // namespace

int MessageTextWidth(const QString& text, const QFontMetrics& metrics, int limit) {
    // A break falls between two characters: one more character's room keeps
    // an even share from spilling one character onto a further line.
    const int oneCharacter = metrics.horizontalAdvance(QChar(u'\u3042'));
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int whole = metrics.horizontalAdvance(line);
        if (whole <= limit) {
            width = std::max(width, whole);
            continue;
        }
        const int lines = (whole + limit - 1) / limit;
        width = std::max(width, std::min(limit, (whole + lines - 1) / lines + oneCharacter));
    }
    return width;
}

int TitleWidth(const QString& title) {
    // Frames write their titles in a bold face of about the program's size,
    // with an icon and three buttons beside them.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int kFrameButtons = 5; // the icon, three buttons and the margins
    return metrics.horizontalAdvance(title) + kFrameButtons * metrics.height();
}

void InstallWidgetMessageBox() {
    SetMessagePresenter(ShowBox);
}

} // namespace zl::platform
