#include "ui/dialogs/Calculator.h"

#include "lib/MString.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zl {
namespace {

QString ResultText(double result) {
    // Whole numbers are written without a point, as the platform writes them.
    return QString::number(result, 'f', std::trunc(result) == result ? 0 : 6);
}

QRect GlobalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// A control the user works: a button or a field to type or choose in.
bool IsControl(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr;
}

// The window's title bar and frame as the window manager draws them: the
// frame around the window's own area (nothing where no manager decorates).
QRect TitleBar(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    return QRect(frame.left(), frame.top(), frame.width(), window.geometry().top() - frame.top());
}

// What a calculator at `place` would hide: each of the owner's controls (the
// panel or dialog of the field: its buttons and its other fields, such as
// the item field), the field itself and the window's title bar weigh much,
// any other control of the window little. A dialog served as a whole (the
// owner is the field's window) weighs much wherever it is covered.
int CoveredControls(const QRect& place, const QWidget& field, const QWidget& owner,
                    const QWidget& calculator) {
    constexpr int kOwnersControl = 100;
    const QWidget& window = *field.window();
    int covered = place.intersects(GlobalRect(field)) ? kOwnersControl : 0;
    if (place.intersects(TitleBar(window)))
        covered += kOwnersControl;
    if (&owner == &window && place.intersects(window.frameGeometry()))
        covered += kOwnersControl;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (control != &field && IsControl(*control) && control->isVisible() &&
            control->window() != &calculator && place.intersects(GlobalRect(*control)))
            covered += owner.isAncestorOf(control) ? kOwnersControl : 1;
    }
    return covered;
}

// Places tried for the calculator, best first: the caller's point, above
// the field and then below it, then above and below the field's owner (from
// the field's left edge outwards along the window, nearest first), to the
// field's right and left, then beside the window's frame at the field's
// height (kept on the screen), below and above it.
std::vector<QPoint> CalculatorPlaces(QPoint preferred, QSize size, const QRect& f, const QRect& o,
                                     const QRect& w, const QRect& frame, const QRect& area) {
    constexpr int kGap = 2;
    constexpr int kStep = 8;
    std::vector<QPoint> places{preferred};
    for (const int y : {f.top() - kGap - size.height(), f.bottom() + 1 + kGap,
                        o.top() - kGap - size.height(), o.bottom() + 1 + kGap}) {
        for (int shift = 0; shift < w.width(); shift += kStep) {
            if (f.left() - shift >= w.left())
                places.emplace_back(f.left() - shift, y);
            if (shift > 0 && f.left() + shift + size.width() <= w.right())
                places.emplace_back(f.left() + shift, y);
        }
    }
    places.emplace_back(f.right() + 1 + kGap, f.top());
    places.emplace_back(f.left() - kGap - size.width(), f.top());
    // A start along one side of the screen at which `length` stays within
    // first..last, where the screen is known.
    const auto onScreen = [valid = area.isValid()](int at, int first, int last, int length) {
        return valid ? std::clamp(at, first, std::max(first, last + 1 - length)) : at;
    };
    const int besideY = onScreen(f.top(), area.top(), area.bottom(), size.height());
    const int belowX = onScreen(f.left(), area.left(), area.right(), size.width());
    places.emplace_back(frame.right() + 1 + kGap, besideY);
    places.emplace_back(frame.left() - kGap - size.width(), besideY);
    places.emplace_back(belowX, frame.bottom() + 1 + kGap);
    places.emplace_back(belowX, frame.top() - kGap - size.height());
    return places;
}

// The calculator's place: the first of the places tried that covers neither
// the field nor any of its window's buttons and stays on the screen, else
// the one hiding least.
QPoint CalculatorPlace(QPoint preferred, QSize size, const QWidget& field, const QWidget& owner,
                       const QWidget& calculator) {
    const QScreen* screen = field.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    // A place off the screen counts as worse than any covering.
    constexpr int kOffScreen = 1000;
    QPoint best = preferred;
    int fewest = -1;
    const QWidget& window = *field.window();
    for (const QPoint at : CalculatorPlaces(preferred, size, GlobalRect(field), GlobalRect(owner),
                                            GlobalRect(window), window.frameGeometry(), area)) {
        const QRect place(at, size);
        const int cost = CoveredControls(place, field, owner, calculator) +
                         (area.isValid() && !area.contains(place) ? kOffScreen : 0);
        if (fewest < 0 || cost < fewest) {
            best = at;
            fewest = cost;
        }
        if (cost == 0)
            break;
    }
    return best;
}

} // namespace

