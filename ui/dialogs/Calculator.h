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
// stays on top and sends its result into the field. One for the whole run
// (Calculator()).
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

    // Shows the calculator for the field at the screen point. `sent` is told
    // when the result was sent (Enter); it stands for the field's click.
    void ShowAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent);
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* AddKey(const char* name, std::u16string_view caption, int col, int row,
                        std::function<void()> press, int colSpan = 1);
    void Refresh();
    void WriteTarget();

    CalcEngine engine_;
    QPointer<QLineEdit> target_;
    std::function<void()> sent_;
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
void ShowCalculatorAt(QLineEdit* target, QPoint at, int flags, std::function<void()> sent = {});
// Hides it when it is shown (it then sends a calculation still under way).
void HideCalculator();

} // namespace zl
