#pragma once

#include <QDialog>

#include <array>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;

// The settings of one institution whose statements the import reads: its
// name, its address and, for CSV, the layout of its files, chosen over a
// sample file that the user opens.
class TEditWebBankForm : public QDialog {
    Q_OBJECT
public:
    // `record` null: a new institution.
    TEditWebBankForm(dzCARGO& book, M_TAG* record, QWidget* parent = nullptr);
    ~TEditWebBankForm() override;

    // The record saved (or being edited).
    M_TAG* Record() const { return record_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Grid* paraGrid_ = nullptr;
    Grid* sampleGrid_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* url1Edit_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QGroupBox* fileTypePanel_ = nullptr;
    QRadioButton* csvRadio_ = nullptr;
    QRadioButton* ofxRadio_ = nullptr;
    QGroupBox* csvGroup_ = nullptr;
    QPushButton* openCsvButton_ = nullptr;
    QComboBox* encodingCombo_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QComboBox* rowCombo_ = nullptr;
    QComboBox* colCombo_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* escButton_ = nullptr;

    void BuildControls();
    void ShowRecord();
    void RadioFileTypeClick();
    void OpnCsvClick();
    void LoadSample(const std::u16string& path);
    void ClearSample();
    void RebuildColumnChoices();
    void ParaGridClick(int col, int row);
    void CmbRowSelect(int index);
    void CmbColSelect(int index);
    void SetColumnCell(int row, int column);
    void BtnTestClick();
    void BtnOkClick();

    dzCARGO& book_;
    M_TAG* record_;
    // The line just before the data (1-based; -1 none yet) and the most
    // fields a sample line has.
    int startLine_ = -1;
    int fieldCount_ = 0;
    bool sampleOpen_ = false;
    std::array<int, 6> columns_{};
};

} // namespace zl
