/*
 * Shows the current printer and paper and lets the user set four page margins within the range
 * that printer allows. The dialog builds its widgets, reads the printer's capabilities into its
 * own copy of the print layout, and then fills the margin edits from that copy. ShowPrinterInfo
 * turns the layout's borders and largest margins into each edit's range, pulling any value outside
 * it back in. The page set-up button re-reads the printer and refreshes the ranges. OK commits any
 * half-typed margin before copying the four values back into the layout, which EditPrintSettings
 * hands to its caller only on acceptance.
 */
#include "ui/dialogs/PrintSettingsDialog.h"

#include "print/PrinterSetup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

namespace {

// Object names let each label be found by name later; the label is owned by its parent widget.
QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A margin edit takes any number of up to three digits while it is typed;
// one beyond the range is pulled to the nearer end when the edit is left.
class MarginSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A number the base validator rejects, such as one above the maximum, would otherwise block
    // typing altogether; up to three digits are kept as Intermediate, and fixup settles them when
    // the edit is left.
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state != QValidator::Invalid)
            return state;
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
        return digits.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }
    // Unreadable text is left unchanged. With a range of 5 to 30, "50" becomes "30" and "2"
    // becomes "5".
    void fixup(QString& text) const override {
        bool read = false;
        const int typed = text.toInt(&read);
        if (read)
            text = QString::number(std::clamp(typed, minimum(), maximum()));
    }
};

QSpinBox* MarginEdit(const char* name, QWidget* parent) {
    auto* edit = new MarginSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // With keyboard tracking off, the value is committed only when editing finishes, not on every
    // keystroke.
    edit->setKeyboardTracking(false);
    return edit;
}

// The typed number, pulled into the edit's range; an empty or unreadable
// edit keeps the value it had.
void TakeTypedMargin(QSpinBox* edit) {
    bool read = false;
    const int typed = edit->cleanText().toInt(&read);
    // setValue clamps to the edit's range, so a typed 50 against a maximum of 30 ends as 30.
    edit->setValue(read ? typed : edit->value());
}

QString RangeText(std::int16_t border, std::int16_t largest) {
    // The numbers are right-aligned to width two, so a border of 5 and a largest of 30 give "(  5
    // ～ 30 )".
    return QString::asprintf("( %2hd ～ %2hd )", border, largest);
}

// Pulls the edit into the new range first (raised to the border, then
// lowered to the largest), then gives it the range.
void SetRange(QSpinBox* edit, int border, int largest) {
    // With border 5 and largest 30, a value of 40 becomes 30 and a value of 2 becomes 5.
    const int value = std::min(std::max(edit->value(), border), largest);
    // A border above the largest would invert the range; the minimum then drops to the largest.
    // For example, border 35 and largest 30 give a range of 30 to 30 with a value of 30.
    edit->setRange(std::min(border, largest), largest);
    edit->setValue(value);
}

} // namespace

