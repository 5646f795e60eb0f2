/*
 * Shows the selected printer's resolution and printable area and edits the four page margins
 * within the limits the printer allows. The constructor builds the form, widens the margin edits,
 * reads the printer into the form's layout and loads the stored margins. ShowPrinterInfo then
 * writes the labels and narrows each edit to its border-to-largest range. The paper-setup button
 * runs the page setup dialog on the same printer and repeats the read-and-show steps, so the
 * ranges follow a paper change. Ok commits any typed text, stores the margins and accepts;
 * EditPrintSettings hands the layout back only then.
 */
#include "ui/dialogs/SetPrintFacter.h"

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
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state != QValidator::Invalid)
            return state;
        // Lets partial input such as a number still above the maximum stay in the box while
        // typing, so fixup can pull it into range on leaving instead of the keystroke being
        // refused.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
        return digits.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString& text) const override {
        bool read = false;
        const int typed = text.toInt(&read);
        // Unreadable text is left as it is; only a parsed number is clamped.
        if (read)
            text = QString::number(std::clamp(typed, minimum(), maximum()));
    }
};

QSpinBox* MarginEdit(const char* name, QWidget* parent) {
    auto* edit = new MarginSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // With tracking off, the value changes only when editing finishes, not on each keystroke.
    edit->setKeyboardTracking(false);
    return edit;
}

// The typed number, pulled into the edit's range; an empty or unreadable
// edit keeps the value it had.
void TakeTypedMargin(QSpinBox* edit) {
    bool read = false;
    const int typed = edit->cleanText().toInt(&read);
    // setValue clamps to the edit's range, so with a range of 5 to 200 a typed 250 becomes 200.
    edit->setValue(read ? typed : edit->value());
}

QString RangeText(std::int16_t border, std::int16_t largest) {
    // Each bound is padded to two characters; border 5 and largest 120 give "(  5 ～ 120 )".
    return QString::asprintf("( %2hd ～ %2hd )", border, largest);
}

// Pulls the edit into the new range first (raised to the border, then
// lowered to the largest), then gives it the range.
void SetRange(QSpinBox* edit, int border, int largest) {
    // Example: border 10, largest 8, value 3 gives max(3,10) = 10, then min(10,8) = 8, and the
    // range becomes 8 to 8 because the minimum is capped at the largest.
    const int value = std::min(std::max(edit->value(), border), largest);
    edit->setRange(std::min(border, largest), largest);
    edit->setValue(value);
}

} // namespace

