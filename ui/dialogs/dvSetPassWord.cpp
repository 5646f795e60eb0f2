/*
 * Sets or clears a book's password. SetPassWordBoxEnter mirrors the book's state: with no
 * password, only the two entry edits, the mask box and the set button are enabled; with one, only
 * the clear button is. Setting requires both edits to match and to pass CheckNewPassWord (4 to 16
 * bytes, ASCII letters and digits only); the edits are then emptied and the bytes go to the book.
 * Clearing first asks for the current password through AskBookPassword. After each action the
 * dialog re-reads the book's state.
 */
#include "ui/dialogs/dvSetPassWord.h"

#include "lib/AppUtils.h"
#include "lib/TextEncoding.h"
#include "store/file/Cargo.h"
#include "store/format/PasswordBlock.h"
#include "ui/dialogs/dvPassWord.h"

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
// The limits count UTF-8 bytes; since only ASCII letters and digits pass, bytes equal characters
// for every accepted password.
constexpr std::size_t kMinBytes = 4;
constexpr std::size_t kMaxBytes = 16;
// The edit holds up to 32 characters, so an entry of 17 to 32 characters reaches the length check
// and gets its message instead of being cut at 16.
constexpr int kEditMaxLength = 32;
// In showEvent the four explanation labels are set to this size when the dialog's font is larger.
constexpr int kExplanationPointSize = 10;

// This tests single bytes: every byte of a non-ASCII character's UTF-8 form lies outside these
// ranges, so any such character is refused.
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
    // No button becomes the dialog's default by taking focus, so Enter alone does not press set or
    // clear.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* RightAligned(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    return row;
}

// A disabled edit takes the colour of a button face, an enabled one that of a window.
void ColourEdit(QLineEdit* edit, bool enabled) {
    // The application palette for the edit's class is used, so the colours follow the standard
    // scheme rather than an earlier change to this edit's palette.
    const QPalette standard = QApplication::palette(edit);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}
} // namespace

// Length is checked before characters. For example, "ab" gives Length even though it is
// alphanumeric, "abc!" gives Characters, "pass1234" gives None, and an empty entry gives Length.
NewPassWordFault CheckNewPassWord(std::string_view utf8) {
    if (utf8.size() < kMinBytes || utf8.size() > kMaxBytes)
        return NewPassWordFault::Length;
    if (!std::all_of(utf8.begin(), utf8.end(), IsAsciiAlphanumeric))
        return NewPassWordFault::Characters;
    return NewPassWordFault::None;
}

// None gives an empty view; callers show a message only for the other faults.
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

TSetPassWordForm::TSetPassWordForm(CARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("TSetPassWordForm"));
    setWindowTitle(QStringLiteral("パスワードの設定"));

    SetPassWordBox = new QGroupBox(this);
    SetPassWordBox->setObjectName(QStringLiteral("SetPassWordBox"));
    CodeSetLabel = MakeLabel(QString(), "CodeSetLabel", SetPassWordBox);
    Label1 = MakeLabel(
        QStringLiteral("※設定したパスワードを忘れると、二度とファイルを開くことができなくなります。"
                       "パスワードは忘れないように管理してください。"),
        "Label1", SetPassWordBox);
    Label2 = MakeLabel(QStringLiteral("パスワードを設定するには、同じパスワードを二回入力して"
                                      "[パスワードを設定]ボタンを押してください。"),
                       "Label2", SetPassWordBox);
    auto* label1 = MakeLabel(QStringLiteral("パスワード(半角英数字で4文字以上16文字以内)"),
                             "EditPassWord1Label", SetPassWordBox);
    EditPassWord1 = MakePassWordEdit("EditPassWord1", SetPassWordBox);
    label1->setBuddy(EditPassWord1);
    auto* label2 = MakeLabel(QStringLiteral("上と同じパスワードをもう一度入力"),
                             "EditPassWord2Label", SetPassWordBox);
    EditPassWord2 = MakePassWordEdit("EditPassWord2", SetPassWordBox);
    label2->setBuddy(EditPassWord2);
    MaskCheck = new QCheckBox(QStringLiteral("パスワードをマスクしないで入力"), SetPassWordBox);
    MaskCheck->setObjectName(QStringLiteral("MaskCheck"));
    SetPassWordBtn =
        MakeButton(QStringLiteral("パスワードを設定"), "SetPassWordBtn", SetPassWordBox);
    Label3 = MakeLabel(QStringLiteral("パスワードを解除するには、[パスワードを解除]ボタンを押して"
                                      "現在のパスワードを入力してください。"),
                       "Label3", SetPassWordBox);
    Label4 = MakeLabel(QStringLiteral("パスワードを変更するときは、いったんパスワードを解除してから"
                                      "新しいパスワードを設定してください。"),
                       "Label4", SetPassWordBox);
    ClearPassWordBtn =
        MakeButton(QStringLiteral("パスワードを解除"), "ClearPassWordBtn", SetPassWordBox);
    // Close rejects the dialog; a password set or cleared here has already been passed to the
    // book.
    Button1 = MakeButton(QStringLiteral("Close"), "Button1", this);

    connect(MaskCheck, &QCheckBox::clicked, this, &TSetPassWordForm::MaskCheckClick);
    connect(SetPassWordBtn, &QPushButton::clicked, this, &TSetPassWordForm::SetPassWordBtnClick);
    connect(ClearPassWordBtn, &QPushButton::clicked, this,
            &TSetPassWordForm::ClearPassWordBtnClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    QHBoxLayout* setRow = RightAligned(SetPassWordBtn);
    setRow->insertWidget(0, MaskCheck);
    auto* box = new QVBoxLayout(SetPassWordBox);
    box->addWidget(CodeSetLabel);
    box->addWidget(Label1);
    box->addWidget(Label2);
    box->addWidget(label1);
    box->addWidget(EditPassWord1);
    box->addWidget(label2);
    box->addWidget(EditPassWord2);
    box->addLayout(setRow);
    box->addSpacing(8);
    box->addWidget(Label3);
    box->addWidget(Label4);
    box->addLayout(RightAligned(ClearPassWordBtn));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SetPassWordBox);
    layout->addLayout(RightAligned(Button1));
    setMinimumWidth(420);

    // The first state is read from the book, so the dialog opens showing whichever action is
    // currently possible.
    SetPassWordBoxEnter();
}

