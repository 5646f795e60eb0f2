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

    QLabel* LblTitle;
    QLineEdit* EditWord;
    QLabel* LblComment;
    QWidget* PnlGroup;
    QComboBox* CmbGroup;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool imeOn_;
    int groupIndex_;
};

// Makes the dialog answer the program's line inputs.
void InstallLineInputDialog();

} // namespace zl
