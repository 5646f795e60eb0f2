/*
 * Asks for a book's password while keeping the typed characters in as few places as possible.
 * SecretText takes an edit's text, empties the edit, and wipes its own copy when it is destroyed;
 * WipeText overwrites a QString or MString before clearing it. TGetPassWordForm moves the entry
 * into passWord_ on OK, wipes it on cancel and on destruction, and TakePassWord hands it out once
 * as UTF-8 while wiping the stored copy. AskBookPassword repeats the prompt until the book accepts
 * the password or the user cancels.
 */
#include "ui/dialogs/dvPassWord.h"

#include "lib/AppUtils.h"
#include "lib/TextEncoding.h"
#include "store/file/Cargo.h"
#include "store/format/PasswordBlock.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

// The view points into the QString's own buffer, so it is valid only while that string lives and
// is not changed.
std::u16string_view TextView(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

void WipeText(QString& text) {
    // data() detaches a shared string; the copy it makes is then the one wiped.
    if (!text.isEmpty())
        WipeBytes(std::span<char16_t>(reinterpret_cast<char16_t*>(text.data()),
                                      static_cast<std::size_t>(text.size())));
    text.clear();
}

// The characters are overwritten in place before Clear, so they are gone before the storage is
// released.
void WipeText(MString& text) {
    WipeBytes(std::span<char16_t>(text.Mutable()));
    text.Clear();
}

// The edit's text is copied into text_ first and only then replaced, so the characters move into
// this object and stay nowhere else in the edit.
SecretText::SecretText(QLineEdit* edit) : text_(edit->text()) {
    // Setting a text drops the edit's own buffer and its undo history, so
    // that the string taken here is the last holder of the characters.
    edit->setText(QString());
}

// Going out of scope is what erases the taken text, so a SecretText held in a local wipes it when
// the function returns.
SecretText::~SecretText() {
    WipeText(text_);
}

std::u16string_view SecretText::View() const {
    return TextView(text_);
}

// The title-bar hint on top of CustomizeWindowHint gives a fixed-size dialog with a title bar and
// none of the other default frame buttons.
TGetPassWordForm::TGetPassWordForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TGetPassWordForm"));
    setWindowTitle(QStringLiteral("パスワードを入力"));

    Label1 = new QLabel(QStringLiteral("パスワードを入力"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(
        QStringLiteral("開こうとしているファイルにはパスワードが設定されています。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditPassWord = new QLineEdit(this);
    EditPassWord->setObjectName(QStringLiteral("EditPassWord"));
    EditPassWord->setEchoMode(QLineEdit::Password);
    MaskCheck = new QCheckBox(QStringLiteral("パスワードをマスクしないで入力"), this);
    MaskCheck->setObjectName(QStringLiteral("MaskCheck"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    connect(MaskCheck, &QCheckBox::clicked, this, &TGetPassWordForm::MaskCheckClick);
    connect(Button1, &QPushButton::clicked, this, &TGetPassWordForm::Button1Click);
    // Cancel goes through reject, so the button and Escape both reach the wiping in Button2Click
    // through the rejected signal.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Escape cancels as the button does.
    connect(this, &QDialog::rejected, this, &TGetPassWordForm::Button2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(EditPassWord);
    layout->addWidget(MaskCheck);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    EditPassWord->setFocus();
}

// The stored password is wiped, and the edit's leftover text is taken into a local that erases it
// when the destructor ends.
TGetPassWordForm::~TGetPassWordForm() {
    WipeText(passWord_);
    SecretText left(EditPassWord);
}

void TGetPassWordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EditPassWord->setFocus();
}

void TGetPassWordForm::MaskCheckClick() {
    EditPassWord->setEchoMode(MaskCheck->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    EditPassWord->setFocus();
}

void TGetPassWordForm::Button1Click() {
    // entered is wiped when this method returns, after its characters have been copied into
    // passWord_.
    const SecretText entered(EditPassWord);
    // Any password from an earlier OK is overwritten before the new one is assigned.
    WipeText(passWord_);
    passWord_.Assign(entered.View());
    done(QDialog::Accepted);
}

void TGetPassWordForm::Button2Click() {
    SecretText dropped(EditPassWord);
    WipeText(passWord_);
}

// The UTF-8 copy goes to the caller; after this call the form itself no longer holds the password.
std::string TGetPassWordForm::TakePassWord() {
    std::string utf8 = ToUtf8(passWord_.View());
    WipeText(passWord_);
    return utf8;
}

// Each pass opens a fresh prompt. Cancelling returns false, and an accepted password returns true.
// A wrong one shows mismatchMessage if it is not empty, otherwise silently, and then asks again.
bool AskBookPassword(CARGO& book, QWidget* parent, std::u16string_view mismatchMessage) {
    for (;;) {
        TGetPassWordForm prompt(parent);
        if (prompt.exec() != QDialog::Accepted)
            return false;
        std::string password = prompt.TakePassWord();
        if (book.CheckPassword(password))
            return true;
        if (!mismatchMessage.empty())
            ShowMessageBox(mismatchMessage, nullptr, kMessageInfo);
    }
}

} // namespace zl