TSetPrintForm::TSetPrintForm(const PrintLayout& layout, QPrinter& printer, QWidget* parent)
    : QDialog(parent), layout_(layout), printer_(printer) {
    setObjectName(QStringLiteral("SetPrintForm"));
    setWindowTitle(QStringLiteral(" 印刷設定"));
    // Every child widget inherits this 10-point font.
    QFont font = this->font();
    font.setPointSize(10);
    setFont(font);

    auto* printerBox = new QGroupBox(QStringLiteral(" 現在選択されているプリンタ "), this);
    printerName = NamedLabel("PrinterName", printerBox);
    resolution = NamedLabel("Dpi", printerBox);
    auto* printerRows = new QVBoxLayout(printerBox);
    printerRows->addWidget(printerName);
    printerRows->addWidget(resolution);

    auto* paperBox = new QGroupBox(QStringLiteral(" 用紙設定 "), this);
    printableRange = NamedLabel("PrintRange", paperBox);
    paperSetupButton = new QPushButton(QStringLiteral("用紙・プリンタ設定"), paperBox);
    paperSetupButton->setObjectName(QStringLiteral("Button4"));
    auto* paperRows = new QVBoxLayout(paperBox);
    paperRows->addWidget(printableRange);
    paperRows->addWidget(paperSetupButton);

    auto* marginBox = new QGroupBox(QStringLiteral(" マージン "), this);
    auto* marginRows = new QGridLayout(marginBox);
    topMargin = MarginEdit("EditTop", marginBox);
    bottomMargin = MarginEdit("EditBtm", marginBox);
    leftMargin = MarginEdit("EditLft", marginBox);
    rightMargin = MarginEdit("EditRgt", marginBox);
    topRange = NamedLabel("LabelTopMargin", marginBox);
    bottomRange = NamedLabel("LabelBottomMargin", marginBox);
    leftRange = NamedLabel("LabelLeftMargin", marginBox);
    rightRange = NamedLabel("LabelRightMargin", marginBox);
    const struct {
        const char16_t* side;
        QSpinBox* edit;
        QLabel* range;
    } sides[] = {{u"上端", topMargin, topRange},
                 {u"下端", bottomMargin, bottomRange},
                 {u"左端", leftMargin, leftRange},
                 {u"右端", rightMargin, rightRange}};
    // Each side gets one grid row: its name, the edit, "mm" and its range label.
    int row = 0;
    for (const auto& side : sides) {
        marginRows->addWidget(new QLabel(QString::fromUtf16(side.side), marginBox), row, 0);
        marginRows->addWidget(side.edit, row, 1);
        marginRows->addWidget(new QLabel(QStringLiteral("mm"), marginBox), row, 2);
        marginRows->addWidget(side.range, row, 3);
        ++row;
    }

    okButton = new QPushButton(QStringLiteral("Ok"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* page = new QVBoxLayout(this);
    page->addWidget(printerBox);
    page->addWidget(paperBox);
    page->addWidget(marginBox);
    page->addLayout(buttons);

    connect(paperSetupButton, &QPushButton::clicked, this, [this] { PaperSetupClick(); });
    connect(okButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QSpinBox* edit : {topMargin, bottomMargin, leftMargin, rightMargin})
        connect(edit, &QSpinBox::editingFinished, edit, [edit] { TakeTypedMargin(edit); });

    // QSpinBox defaults to 0 to 99, so without this wide range a stored margin of 100 or more
    // would be cut before ShowPrinterInfo sets the printer's real range.
    topMargin->setRange(0, 999);
    bottomMargin->setRange(0, 999);
    leftMargin->setRange(0, 999);
    rightMargin->setRange(0, 999);
    // The printer is read before the stored margins are loaded, so ShowPrinterInfo then narrows
    // each edit to the current printer's limits.
    ReadPrinter();
    topMargin->setValue(layout_.topMargin);
    bottomMargin->setValue(layout_.bottomMargin);
    leftMargin->setValue(layout_.leftMargin);
    rightMargin->setValue(layout_.rightMargin);
    ShowPrinterInfo();
}

TSetPrintForm::~TSetPrintForm() = default;

void TSetPrintForm::ReadPrinter() {
    // Refreshes the resolution, printable size, borders and largest margins in layout_ that
    // ShowPrinterInfo displays and uses as ranges.
    ReadPrinterLayout(layout_, CapsOf(printer_));
}

void TSetPrintForm::ShowPrinterInfo() {
    printerName->setText(QString::fromStdU16String(PrinterNameText().Str()));
    resolution->setText(QString::asprintf("解像度 : %hd (dpi)", layout_.resolution));
    printableRange->setText(QString::asprintf("印刷可能範囲：%hd(縦)×%hd(横) mm",
                                              layout_.printableHeight, layout_.printableWidth));
    topRange->setText(RangeText(layout_.topBorder, layout_.largestTopBottomMargin));
    bottomRange->setText(RangeText(layout_.bottomBorder, layout_.largestTopBottomMargin));
    leftRange->setText(RangeText(layout_.leftBorder, layout_.largestLeftRightMargin));
    rightRange->setText(RangeText(layout_.rightBorder, layout_.largestLeftRightMargin));
    // These calls come after the labels and may move a stored margin that lies outside the new
    // range to the nearer end.
    SetRange(topMargin, layout_.topBorder, layout_.largestTopBottomMargin);
    SetRange(bottomMargin, layout_.bottomBorder, layout_.largestTopBottomMargin);
    SetRange(leftMargin, layout_.leftBorder, layout_.largestLeftRightMargin);
    SetRange(rightMargin, layout_.rightBorder, layout_.largestLeftRightMargin);
}

void TSetPrintForm::PaperSetupClick() {
    QPageSetupDialog setup(&printer_, this);
    // The dialog's result is ignored: the printer is read again and the ranges are redrawn whether
    // it was accepted or cancelled.
    setup.exec();
    ReadPrinter();
    ShowPrinterInfo();
}

void TSetPrintForm::OkClick() {
    // Commits text still being typed, for example when Ok is clicked before the edit has finished,
    // so the value read below matches what is shown.
    for (QSpinBox* edit : {topMargin, bottomMargin, leftMargin, rightMargin})
        TakeTypedMargin(edit);
    // The values lie within the edit ranges, at most 999, so they fit in int16_t.
    layout_.topMargin = static_cast<std::int16_t>(topMargin->value());
    layout_.bottomMargin = static_cast<std::int16_t>(bottomMargin->value());
    layout_.leftMargin = static_cast<std::int16_t>(leftMargin->value());
    layout_.rightMargin = static_cast<std::int16_t>(rightMargin->value());
    accept();
}

bool EditPrintSettings(QWidget* parent, PrintLayout& layout, QPrinter& printer) {
    TSetPrintForm form(layout, printer, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's layout is assigned only on Ok; a cancel leaves it untouched and returns false.
    layout = form.Layout();
    return true;
}

bool ShowPrintSettings(QWidget* parent) {
    // Edits the application's current print layout and printer.
    return EditPrintSettings(parent, CurrentPrintLayout(), CurrentPrinter());
}

} // namespace zl
