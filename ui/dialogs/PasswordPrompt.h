#pragma once

#include "lib/MString.h"

#include <QDialog>
#include <QString>

#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class CARGO;

// A typed secret taken out of its edit: the edit is left empty (its undo
// history with it) and the characters are overwritten when this goes.
class SecretText {
public:
    explicit SecretText(QLineEdit* edit);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    std::u16string_view View() const;

private:
    QString text_;
};

// The characters of a Qt string, without a copy.
std::u16string_view TextView(const QString& text);

// Overwrites the characters in place, then empties the string.
void WipeText(QString& text);
void WipeText(MString& text);

// Asks for the password of a protected book.
class TGetPassWordForm : public QDialog {
    Q_OBJECT
public:
    explicit TGetPassWordForm(QWidget* parent = nullptr);
    ~TGetPassWordForm() override;

    // The password entered with OK as UTF-8 (empty after Cancel); the form
    // keeps no copy of it afterwards.
    std::string TakePassWord();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QCheckBox* maskCheck_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;

    void MaskCheckClick();
    void Button1Click();
    void Button2Click();

    MString passWord_;
};

// Shows the prompt until the password unlocks the book (true) or the user
// cancels (false), at `font` (the window's chosen font, which a book opened
// at start-up asks before the main window has taken it). A wrong password
// asks again, after the mismatch message when one is given.
bool AskBookPassword(CARGO& book, QWidget* parent, const QFont& font,
                     std::u16string_view mismatchMessage = {});

} // namespace zl
