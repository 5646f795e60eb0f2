/*
 * Lets the user put a password on a book or take the book's password off. SetPassWordBoxEnter
 * reads the book's state anew each time it is called: from the constructor and after each button.
 * It enables either the entry side or the clear side. Setting compares the two entries, turns them
 * into UTF-8 and checks that against CheckNewPassWord; a fault shows its message and leaves the
 * entries for correction. Clearing first asks for the current password through AskBookPassword.
 * The edits are wiped through ClearEntries after an accepted entry and when the dialog goes.
 */
#include "ui/dialogs/PasswordSettingsDialog.h"

#include "lib/AppUtils.h"
#include "lib/TextEncoding.h"
#include "store/file/Cargo.h"
#include "store/format/PasswordBlock.h"
#include "ui/dialogs/PasswordPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {
namespace {
// The limits count UTF-8 bytes; only ASCII letters and digits pass, and each of those is one byte,
// so bytes equal the characters the message speaks of.
constexpr std::size_t kMinBytes = 4;
constexpr std::size_t kMaxBytes = 16;
// The edits accept more than kMaxBytes, so an overlong entry reaches the Length check rather than
// being cut short without notice.
constexpr int kEditMaxLength = 32;
// The explanation labels drop to this size when the dialog's font is larger.
constexpr int kExplanationPointSize = 10;

// Every byte of a multi-byte UTF-8 sequence lies outside these ranges, whether char is signed or
// not, so any non-ASCII character fails.
bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QLabel* MakeLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QLineEdit* MakePassWordEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kEditMaxLength);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off, none of these buttons becomes the default that Enter presses.
    button->setAutoDefault(false);
    return button;
}

// The leading stretch pushes the widget to the right edge.
QHBoxLayout* RightAligned(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    return row;
}

// A disabled edit takes the colour of a button face, an enabled one that of a window.
void ColourEdit(QLineEdit* edit, bool enabled) {
    // The application palette for the widget's class is used, so the colour ignores any earlier
    // change to this edit's own palette.
    const QPalette standard = QApplication::palette(edit);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}
} // namespace

// Length is tested first. "abc" (3 bytes) gives Length and "abcd!" gives Characters. Four
// full-width letters are 12 bytes, so they pass the length test and fail on characters. Six kana
// are 18 bytes and give Length, though they are only six characters.
NewPassWordFault CheckNewPassWord(std::string_view utf8) {
    if (utf8.size() < kMinBytes || utf8.size() > kMaxBytes)
        return NewPassWordFault::Length;
    if (!std::all_of(utf8.begin(), utf8.end(), IsAsciiAlphanumeric))
        return NewPassWordFault::Characters;
    return NewPassWordFault::None;
}

// None, and any value not listed, yields an empty view.
std::u16string_view NewPassWordFaultMessage(NewPassWordFault fault) {
    switch (fault) {
    case NewPassWordFault::Mismatch:
        return u"入力した二つのパスワードが一致していません。\n\nパスワード入力は正確・確実に行って"
               u"ください。\n"
               u"設定したパスワードを忘れると二度とファイルを開くことができなくなります。\n\n"
               u"※[パスワードをマスクしないで入力]をチェックすると、\n"
               u"　パスワード文字を画面で確認しながら入力することもできます。";
    case NewPassWordFault::Length:
        return u"パスワードの文字数が不正です。\n\nパスワードは4文字以上16文字以内の半角文字で設定"
               u"してください。";
    case NewPassWordFault::Characters:
        return u"パスワードに使用できない文字が含まれています。\n\nパスワードに使用できる文字は半角"
               u"の英数字です。";
    case NewPassWordFault::None:
        break;
    }
    return {};
}