TSetPassWordForm::~TSetPassWordForm() {
    // Text left in the edits is taken and wiped when the dialog is destroyed.
    ClearEntries();
}

void TSetPassWordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a font larger than 10 pt shrinks the labels; a font sized in pixels reports a negative
    // point size and leaves them alone.
    if (font().pointSizeF() > kExplanationPointSize) {
        for (QLabel* label : {Label1, Label2, Label3, Label4}) {
            QFont smaller = label->font();
            smaller.setPointSize(kExplanationPointSize);
            label->setFont(smaller);
        }
    }
}

void TSetPassWordForm::MaskCheckClick() {
    const QLineEdit::EchoMode mode =
        MaskCheck->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    EditPassWord1->setEchoMode(mode);
    EditPassWord2->setEchoMode(mode);
}

void TSetPassWordForm::EnableEntry(bool enabled) {
    for (QLineEdit* edit : {EditPassWord1, EditPassWord2}) {
        edit->setEnabled(enabled);
        ColourEdit(edit, enabled);
    }
    MaskCheck->setEnabled(enabled);
}

void TSetPassWordForm::SetPassWordBoxEnter() {
    // Any nonzero HasPassword counts as protected.
    const bool protectedBook = book_.HasPassword() != 0;
    CodeSetLabel->setText(
        protectedBook ? QStringLiteral("現在、このファイルにはパスワードが設定されています。")
                      : QStringLiteral("現在、このファイルにはパスワードは設定されていません。"));
    SetPassWordBtn->setEnabled(!protectedBook);
    ClearPassWordBtn->setEnabled(protectedBook);
    EnableEntry(!protectedBook);
}

void TSetPassWordForm::ClearEntries() {
    const SecretText first(EditPassWord1);
    const SecretText second(EditPassWord2);
}

// The mismatch test comes first, so two different entries are reported as a mismatch even if each
// is also too short; utf8 is filled only when they match.
NewPassWordFault TSetPassWordForm::ReadNewPassWord(std::string& utf8) const {
    // The strings share the edits' buffers; only the UTF-8 bytes are a copy.
    const QString first = EditPassWord1->text();
    if (first != EditPassWord2->text())
        return NewPassWordFault::Mismatch;
    utf8 = ToUtf8(TextView(first));
    return CheckNewPassWord(utf8);
}

void TSetPassWordForm::SetPassWordBtnClick() {
    std::string utf8;
    const NewPassWordFault fault = ReadNewPassWord(utf8);
    if (fault != NewPassWordFault::None) {
        // The rejected bytes are wiped, while the edits keep their text so the user can correct
        // it.
        WipeBytes(utf8);
        ShowMessageBox(NewPassWordFaultMessage(fault), nullptr, kMessageInfo);
        EditPassWord1->setFocus();
        return;
    }
    // Both edits are emptied and wiped before the book is asked, whether or not the set then
    // succeeds.
    ClearEntries();
    if (!book_.SetPassword(utf8))
        ShowMessageBox(u"パスワードを設定できませんでした。", nullptr, kMessageInfo);
    // After a failed set the book is still unprotected, so the entry stays enabled; after a
    // successful one it switches to the clear state.
    SetPassWordBoxEnter();
}

void TSetPassWordForm::ClearPassWordBtnClick() {
    // A wrong password brings the prompt back; cancelling leaves the password in place and shows
    // nothing.
    if (AskBookPassword(book_, this)) {
        if (book_.ClearPassword())
            ShowMessageBox(u"パスワードを解除しました。", nullptr, kMessageInfo);
        else
            ShowMessageBox(u"パスワードを解除できませんでした。", nullptr, kMessageInfo);
    }
    // The state is refreshed in every case, including a cancelled prompt.
    SetPassWordBoxEnter();
}

} // namespace zl
