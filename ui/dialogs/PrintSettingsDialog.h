#pragma once

#include "lib/PrintLayout.h"

#include <QDialog>

class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace zl {

// The print settings: the printer and paper through the platform's page
// set-up, and the four margins within the range the printer allows. Works
// on its own copy of the print layout; Layout() is what OK leaves.
class TSetPrintForm : public QDialog {
    Q_OBJECT
public:
    TSetPrintForm(const PrintLayout& layout, QPrinter& printer, QWidget* parent = nullptr);
    ~TSetPrintForm() override;

    const PrintLayout& Layout() const { return layout_; }

private:
    QLabel* printerName_ = nullptr;
    QLabel* resolution_ = nullptr;
    QLabel* printableRange_ = nullptr;
    QSpinBox* topMargin_ = nullptr;
    QSpinBox* bottomMargin_ = nullptr;
    QSpinBox* leftMargin_ = nullptr;
    QSpinBox* rightMargin_ = nullptr;
    QLabel* topRange_ = nullptr;
    QLabel* bottomRange_ = nullptr;
    QLabel* leftRange_ = nullptr;
    QLabel* rightRange_ = nullptr;
    QPushButton* paperSetupButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    void ReadPrinter();
    void ShowPrinterInfo();
    void PaperSetupClick();
    void OkClick();

    PrintLayout layout_;
    QPrinter& printer_;
};

// The print settings dialog on the program's print layout and printer; the
// margins chosen stay for the rest of the run. True when the user chose OK.
bool EditPrintSettings(QWidget* parent, PrintLayout& layout, QPrinter& printer);
bool ShowPrintSettings(QWidget* parent);

} // namespace zl
