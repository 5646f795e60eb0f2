#include "platform/gui/MessageBox.h"

#include "platform/MessageHook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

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
