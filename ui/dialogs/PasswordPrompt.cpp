/*
 * Asks for a book's password while keeping the typed characters from lingering in memory.
 * SecretText takes the text out of an edit and blanks the edit, and WipeText overwrites a string's
 * characters before emptying it. TGetPassWordForm holds the password accepted with OK in passWord_
 * until TakePassWord hands it over as UTF-8 and wipes it; Cancel, Escape and destruction wipe it
 * too. AskBookPassword builds a fresh form for each try and loops until the book's CheckPassword
 * accepts or the user cancels.
 */
#include "ui/dialogs/PasswordPrompt.h"

#include "lib/AppUtils.h"
#include "lib/TextEncoding.h"
#include "store/file/Cargo.h"
#include "store/format/PasswordBlock.h"
#include "ui/widgets/WindowPlacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

// The view points into the string's own buffer and counts UTF-16 units, so it is valid only while
// the string lives unchanged.
std::u16string_view TextView(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// An empty string has nothing to overwrite and is only cleared.
void WipeText(QString& text) {
    // data() detaches a shared string; the copy it makes is then the one wiped.
    if (!text.isEmpty())
        WipeBytes(std::span<char16_t>(reinterpret_cast<char16_t*>(text.data()),
                                      static_cast<std::size_t>(text.size())));
    text.clear();
}

void WipeText(MString& text) {
    WipeBytes(std::span<char16_t>(text.Mutable()));
    text.Clear();
}

SecretText::SecretText(QLineEdit* edit) : text_(edit->text()) {
    // Setting a text drops the edit's own buffer and its undo history, so
    // that the string taken here is the last holder of the characters.
    edit->setText(QString());
}

SecretText::~SecretText() {
    WipeText(text_);
}

std::u16string_view SecretText::View() const {
    return TextView(text_);
}

// The flags ask for a title bar without the default window buttons and a frame of fixed size on
// Windows.
TGetPassWordForm::TGetPassWordForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TGetPassWordForm"));
    setWindowTitle(QStringLiteral("パスワードを入力"));

    label1_ = new QLabel(QStringLiteral("パスワードを入力"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label2_ = new QLabel(
        QStringLiteral("開こうとしているファイルにはパスワードが設定されています。"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("EditPassWord"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    maskCheck_ = new QCheckBox(QStringLiteral("パスワードをマスクしないで入力"), this);
    maskCheck_->setObjectName(QStringLiteral("MaskCheck"));
    button1_ = new QPushButton(QStringLiteral("OK"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    // Enter in the edit presses OK.
    button1_->setDefault(true);
    button2_ = new QPushButton(QStringLiteral("キャンセル"), this);
    button2_->setObjectName(QStringLiteral("Button2"));

    connect(maskCheck_, &QCheckBox::clicked, this, &TGetPassWordForm::MaskCheckClick);
    connect(button1_, &QPushButton::clicked, this, &TGetPassWordForm::Button1Click);
    // Cancel goes through reject() so that the rejected signal runs Button2Click once, for the
    // button and Escape alike.
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape cancels as the button does.
    connect(this, &QDialog::rejected, this, &TGetPassWordForm::Button2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button1_);
    buttons->addWidget(button2_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(label2_);
    layout->addWidget(passwordEdit_);
    layout->addWidget(maskCheck_);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    passwordEdit_->setFocus();
}

// Wipes the kept password and anything still typed; the SecretText does its wipe as it leaves
// scope at the closing brace.
TGetPassWordForm::~TGetPassWordForm() {
    WipeText(passWord_);
    SecretText left(passwordEdit_);
}

void TGetPassWordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window, which may not show yet.
    CenterOnScreenWhenShown(*this);
    // Focus is set again on each show so typing can start at once.
    passwordEdit_->setFocus();
}

void TGetPassWordForm::MaskCheckClick() {
    // Focus returns to the edit so typing goes on after a click on the box.
    passwordEdit_->setEchoMode(maskCheck_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    passwordEdit_->setFocus();
}

// The old password is wiped before the new one is stored, and `entered` wipes its copy on return,
// so passWord_ is the only holder left. done(Accepted) does not emit rejected, so Button2Click
// does not run after OK.
void TGetPassWordForm::Button1Click() {
    const SecretText entered(passwordEdit_);
    WipeText(passWord_);
    passWord_.Assign(entered.View());
    done(QDialog::Accepted);
}

// After Cancel passWord_ is empty, so TakePassWord then returns an empty string.
void TGetPassWordForm::Button2Click() {
    SecretText dropped(passwordEdit_);
    WipeText(passWord_);
}

// The returned UTF-8 copy belongs to the caller; the form's UTF-16 copy is wiped here.
std::string TGetPassWordForm::TakePassWord() {
    std::string utf8 = ToUtf8(passWord_.View());
    WipeText(passWord_);
    return utf8;
}

// Each round builds a new form, whose destructor wipes its edit and password at the end of the
// round. With an empty mismatch message a wrong password brings the prompt back without a word.
bool AskBookPassword(CARGO& book, QWidget* parent, const QFont& font,
                     std::u16string_view mismatchMessage) {
    for (;;) {
        TGetPassWordForm prompt(parent);
        prompt.setFont(font);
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