// The widgets are built empty of state; the closing SetPassWordBoxEnter fills the heading and the
// enabled parts from the book.
TSetPassWordForm::TSetPassWordForm(CARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TSetPassWordForm"));
    setWindowTitle(QStringLiteral("パスワードの設定"));

    setPassWordBox_ = new QGroupBox(this);
    setPassWordBox_->setObjectName(QStringLiteral("SetPassWordBox"));
    codeSetLabel_ = MakeLabel(QString(), "CodeSetLabel", setPassWordBox_);
    // The heading is one sentence on one line: the dialog grows to hold it.
    codeSetLabel_->setWordWrap(false);
    label1_ = MakeLabel(
        QStringLiteral("※設定したパスワードを忘れると、二度とファイルを開くことができなくなります。"
                       "パスワードは忘れないように管理してください。"),
        "Label1", setPassWordBox_);
    label2_ = MakeLabel(QStringLiteral("パスワードを設定するには、同じパスワードを二回入力して"
                                       "[パスワードを設定]ボタンを押してください。"),
                        "Label2", setPassWordBox_);
    auto* label1 = MakeLabel(QStringLiteral("パスワード(半角英数字で4文字以上16文字以内)"),
                             "EditPassWord1Label", setPassWordBox_);
    passWord1Edit_ = MakePassWordEdit("EditPassWord1", setPassWordBox_);
    label1->setBuddy(passWord1Edit_);
    auto* label2 = MakeLabel(QStringLiteral("上と同じパスワードをもう一度入力"),
                             "EditPassWord2Label", setPassWordBox_);
    passWord2Edit_ = MakePassWordEdit("EditPassWord2", setPassWordBox_);
    label2->setBuddy(passWord2Edit_);
    maskCheck_ = new QCheckBox(QStringLiteral("パスワードをマスクしないで入力"), setPassWordBox_);
    maskCheck_->setObjectName(QStringLiteral("MaskCheck"));
    setPassWordButton_ =
        MakeButton(QStringLiteral("パスワードを設定"), "SetPassWordBtn", setPassWordBox_);
    label3_ = MakeLabel(QStringLiteral("パスワードを解除するには、[パスワードを解除]ボタンを押して"
                                       "現在のパスワードを入力してください。"),
                        "Label3", setPassWordBox_);
    label4_ =
        MakeLabel(QStringLiteral("パスワードを変更するときは、いったんパスワードを解除してから"
                                 "新しいパスワードを設定してください。"),
                  "Label4", setPassWordBox_);
    clearPassWordButton_ =
        MakeButton(QStringLiteral("パスワードを解除"), "ClearPassWordBtn", setPassWordBox_);
    // Close only rejects; any change was already made to the book by the other buttons.
    button1_ = MakeButton(QStringLiteral("Close"), "Button1", this);

    connect(maskCheck_, &QCheckBox::clicked, this, &TSetPassWordForm::MaskCheckClick);
    connect(setPassWordButton_, &QPushButton::clicked, this,
            &TSetPassWordForm::SetPassWordBtnClick);
    connect(clearPassWordButton_, &QPushButton::clicked, this,
            &TSetPassWordForm::ClearPassWordBtnClick);
    connect(button1_, &QPushButton::clicked, this, &QDialog::reject);

    QHBoxLayout* setRow = RightAligned(setPassWordButton_);
    // The mask box goes to the left of the set row, ahead of the stretch.
    setRow->insertWidget(0, maskCheck_);
    auto* box = new QVBoxLayout(setPassWordBox_);
    box->addWidget(codeSetLabel_);
    box->addWidget(label1_);
    box->addWidget(label2_);
    box->addWidget(label1);
    box->addWidget(passWord1Edit_);
    box->addWidget(label2);
    box->addWidget(passWord2Edit_);
    box->addLayout(setRow);
    box->addSpacing(8);
    box->addWidget(label3_);
    box->addWidget(label4_);
    box->addLayout(RightAligned(clearPassWordButton_));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(setPassWordBox_);
    layout->addLayout(RightAligned(button1_));
    setMinimumWidth(420);

    SetPassWordBoxEnter();
}

