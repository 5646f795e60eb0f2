#include "ui/dialogs/Calculator.h"

#include "lib/MString.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zl {
namespace {

QString ResultText(double result) {
    // Whole numbers are written without a point, as the platform writes them.
    return QString::number(result, 'f', std::trunc(result) == result ? 0 : 6);
}

} // namespace

TMCalcForm::TMCalcForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MCalcForm"));
    setWindowTitle(QText(u" Calculator"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);
    auto* displayRow = new QHBoxLayout;
    statusLabel_ = Named(new QLabel(this), "LblStatus");
    display_ = Named(new QLabel(QText(u"0  "), this), "PnlDisplay");
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameShape(QFrame::Panel);
    display_->setFrameShadow(QFrame::Sunken);
    display_->setMinimumHeight(28);
    displayRow->addWidget(statusLabel_);
    displayRow->addWidget(display_, 1);
    outer->addLayout(displayRow);

    auto* keys = new QGridLayout;
    keys->setSpacing(2);
    outer->addLayout(keys);
    keys_ = keys;
    const char* const digitNames[] = {"BtnKey0", "BtnKey1", "BtnKey2", "BtnKey3", "BtnKey4",
                                      "BtnKey5", "BtnKey6", "BtnKey7", "BtnKey8", "BtnKey9"};
    for (int d = 1; d <= 9; ++d) {
        const char16_t digit = static_cast<char16_t>(u'0' + d);
        AddKey(digitNames[d], std::u16string(1, digit), (d - 1) % 3, 3 - (d - 1) / 3,
               [this, digit] { DigitClick(digit); });
    }
    AddKey(digitNames[0], u"0", 0, 4, [this] { ZerosClick(1); });
    AddKey("BtnZero00", u"00", 1, 4, [this] { ZerosClick(2); });
    AddKey("BtnZero000", u"000", 2, 4, [this] { ZerosClick(3); });
    clearButton_ = AddKey("BtnKeyAC", u"AC", 0, 0, [this] { BtnKeyACClick(); });
    AddKey("BtnKeyBS", u"▶", 1, 0, [this] { BtnKeyBSClick(); });
    rollButton_ = AddKey("BtnRoll", u"DN", 2, 0, [this] { BtnRollClick(); });
    AddKey("BtnRatio", u"%", 3, 0, [this] { BtnRatioClick(); });
    const QString discountHint =
        QText(u"最後の数値から指定割合で値引します。\n※＋キーに続けて押すと加算します。");
    AddKey("BtnRatio3", u"3%", 4, 0, [this] { DiscountClick(3); })->setToolTip(discountHint);
    AddKey("BtnRatio5", u"5%", 4, 1, [this] { DiscountClick(5); })->setToolTip(discountHint);
    AddKey("BtnSub", u"－", 3, 1, [this] { OperatorClick(CalcEngine::kMinus); });
    AddKey("BtnAdd", u"＋", 3, 2, [this] { OperatorClick(CalcEngine::kPlus); });
    AddKey("BtnEqual", u"=", 4, 2, [this] { EqualsClick(); });
    enterButton_ = AddKey(
        "BtnEnter", u"Enter", 3, 3, [this] { BtnEnterClick(); }, 2);
    enterButton_->installEventFilter(this);
    AddKey("BtnHelp", u"?", 3, 4, [] { ShowContextHelp(kHelpTopic); });
    AddKey("Button1", u"×", 4, 4, [this] { Button1Click(); });

    QPalette red = clearButton_->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    clearButton_->setPalette(red);
    Refresh();
}

QPushButton* TMCalcForm::AddKey(const char* name, std::u16string_view caption, int col, int row,
                                std::function<void()> press, int colSpan) {
    auto* key = Named(new QPushButton(QText(caption), this), name);
    // The keys never take the focus: the keyboard stays with the calculator.
    key->setFocusPolicy(Qt::NoFocus);
    key->setMinimumSize(34, 28);
    keys_->addWidget(key, row, col, 1, colSpan);
    connect(key, &QPushButton::clicked, this, std::move(press));
    return key;
}

void TMCalcForm::ShowAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent) {
    target_ = target;
    sent_ = std::move(sent);
    engine_.Reset();
    if ((flags & 0xFF) != 0 && target != nullptr) {
        const long long value = ParseIntText(target->text().toStdU16String());
        engine_.Start(value, (flags & kStartAsResult) != 0);
    }
    Refresh();
    adjustSize();
    move((flags & kAbove) != 0 ? QPoint(at.x(), at.y() - frameGeometry().height()) : at);
    show();
    raise();
}

