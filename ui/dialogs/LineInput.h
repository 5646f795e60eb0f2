#pragma once

#include "lib/LineInput.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zl {

// The one-line input dialog: the prompt, the answer, the note line and,
// when groups are offered, the group to put the answer in.
class TLInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TLInputForm(const LineInputQuestion& question, QWidget* parent = nullptr);

    // Shows the dialog modally and returns what the user gave.
    LineInputAnswer Run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* titleLabel_ = nullptr;
    QLineEdit* wordEdit_ = nullptr;
    QLabel* commentLabel_ = nullptr;
    QWidget* groupPanel_ = nullptr;
    QComboBox* groupCombo_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    bool imeOn_;
    int groupIndex_;
};

// Makes the dialog answer the program's line inputs.
void InstallLineInputDialog();

} // namespace zl