// Wipes the two edits, even when the dialog is closed mid-entry.
TSetPassWordForm::~TSetPassWordForm() {
    ClearEntries();
}

// The font is checked at show time, so a font set by the caller after construction counts. At 12
// points the four labels drop to 10; at 9 points they stay. A font given in pixels reports a point
// size of -1 and is left alone.
void TSetPassWordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (font().pointSizeF() > kExplanationPointSize) {
        for (QLabel* label : {label1_, label2_, label3_, label4_}) {
            QFont smaller = label->font();
            smaller.setPointSize(kExplanationPointSize);
            label->setFont(smaller);
        }
    }
}

// Both edits switch together, so the two entries are always shown the same way.
void TSetPassWordForm::MaskCheckClick() {
    const QLineEdit::EchoMode mode =
        maskCheck_->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    passWord1Edit_->setEchoMode(mode);
    passWord2Edit_->setEchoMode(mode);
}

void TSetPassWordForm::EnableEntry(bool enabled) {
    for (QLineEdit* edit : {passWord1Edit_, passWord2Edit_}) {
        edit->setEnabled(enabled);
        ColourEdit(edit, enabled);
    }
    maskCheck_->setEnabled(enabled);
}

// HasPassword returns a number; any non-zero value counts as protected. Exactly one of the two
// buttons is enabled, and the entries only when no password is set.
void TSetPassWordForm::SetPassWordBoxEnter() {
    const bool protectedBook = book_.HasPassword() != 0;
    codeSetLabel_->setText(
        protectedBook ? QStringLiteral("現在、このファイルにはパスワードが設定されています。")
                      : QStringLiteral("現在、このファイルにはパスワードは設定されていません。"));
    setPassWordButton_->setEnabled(!protectedBook);
    clearPassWordButton_->setEnabled(protectedBook);
    EnableEntry(!protectedBook);
}

// The two SecretText objects blank the edits and wipe their characters as they leave scope.
void TSetPassWordForm::ClearEntries() {
    const SecretText first(passWord1Edit_);
    const SecretText second(passWord2Edit_);
}

NewPassWordFault TSetPassWordForm::ReadNewPassWord(std::string& utf8) const {
    // The strings share the edits' buffers; only the UTF-8 bytes are a copy.
    const QString first = passWord1Edit_->text();
    // A mismatch returns before any conversion and leaves utf8 untouched.
    if (first != passWord2Edit_->text())
        return NewPassWordFault::Mismatch;
    utf8 = ToUtf8(TextView(first));
    return CheckNewPassWord(utf8);
}

// On a fault the bytes are wiped, the message shown and focus put back on the first entry, whose
// text stays. On success the entries are wiped before the book is changed. The state is re-read
// afterwards, so a failed set leaves the entry side enabled.
void TSetPassWordForm::SetPassWordBtnClick() {
    std::string utf8;
    const NewPassWordFault fault = ReadNewPassWord(utf8);
    if (fault != NewPassWordFault::None) {
        WipeBytes(utf8);
        ShowMessageBox(NewPassWordFaultMessage(fault), nullptr, kMessageInfo);
        passWord1Edit_->setFocus();
        return;
    }
    ClearEntries();
    if (!book_.SetPassword(utf8))
        ShowMessageBox(u"パスワードを設定できませんでした。", nullptr, kMessageInfo);
    SetPassWordBoxEnter();
}

void TSetPassWordForm::ClearPassWordBtnClick() {
    // No mismatch message is given, so a wrong password asks again without a word until the user
    // cancels. The state is re-read whether or not anything changed.
    if (AskBookPassword(book_, this, font())) {
        if (book_.ClearPassword())
            ShowMessageBox(u"パスワードを解除しました。", nullptr, kMessageInfo);
        else
            ShowMessageBox(u"パスワードを解除できませんでした。", nullptr, kMessageInfo);
    }
    SetPassWordBoxEnter();
}

} // namespace zl