// A frameless window over its field's window that never takes the focus:
// the field keeps it, and its keys come here while the calculator is shown.
constexpr Qt::WindowFlags kCalculatorWindow =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

TMCalcForm::TMCalcForm(QWidget* parent) : QWidget(parent, kCalculatorWindow) {
    setObjectName(QStringLiteral("MCalcForm"));
    setWindowTitle(QText(u"電卓"));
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
    // Small square keys: the calculator stays a small pop-up beside its field.
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    key->setMinimumSize(40, 28);
    keys_->addWidget(key, row, col, 1, colSpan);
    connect(key, &QPushButton::clicked, this, std::move(press));
    return key;
}

void TMCalcForm::AttachTo(QLineEdit* target) {
    if (target_ != nullptr && target_ != target) {
        target_->window()->removeEventFilter(this);
        target_->removeEventFilter(this);
        disconnect(target_, nullptr, this, nullptr);
    }
    target_ = nullptr;
    if (target == nullptr)
        return;
    // A pop-up of the field's window: it goes with that window, and the
    // window manager keeps it above that window (a window moved to a new
    // parent keeps the window it stood above unless told). The move hides
    // a shown calculator, which forgets its field: the new one comes after.
    if (parentWidget() != target->window())
        setParent(target->window(), windowFlags());
    target_ = target;
    FollowWindowOf(*target);
    target->window()->installEventFilter(this);
    target->installEventFilter(this);
    // A field set anew under the calculator (its panel cleared, a price put
    // in): the calculator goes on from what the field now holds.
    connect(target, &QLineEdit::textChanged, this, [this] {
        if (!writing_ && isVisible())
            StartFromTarget(true);
    });
    // A field that goes takes nothing more: it is forgotten before the hide.
    connect(target, &QObject::destroyed, this, [this] {
        target_ = nullptr;
        sent_ = nullptr;
        hide();
    });
}

void TMCalcForm::FollowWindowOf(const QLineEdit& target) {
    QWidget* owner = target.window();
    if (owner->windowHandle() == nullptr || windowHandle() == nullptr)
        return;
    if (windowHandle()->transientParent() != owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
}

bool TMCalcForm::TakesTheFocus() const {
    // A window manager that hands the calculator the focus after all: its
    // field is not left, the keys come to the calculator itself.
    return QApplication::activeWindow() == this;
}

void TMCalcForm::Forget() {
    AttachTo(nullptr);
    sent_ = nullptr;
}

void TMCalcForm::ShowAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent,
                        const QWidget* owner) {
    // Shown anew while it still shows: what it holds goes to its field first.
    SendTypedNumbers();
    AttachTo(target);
    // A window of its own inherits no font: it takes the one of the window
    // it serves, as the font size chosen last set it.
    if (const QWidget* served = owner != nullptr    ? owner
                                : target != nullptr ? target->window()
                                                    : nullptr)
        setFont(served->font());
    sent_ = std::move(sent);
    engine_.Reset();
    if ((flags & 0xFF) != 0 && target != nullptr)
        StartFromTarget((flags & kStartAsResult) != 0);
    Refresh();
    adjustSize();
    const QPoint preferred =
        (flags & kAbove) != 0 ? QPoint(at.x(), at.y() - frameGeometry().height()) : at;
    owner_ = owner;
    if (target != nullptr)
        PlaceBesideTarget(preferred);
    else
        move(preferred);
    // Made before it is shown, the calculator's window stands above the field's.
    winId();
    if (target != nullptr)
        FollowWindowOf(*target);
    show();
    raise();
}

void TMCalcForm::PlaceBesideTarget(QPoint preferred) {
    const QWidget& window = *target_->window();
    servedAt_ = window.geometry().topLeft();
    move(CalculatorPlace(preferred, frameGeometry().size(), *target_,
                         owner_ != nullptr ? *owner_ : window, *this));
}

void TMCalcForm::StartFromTarget(bool asResult) {
    engine_.Start(ParseIntText(target_->text().toStdU16String()), asResult);
    Refresh();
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
        writing_ = true;
        target_->clear();
        target_->insert(ResultText(engine_.Result()));
        target_->setModified(true);
        writing_ = false;
    }
    engine_.ClearModified();
}