TSetPrintForm::TSetPrintForm(const PrintLayout& layout, QPrinter& printer, QWidget* parent)
    : QDialog(parent), layout_(layout), printer_(printer) {
    setObjectName(QStringLiteral("SetPrintForm"));
    setWindowTitle(QStringLiteral(" 印刷設定"));
    QFont font = this->font();
    font.setPointSize(10);
    setFont(font);

    auto* printerBox = new QGroupBox(QStringLiteral(" 現在選択されているプリンタ "), this);
    printerName_ = NamedLabel("PrinterName", printerBox);
    resolution_ = NamedLabel("Dpi", printerBox);
    auto* printerRows = new QVBoxLayout(printerBox);
    printerRows->addWidget(printerName_);
    printerRows->addWidget(resolution_);

    auto* paperBox = new QGroupBox(QStringLiteral(" 用紙設定 "), this);
    printableRange_ = NamedLabel("PrintRange", paperBox);
    paperSetupButton_ = new QPushButton(QStringLiteral("用紙・プリンタ設定"), paperBox);
    paperSetupButton_->setObjectName(QStringLiteral("Button4"));
    auto* paperRows = new QVBoxLayout(paperBox);
    paperRows->addWidget(printableRange_);
    paperRows->addWidget(paperSetupButton_);

    auto* marginBox = new QGroupBox(QStringLiteral(" マージン "), this);
    auto* marginRows = new QGridLayout(marginBox);
    topMargin_ = MarginEdit("EditTop", marginBox);
    bottomMargin_ = MarginEdit("EditBtm", marginBox);
    leftMargin_ = MarginEdit("EditLft", marginBox);
    rightMargin_ = MarginEdit("EditRgt", marginBox);
    topRange_ = NamedLabel("LabelTopMargin", marginBox);
    bottomRange_ = NamedLabel("LabelBottomMargin", marginBox);
    leftRange_ = NamedLabel("LabelLeftMargin", marginBox);
    rightRange_ = NamedLabel("LabelRightMargin", marginBox);
    // Each entry becomes one grid row: the side's name, its edit, "mm", and its allowed-range
    // label.
    const struct {
        const char16_t* side;
        QSpinBox* edit;
        QLabel* range;
    } sides[] = {{u"上端", topMargin_, topRange_},
                 {u"下端", bottomMargin_, bottomRange_},
                 {u"左端", leftMargin_, leftRange_},
                 {u"右端", rightMargin_, rightRange_}};
    int row = 0;
    for (const auto& side : sides) {
        marginRows->addWidget(new QLabel(QString::fromUtf16(side.side), marginBox), row, 0);
        marginRows->addWidget(side.edit, row, 1);
        marginRows->addWidget(new QLabel(QStringLiteral("mm"), marginBox), row, 2);
        marginRows->addWidget(side.range, row, 3);
        ++row;
    }

    okButton_ = new QPushButton(QStringLiteral("Ok"), this);
    okButton_->setObjectName(QStringLiteral("Button1"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);

    auto* page = new QVBoxLayout(this);
    page->addWidget(printerBox);
    page->addWidget(paperBox);
    page->addWidget(marginBox);
    page->addLayout(buttons);

    connect(paperSetupButton_, &QPushButton::clicked, this, [this] { PaperSetupClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving an edit commits whatever was typed, clamped to its range.
    for (QSpinBox* edit : {topMargin_, bottomMargin_, leftMargin_, rightMargin_})
        connect(edit, &QSpinBox::editingFinished, edit, [edit] { TakeTypedMargin(edit); });

    // The wide range is set first so the stored margins are not cut to the spin box default before
    // the printer's real range is known.
    topMargin_->setRange(0, 999);
    bottomMargin_->setRange(0, 999);
    leftMargin_->setRange(0, 999);
    rightMargin_->setRange(0, 999);
    // The printer is read into layout_ before the margins are loaded and before ShowPrinterInfo
    // builds the ranges from it.
    ReadPrinter();
    topMargin_->setValue(layout_.topMargin);
    bottomMargin_->setValue(layout_.bottomMargin);
    leftMargin_->setValue(layout_.leftMargin);
    rightMargin_->setValue(layout_.rightMargin);
    // This narrows each edit to the printer's range, which can pull a stored margin that now lies
    // outside it back in.
    ShowPrinterInfo();
}

TSetPrintForm::~TSetPrintForm() = default;

// Refreshes the layout copy from the printer's current capabilities; callers follow it with
// ShowPrinterInfo to show them.
void TSetPrintForm::ReadPrinter() {
    ReadPrinterLayout(layout_, CapsOf(printer_));
}

// Top and bottom share one largest margin, and left and right share another; each side keeps its
// own border as the minimum.
void TSetPrintForm::ShowPrinterInfo() {
    printerName_->setText(QString::fromStdU16String(PrinterNameText().Str()));
    resolution_->setText(QString::asprintf("解像度 : %hd (dpi)", layout_.resolution));
    printableRange_->setText(QString::asprintf("印刷可能範囲：%hd(縦)×%hd(横) mm",
                                               layout_.printableHeight, layout_.printableWidth));
    topRange_->setText(RangeText(layout_.topBorder, layout_.largestTopBottomMargin));
    bottomRange_->setText(RangeText(layout_.bottomBorder, layout_.largestTopBottomMargin));
    leftRange_->setText(RangeText(layout_.leftBorder, layout_.largestLeftRightMargin));
    rightRange_->setText(RangeText(layout_.rightBorder, layout_.largestLeftRightMargin));
    SetRange(topMargin_, layout_.topBorder, layout_.largestTopBottomMargin);
    SetRange(bottomMargin_, layout_.bottomBorder, layout_.largestTopBottomMargin);
    SetRange(leftMargin_, layout_.leftBorder, layout_.largestLeftRightMargin);
    SetRange(rightMargin_, layout_.rightBorder, layout_.largestLeftRightMargin);
}

// The dialog's result is ignored, and the printer is re-read whether the user accepted or
// cancelled.
void TSetPrintForm::PaperSetupClick() {
    QPageSetupDialog setup(&printer_, this);
    setup.exec();
    ReadPrinter();
    ShowPrinterInfo();
}

// Edits still showing uncommitted text are committed first, so the values copied are the clamped
// typed ones.
void TSetPrintForm::OkClick() {
    for (QSpinBox* edit : {topMargin_, bottomMargin_, leftMargin_, rightMargin_})
        TakeTypedMargin(edit);
    layout_.topMargin = static_cast<std::int16_t>(topMargin_->value());
    layout_.bottomMargin = static_cast<std::int16_t>(bottomMargin_->value());
    layout_.leftMargin = static_cast<std::int16_t>(leftMargin_->value());
    layout_.rightMargin = static_cast<std::int16_t>(rightMargin_->value());
    accept();
}

// The form works on a copy; the caller's layout changes only when the dialog is accepted.
bool EditPrintSettings(QWidget* parent, PrintLayout& layout, QPrinter& printer) {
    TSetPrintForm form(layout, printer, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    layout = form.Layout();
    return true;
}

// Passes the program's current layout and printer by reference, so an accepted dialog updates them
// in place.
bool ShowPrintSettings(QWidget* parent) {
    return EditPrintSettings(parent, CurrentPrintLayout(), CurrentPrinter());
}

} // namespace zl