QLineEdit* TMCalcForm::Target() const {
    return target_;
}

void TMCalcForm::Refresh() {
    const QString text = QText(engine_.Display());
    display_->setText(text);
    display_->setToolTip(text);
    statusLabel_->setText(engine_.ResultShown() ? QText(u" =") : QString());
    rollButton_->setText(engine_.RoundUp() ? QStringLiteral("UP") : QStringLiteral("DN"));
    enterButton_->setEnabled(!engine_.Entry().empty());
}

void TMCalcForm::DigitClick(char16_t digit) {
    engine_.Digit(digit);
    Refresh();
}
void TMCalcForm::ZerosClick(int count) {
    engine_.Zeros(count);
    Refresh();
}
void TMCalcForm::BtnKeyACClick() {
    engine_.AllClear();
    Refresh();
}
void TMCalcForm::BtnKeyBSClick() {
    engine_.BackSpace();
    Refresh();
}
void TMCalcForm::OperatorClick(int op) {
    engine_.Operator(op);
    Refresh();
}
void TMCalcForm::BtnRatioClick() {
    engine_.Percent();
    Refresh();
}
void TMCalcForm::DiscountClick(int percent) {
    engine_.Discount(percent);
    Refresh();
}
void TMCalcForm::BtnRollClick() {
    engine_.ToggleRounding();
    Refresh();
}
void TMCalcForm::EqualsClick() {
    engine_.Equals();
    Refresh();
}

void TMCalcForm::WriteTarget() {
    if (engine_.Modified() && target_ != nullptr) {
        target_->clear();
        target_->insert(ResultText(engine_.Result()));
        target_->setModified(true);
    }
    engine_.ClearModified();
}

void TMCalcForm::BtnEnterClick() {
    if (!engine_.ResultShown())
        engine_.Equals();
    Refresh();
    WriteTarget();
    // The caller may hide the calculator or move on to another field.
    if (const std::function<void()> sent = sent_; sent)
        sent();
}

void TMCalcForm::Button1Click() {
    enterButton_->setEnabled(false);
    close();
}

void TMCalcForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EqualsClick();
        BtnEnterClick();
        return;
    case Qt::Key_Escape:
        Button1Click();
        return;
    case Qt::Key_Home:
        DiscountClick(3);
        return;
    case Qt::Key_End:
        DiscountClick(5);
        return;
    case Qt::Key_Insert:
        BtnRollClick();
        return;
    case Qt::Key_Delete:
        BtnKeyACClick();
        return;
    case Qt::Key_Backspace:
        BtnKeyBSClick();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && engine_.Key(text.at(0).unicode())) {
        Refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMCalcForm::eventFilter(QObject* watched, QEvent* event) {
    // While the Enter key is held down with the mouse the result shows.
    if (watched == enterButton_ && event->type() == QEvent::MouseButtonPress &&
        enterButton_->isEnabled()) {
        engine_.Equals();
        Refresh();
    } else if (watched == enterButton_ && event->type() == QEvent::Leave) {
        Refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void TMCalcForm::hideEvent(QHideEvent* event) {
    // A calculation still under way goes into the field as it is left.
    if (enterButton_->isEnabled() && engine_.Modified()) {
        if (!engine_.ResultShown())
            engine_.Equals();
        WriteTarget();
    }
    target_ = nullptr;
    sent_ = nullptr;
    QWidget::hideEvent(event);
}

void TMCalcForm::closeEvent(QCloseEvent* event) {
    // Closed by the user: nothing is sent.
    engine_.ClearModified();
    QWidget::closeEvent(event);
}

void TMCalcForm::resizeEvent(QResizeEvent* event) {
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() + 1);
    display_->setFont(big);
    QWidget::resizeEvent(event);
}

TMCalcForm& Calculator() {
    static QPointer<TMCalcForm> calculator;
    if (calculator == nullptr)
        calculator = new TMCalcForm;
    return *calculator;
}

void ShowCalculatorAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent) {
    Calculator().ShowAt(target, at, flags, std::move(sent));
}

void HideCalculator() {
    Calculator().hide();
}

} // namespace zl
