#pragma once

#include "ui/dialogs/CalcEngine.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

// The pop-up calculator: a small adding machine beside an amount field that
// takes the field's keys while shown and sends its result into the field.
// It belongs to the field's window: Escape closes it without sending; it
// hides when the field loses the focus (to another control, window, dialog
// or menu) and when that window hides or closes, and whatever hides it, the
// numbers typed into it go into the field. One at a time (Calculator()).
class TMCalcForm : public QWidget {
    Q_OBJECT
public:
    // ShowCalculatorAt's flags: the low byte 0 starts empty, any other value
    // from the target's number, 16 as a shown result; kAbove places the
    // calculator's bottom at the point.
    static constexpr int kStartFromTarget = 1;
    static constexpr int kStartAsResult = 16;
    static constexpr int kAbove = 0x100;
    static constexpr int kHelpTopic = 121;

    explicit TMCalcForm(QWidget* parent = nullptr);

    // Shows the calculator for the field at the screen point, or beside the
    // field where it covers none of the buttons of `owner` (the field's
    // panel; its window when none is given) and as few others as it can.
    // `sent` is told when the result was sent (Enter), after the calculator
    // closed; it stands for the field's click.
    void ShowAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent,
                const QWidget* owner = nullptr);
    QLineEdit* Target() const;
    const CalcEngine& Engine() const { return engine_; }

    // --- the keys ---
    void DigitClick(char16_t digit);
    void ZerosClick(int count);
    void BtnKeyACClick();
    void BtnKeyBSClick();
    void OperatorClick(int op);
    void BtnRatioClick();
    void DiscountClick(int percent);
    void BtnRollClick();
    void EqualsClick();
    // Sends the result to the target when it changed, then tells the caller.
    void BtnEnterClick();
    // Escape: closes without writing.
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AttachTo(QLineEdit* target);
    // Tells the window manager the calculator stands above the field's window.
    void FollowWindowOf(const QLineEdit& target);
    // Moves to `preferred`, or beside the target where that covers its
    // window or the owner's controls.
    void PlaceBesideTarget(QPoint preferred);
    bool TakesTheFocus() const;
    void Forget();
    // A key typed in the calculator or in its field; false when it is none
    // of the calculator's.
    bool HandleKey(const QKeyEvent& event);
    QPushButton* AddKey(const char* name, std::u16string_view caption, int col, int row,
                        std::function<void()> press, int colSpan = 1);
    void Refresh();
    void EnlargeDisplay(int points);
    // The entry from the target's number (none for 0).
    void StartFromTarget(bool asResult);
    void WriteTarget();
    void SendTypedNumbers();

    CalcEngine engine_;
    QPointer<QLineEdit> target_;
    QPointer<const QWidget> owner_; // the panel served; the target's window when null
    QPoint servedAt_;               // where the target's window stood when placed
    std::function<void()> sent_;
    bool writing_ = false; // the target's text is being written
    QGridLayout* keys_;
    QLabel* display_;     // PnlDisplay
    QLabel* statusLabel_; // LblStatus
    QPushButton* rollButton_;
    QPushButton* enterButton_;
    QPushButton* clearButton_;
};

// The calculator of the run, made on first use.
TMCalcForm& Calculator();
// Shows it beside `target` (see TMCalcForm::ShowAt).
void ShowCalculatorAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent = {},
                      const QWidget* owner = nullptr);
// Hides it when it is shown (it then sends a calculation still under way).
void HideCalculator();

} // namespace zl
