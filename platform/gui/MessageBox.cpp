#include "platform/gui/MessageBox.h"

#include "platform/MessageHook.h"

#include <QApplication>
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

void InstallWidgetMessageBox() {
    SetMessagePresenter(ShowBox);
}

} // namespace zl::platform