void TMCalcForm::SendTypedNumbers() {
    // Numbers typed and not yet sent go into the field, a calculation under
    // way completed first. Escape has cleared them; a field written by Enter
    // holds them already.
    if (!engine_.HoldsTypedNumbers())
        return;
    if (!engine_.ResultShown())
        engine_.Equals();
    WriteTarget();
}

void TMCalcForm::BtnEnterClick() {
    if (!engine_.ResultShown())
        engine_.Equals();
    Refresh();
    WriteTarget();
    // The result is in: the calculator closes, then the caller moves on,
    // unless the field went meanwhile.
    const QPointer<QLineEdit> target = target_;
    const std::function<void()> sent = sent_;
    hide();
    if (target != nullptr && sent)
        sent();
}

void TMCalcForm::Button1Click() {
    enterButton_->setEnabled(false);
    close();
}

bool TMCalcForm::HandleKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EqualsClick();
        BtnEnterClick();
        return true;
    case Qt::Key_Escape:
        Button1Click();
        return true;
    case Qt::Key_Home:
        DiscountClick(3);
        return true;
    case Qt::Key_End:
        DiscountClick(5);
        return true;
    case Qt::Key_Insert:
        BtnRollClick();
        return true;
    case Qt::Key_Delete:
        BtnKeyACClick();
        return true;
    case Qt::Key_Backspace:
        BtnKeyBSClick();
        return true;
    default:
        break;
    }
    const QString text = event.text();
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 && text.size() == 1 &&
        engine_.Key(text.at(0).unicode())) {
        Refresh();
        return true;
    }
    return false;
}

void TMCalcForm::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(*event))
        QWidget::keyPressEvent(event);
}

bool TMCalcForm::eventFilter(QObject* watched, QEvent* event) {
    // The field's keys are the calculator's while it is shown.
    if (watched == target_ && event->type() == QEvent::KeyPress && isVisible())
        return HandleKey(*static_cast<QKeyEvent*>(event));
    // The field's window coming up (shown after the calculator, or made
    // active again) keeps the calculator above it.
    if (target_ != nullptr && watched == target_->window() && isVisible() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)) {
        FollowWindowOf(*target_);
        raise();
        return false;
    }
    // The field's window moved, or framed by the window manager only now:
    // the calculator goes along, and elsewhere when it now covers the window.
    if (target_ != nullptr && watched == target_->window() && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        PlaceBesideTarget(pos() + target_->window()->geometry().topLeft() - servedAt_);
        return false;
    }
    // The field left, for whatever reason (another control, another window
    // or dialog, a menu), or its window hiding or closing: the calculator
    // hides, and what it holds goes into the field as it goes.
    if (target_ != nullptr && isVisible() &&
        ((watched == target_ && event->type() == QEvent::FocusOut && !TakesTheFocus()) ||
         (watched == target_->window() &&
          (event->type() == QEvent::Hide || event->type() == QEvent::Close)))) {
        hide();
        return false;
    }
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
    // Every way of hiding ends here.
    SendTypedNumbers();
    Forget();
    QWidget::hideEvent(event);
}

void TMCalcForm::closeEvent(QCloseEvent* event) {
    // Closed by the user: nothing is sent.
    engine_.ClearModified();
    QWidget::closeEvent(event);
}

void TMCalcForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a window frame the calculator draws its own edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The display stands out from the keys: two points larger as it shows, one
// once the calculator is resized.
void TMCalcForm::EnlargeDisplay(int points) {
    QFont big = font();
    big.setPointSizeF(font().pointSizeF() + points);
    display_->setFont(big);
}

void TMCalcForm::showEvent(QShowEvent* event) {
    EnlargeDisplay(2);
    QWidget::showEvent(event);
}

void TMCalcForm::resizeEvent(QResizeEvent* event) {
    EnlargeDisplay(1);
    QWidget::resizeEvent(event);
}

TMCalcForm& Calculator() {
    static QPointer<TMCalcForm> calculator;
    if (calculator == nullptr)
        calculator = new TMCalcForm;
    return *calculator;
}

void ShowCalculatorAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent,
                      const QWidget* owner) {
    Calculator().ShowAt(target, at, flags, std::move(sent), owner);
}

void HideCalculator() {
    Calculator().hide();
}

} // namespace zl
