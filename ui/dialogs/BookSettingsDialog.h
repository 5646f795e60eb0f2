#pragma once

#include "store/book/BookSettingsEdit.h"

#include <QDialog>

#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;

namespace zl {

class Grid;
class dzCARGO;
struct GridCell;

// The pages the dialog opens on.
enum class BookSettingsPage { General = 0, Calendar = 2, MenuBar = 4 };

// "家計簿ファイルの設定": the settings that travel with the open book. The
// dialog works on a copy of them; OK gives everything back to the book in
// one go, Cancel leaves the book untouched.
class TSettingForm : public QDialog {
    Q_OBJECT
public:
    TSettingForm(dzCARGO& book, BookSettingsPage firstPage, QWidget* parent = nullptr);
    ~TSettingForm() override;

    // OK: applies everything; stays open when a value cannot be read.
    void BtnOkClick();

private:
    dzCARGO& book_;
    BookSettingsEdit edit_;
    ColourPairs colours_;

    QTabWidget* pages_; // MainPage
    // --- general ---
    QComboBox* monthCombo_;       // MonthComboBox
    QComboBox* dayCombo_;         // DayComboBox
    QButtonGroup* halfYear_;      // RadioHalfYear
    QCheckBox* noHintsCheck_;     // PointHelpCheck
    QCheckBox* warnCloseCheck_;   // CheckWarnMessage
    QCheckBox* noAnimationCheck_; // CheckChartAnime
    QComboBox* schemeCombo_;      // ComboShowStyle
    QButtonGroup* startPage_;     // RadioStartPage
    QLabel* fileNameLabel_;       // LblFName
    // --- input ---
    QButtonGroup* inputStyle_;   // RadioInputStyle
    QCheckBox* noQuantityCheck_; // CheckNoUseValue
    QCheckBox* nodeClickCheck_;  // CheckNodeClick
    QCheckBox* lastPriceCheck_;  // CheckBPrice
    // --- calendar ---
    Grid* colourGrid_;                         // ColorGrid
    QPushButton* textColourButton_;            // SetfnColorBtn
    QPushButton* backColourButton_;            // SetbkColorBtn
    QColorDialog* colourDialog_;               // ColorDlg
    std::array<QCheckBox*, 5> dayOffChecks_{}; // CheckHoliday0..4
    QComboBox* sixMonthCombo_;                 // ComboCalTopMonth
    QCheckBox* sameMonthCheck_;                // CheckSameTotal
    QCheckBox* noDiaryIconCheck_;              // CheckShowDiary6
    QButtonGroup* firstWeekday_;               // RadioWeekTop
    QButtonGroup* monthNames_;                 // RadioMonthName
    QCheckBox* printMemoCheck_;                // CheckPrintMnthMemo
    QCheckBox* eraNameCheck_;                  // CheckShowEraName
    QPushButton* resetHolidaysButton_;         // Button1
    // --- shopping list ---
    QTabBar* listTabs_;           // ListTabControl
    Grid* listGrid_;              // ListGrid
    QPushButton* sortUpButton_;   // SortUpBtn
    QPushButton* sortDownButton_; // SortDownBtn
    QPushButton* newLineButton_;  // Button2
    QMenu* popupMenu_;            // PopupMenu1
    QButtonGroup* extraction_;    // RadioShoppingExt
    // --- menu bar ---
    QButtonGroup* menuBarPosition_; // RadioBtn01, RadioBtn02
    QCheckBox* showWatchCheck_;     // ShowWatch
    QGroupBox* watchGroup_;
    struct IndicatorControls {
        QCheckBox* check = nullptr;     // Check_m0 / Check_m1
        QButtonGroup* target = nullptr; // mTargt0 / mTargt1
        QComboBox* account = nullptr;   // mCombo0 / mCombo1
        QLineEdit* amount = nullptr;    // mValue0 / mValue1
    };
    std::array<IndicatorControls, 2> indicators_;
    QButtonGroup* watchTotal_; // rBtn43, rBtn44
    QPushButton* okButton_;    // BtnOk
    QPushButton* cancelButton_;

    QWidget* BuildGeneralPage();
    QWidget* BuildInputPage();
    QWidget* BuildCalendarPage();
    QWidget* BuildShoppingPage();
    QWidget* BuildMenuBarPage();
    QWidget* BuildIndicator(QWidget* parent, int which);
    void FormShow();
    void ShowIndicator(int which);
    void ShowWatchClick();
    void CheckSameTotalClick();
    void ColorGridClick(int col);
    void ChooseColour(bool background);
    void DrawColourCell(QPainter& painter, const GridCell& cell);
    void BtnInitEventClick();
    std::vector<MailListLine>& ShownLines();
    void ListTabControlChange();
    void ShowListLines();
    void EditListLine(int row);
    void Delete1Click();
    void MoveListLine(int step);
    void Button2Click();
    bool ReadIndicator(int which, IndicatorSetting& setting);
};

// Opens the dialog over the window on the page asked for; true after OK.
bool ShowBookSettingsDialog(QWidget* parent, dzCARGO& book, BookSettingsPage firstPage);

} // namespace zl
