#pragma once

#include <QDialog>

#include <string_view>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class CARGO;

// Why a new password is refused.
enum class NewPassWordFault {
    None = 0,
    Mismatch = 1,   // the two entries differ
    Length = 2,     // not 4 to 16 bytes of UTF-8
    Characters = 3, // a byte that is not an ASCII letter or digit
};

// The rules for a new password's UTF-8 bytes; a wrong length is told
// before a wrong character.
NewPassWordFault CheckNewPassWord(std::string_view utf8);
std::u16string_view NewPassWordFaultMessage(NewPassWordFault fault);

// Sets a password on an unprotected book or removes the password of a
// protected one. The book's state is read from its file every time.
class TSetPassWordForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetPassWordForm(CARGO& book, QWidget* parent = nullptr);
    ~TSetPassWordForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* setPassWordBox_ = nullptr;
    QLabel* codeSetLabel_ = nullptr;
    QLineEdit* passWord1Edit_ = nullptr;
    QLineEdit* passWord2Edit_ = nullptr;
    QCheckBox* maskCheck_ = nullptr;
    QPushButton* setPassWordButton_ = nullptr;
    QPushButton* clearPassWordButton_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QPushButton* button1_ = nullptr;

    void MaskCheckClick();
    void SetPassWordBoxEnter();
    void SetPassWordBtnClick();
    void ClearPassWordBtnClick();
    NewPassWordFault ReadNewPassWord(std::string& utf8) const;
    // Empties both edits and wipes what they held.
    void ClearEntries();
    void EnableEntry(bool enabled);

    CARGO& book_;
};

} // namespace zl
