// The main window's print, dialog, statement import and list export
// commands, run through their actions and buttons on a real book.
#include "ui/main/MainWindow.h"

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/SingleInstance.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/print/PdfSupport.h"
#include "tests/support/CsvRecords.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FileDialogScript.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/PasswordSettingsDialog.h"
#include "ui/dialogs/PrintPreview.h"
#include "ui/dialogs/PrintSettingsDialog.h"
#include "ui/main/AppMain.h"
#include "ui/main/Appearance.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/PrintCommands.h"
#include "ui/main/Startup.h"
#include "ui/pages/CalendarPage.h"
#include "ui/pages/Page.h"
#include "ui/pages/TablesPage.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zl {
namespace {

using platform::MessageAnswer;

// Runs the main window's print, dialog, help, statement import and list export commands against a
// real book in a temp folder, with the clock fixed at 15 May 2024. The fixture constructor swaps
// in a statement-import factory that records every run into runs and returns a
// StandInImportDialog, which runs whileImportOpen while "shown". Tests trigger the form's named
// actions and buttons. They script modal dialogs with test::ModalSteps, expected messages with the
// responder, and file choices with SaveAs or DialogScript. They then check printed PDF text,
// exported CSV bytes, run records or page counters. The factory is installed before the form is
// built and cleared only after the form is destroyed.
constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与

// Builds the QString from the view's pointer and length, so the view does not need a terminating
// null.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// What the stand-in import dialog was opened with and given.
struct ImportRun {
    // The mode the factory was called with.
    StatementImportMode mode;
    // The path passed to the factory when the dialog was created; empty when the command ran
    // without a handed file.
    std::u16string handedPath;
    // Paths passed to TakeHandedFile while this run's dialog was open.
    std::vector<std::u16string> handedWhileOpen;
};

// The import dialog as the command sees it: records its runs and, while
// "shown", runs the step the test gives it.
class StandInImportDialog : public StatementImportDialog {
public:
    // Keeps a reference to the fixture's runs vector, so runs must outlive the dialog; whileOpen
    // may be empty.
    StandInImportDialog(std::vector<ImportRun>& runs, std::function<void()> whileOpen)
        : runs_(runs), whileOpen_(std::move(whileOpen)) {}
    // Shows a plain widget so the dialog counts as open, runs the test's step inside that window,
    // and reports success without any user input.
    bool RunModal() override {
        window_.show();
        if (whileOpen_)
            whileOpen_();
        return true;
    }
    std::u16string GivenUpNotice() const override { return {}; }
    // Appends to the last run, which the factory pushed just before it built this dialog, so runs
    // is never empty here.
    void TakeHandedFile(const std::u16string& path) override {
        runs_.back().handedWhileOpen.push_back(path);
    }
    QWidget* Window() override { return &window_; }

private:
    std::vector<ImportRun>& runs_;
    std::function<void()> whileOpen_;
    QWidget window_;
};

// A page the window knows nothing of: it answers what the test sets and
// counts the commands it is given.
class StandInPage : public Page {
public:
    // The line edit is a child of the page. It is the control whose keyboard focus decides whether
    // copy and remove act.
    StandInPage() : control_(new QLineEdit(this)) {}
    // Returns the state last passed to Answer; before any Answer this is a default-constructed
    // state.
    EditCommandState EditState() const override { return state; }
    QWidget* CommandControl() const override { return control_; }
    void CopyCommand() override { ++copies; }
    void RemoveCommand() override { ++removals; }
    void MoveUpCommand() override { ++moves; }
    // Defaults to true, so the print actions are enabled while this page is shown.
    bool Prints() const override { return prints; }
    bool Exports() const override { return true; }
    void ExportCommand(QWidget&) override { ++exports; }
    void ApplyAppearance(const ColorScheme&, const QFont&) override {}
    // Stores the state and emits commandsChanged, so the window re-reads EditState and updates its
    // actions.
    void Answer(const EditCommandState& answer) {
        state = answer;
        emit commandsChanged();
    }

    EditCommandState state;
    bool prints = true;
    int copies = 0;
    int removals = 0;
    int moves = 0;
    int exports = 0;

private:
    QLineEdit* control_;
};

class WindowCommandsTest : public ::testing::Test {
protected:
    WindowCommandsTest() {
        // Pushes the run record before building the dialog, so TakeHandedFile always finds a run.
        // whileImportOpen is copied when each dialog is built, so a test must set it before
        // triggering an import.
        SetStatementImportFactory(
            [this](QWidget&, StatementImportMode mode, const std::u16string& handedPath) {
                runs.push_back({mode, handedPath, {}});
                return std::make_unique<StandInImportDialog>(runs, whileImportOpen);
            });
        form = std::make_unique<TWTallvaneForm>();
    }
    ~WindowCommandsTest() override {
        form.reset();
        SetStatementImportFactory({});
    }
    void SetUp() override {
        // Resets process-wide state, such as ImportOnStart and CommandLinePath, so one test's
        // values cannot leak into the next.
        Process() = ProcessState{};
        // The book's item file comes from the program's master copy in its resource folder.
        ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
        const std::u16string path = dir.File(u"家計簿.dvb");
        // Creates the book file through a temporary current book, then closes and deletes that
        // book. OpenBookFile then opens the file the way the window normally would.
        dzCARGO* book = MakeCurrentBook();
        ASSERT_NE(book->LoadItemFile(dir.File(kItemFileName)), 0);
        ASSERT_TRUE(book->CreateBook(MString(path)));
        book->StoreItemFileIdentity();
        book->Close();
        DeleteCurrentBook();
        // OpenBookFile is expected to return a positive value on success.
        ASSERT_GT(OpenBookFile(form.get(), path), 0);
        form->ApplyOpenedBook();
        form->resize(1024, 700);
        // Clicks, focus and grabs need the window mapped on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
        // Resets the appearance to index 0 and clears the PDF output name PrintToPdf set on the
        // shared printer, so later tests do not print into this test's file.
        ApplyAppearance(*form, 0);
        CurrentPrinter().setOutputFileName(QString());
    }

    dzCARGO& Book() { return *CurrentBook(); }
    // The first account of the book, used as the cash account for every added entry.
    M_TAG* Cash() { return Book().Accounts().Accounts()[0]; }
    // Adds a user-entered entry with quantity 1 on the cash account. The test fails at once if
    // AddEntry returns null.
    void Add(PackedDate date, std::int32_t item, std::int32_t amount, std::u16string_view memo) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = Cash()->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(Book().Ledger().AddEntry(nullptr, body, memo, true), nullptr);
    }
    // Triggers ActionView2 and processes events so the tab switch happens, checks that the tables
    // page became current, and returns that page.
    TablesPage& ShowTables() {
        test::Action(*form, "ActionView2")->trigger();
        QApplication::processEvents();
        auto* page = test::Control<TablesPage>(*form, "TabSheetView");
        EXPECT_EQ(form->CurrentPage(), page);
        return *page;
    }
    QString Pdf() const { return Q(dir.File(u"report.pdf")); }
    // The print dialog's step, the program's printer writing the test's PDF file.
    test::ModalSteps::Step PrintToPdf() {
        test::UsePdf(CurrentPrinter(), Pdf(), QPageSize::A4);
        return [this](QWidget& widget) {
            auto* dialog = qobject_cast<QPrintDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->printer()->setOutputFileName(Pdf());
            dialog->accept();
        };
    }
    // The save dialog's step: chooses the file; a dialog still open after
    // that (its question before replacing a file answered No) is cancelled.
    static test::ModalSteps::Step SaveAs(const std::u16string& path, QString* proposed = nullptr) {
        return [path, proposed](QWidget& widget) {
            auto* dialog = qobject_cast<QFileDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("一覧表のエクスポート"));
            if (proposed != nullptr)
                *proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(Q(path));
            // accept is virtual, so the file dialog's own accept still runs. That accept may ask
            // before replacing an existing file and stay open.
            static_cast<QDialog*>(dialog)->accept();
            // The dialog is still visible only when the replace question was answered No.
            // Rejecting it lets the command return.
            if (dialog->isVisible())
                dialog->reject();
        };
    }

    test::TempDir dir;
    test::Responder responder;
    // The fixed "today" that decides the current day and month the pages show; set to 15 May 2024.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    std::vector<ImportRun> runs;
    std::function<void()> whileImportOpen;
    std::unique_ptr<TWTallvaneForm> form;
};

// ---------------------------------------------------------------- printing

TEST_F(WindowCommandsTest, PrintPrintsTheReportOfTheShownPage) {
    // The entry on 3 May appears only in the month's account ledger. The entry on 15 May, the
    // fixed today, is the one the daily ledger prints.
    Add(PackDate(2024, 5, 3), kFood, 4321, u"");
    Add(PackDate(2024, 5, 15), kFood, 1234, u"");
    struct Case {
        QAction* view;
        const char* title;
        const char* amount;
    };
    const Case cases[] = {
        {test::Action(*form, "ActionInput"), "日別出納簿", "1,234"},   // the current day only
        {test::Action(*form, "ActionView2"), "口座別出納簿", "4,321"}, // the account ledger's month
    };
    for (const Case& c : cases) {
        c.view->trigger();
        ASSERT_TRUE(test::Action(*form, "ActionPrint")->isEnabled()) << c.title;
        responder.Expect(MessageAnswer::Ok, u"印刷が終了しました。");
        QString proposed;
        {
            const test::ModalSteps::Step print = PrintToPdf();
            // Wraps PrintToPdf's step so the output file name the dialog proposes is recorded
            // before that step runs.
            test::ModalSteps steps({[&proposed, print](QWidget& widget) {
                if (auto* dialog = qobject_cast<QPrintDialog*>(&widget))
                    proposed = dialog->printer()->outputFileName();
                print(widget);
            }});
            // The steps object is scoped to this block, so it handles only the dialogs this one
            // print opens.
            test::Action(*form, "ActionPrint")->trigger();
        }
        // A print into a file proposes a file named after this report, which
        // the dialog's accepting keeps.
        ASSERT_EQ(proposed, Q(dir.File(test::U16(std::string(c.title) + ".pdf"))));
        const QString text = test::PageText(proposed, 1);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.amount))) << text.toStdString();
        // Removes the PDF so the next case reads only its own output.
        QFile::remove(proposed);
    }
}

TEST_F(WindowCommandsTest, TablesAndCalendarsPrintTheirReports) {
    Add(PackDate(2024, 5, 3), kFood, 4321, u"");
    TablesPage& tables = ShowTables();
    CalendarPage* calendar = test::Control<CalendarPage>(*form, "TabSheetCalendar");
    struct Case {
        std::function<void()> show;
        const char* title;
        const char* shown;
    };
    // Four reports: the year table, the half-year table, the month calendar, and the six-month
    // calendar. Each checks for a title and one value only that report shows, such as a month from
    // the following calendar year in the year table.
    const Case cases[] = {
        {[&] { QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtn13"), Qt::LeftButton); },
         "月別収支一覧表(2024年度)", "'25年03月"},
        {[&] { QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtn12"), Qt::LeftButton); },
         "月別収支一覧表(2024年度前期)", "前期実績計"},
        {[&] {
             test::Action(*form, "ActionView4")->trigger();
             calendar->ShowSpan(false);
         },
         "皐月", "憲法記念日"},
        {[&] { calendar->ShowSpan(true); }, "の予定表", "2024年09月"},
    };
    // The calendar lookup did not switch pages, so the tables page is still current when the first
    // case clicks its buttons.
    ASSERT_EQ(&tables, form->CurrentPage());
    for (const Case& c : cases) {
        c.show();
        // Lets the mode or span change take effect before the print command reads the page.
        QApplication::processEvents();
        responder.Expect(MessageAnswer::Ok, u"印刷が終了しました。");
        // The print goes to the file the dialog proposes for this report.
        QString written;
        {
            const test::ModalSteps::Step print = PrintToPdf();
            test::ModalSteps steps({[&written, print](QWidget& widget) {
                if (auto* dialog = qobject_cast<QPrintDialog*>(&widget))
                    written = dialog->printer()->outputFileName();
                print(widget);
            }});
            test::Action(*form, "ActionPrint")->trigger();
        }
        const QString text = test::PageText(written, 1);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << c.title;
        QFile::remove(written);
    }
}

TEST_F(WindowCommandsTest, PreviewShowsTheTableAndTheCalendar) {
    Add(PackDate(2024, 5, 3), kFood, 4321, u"");
    Add(PackDate(2024, 6, 3), kFood, 1200, u"");
    Book().Calendar().CreateEvent(PackDate(2024, 5, 20), u"健康診断", RecordKind::Plan);
    // Resizes the preview, grabs it into a PNG beside the test binary, and closes it with its own
    // close button.
    const auto preview = [this](const QString& file) {
        test::ModalSteps steps({[file](QWidget& widget) {
            auto* shown = qobject_cast<TPrnImageForm*>(&widget);
            ASSERT_NE(shown, nullptr);
            shown->resize(1000, 720);
            QApplication::processEvents();
            shown->grab().save(QCoreApplication::applicationDirPath() + u'/' + file);
            QTest::mouseClick(test::Control<QPushButton>(*shown, "SpBtnClose"), Qt::LeftButton);
        }});
        test::Action(*form, "ActionPrintPreView")->trigger();
    };
    ShowTables();
    QTest::mouseClick(test::Control<QToolButton>(*form, "SpBtn13"), Qt::LeftButton);
    // Twelve months want the paper across.
    test::UsePdf(CurrentPrinter(), Pdf(), QPageSize::A4, QPageLayout::Landscape);
    preview(QStringLiteral("print-table.png"));
    test::UsePdf(CurrentPrinter(), Pdf(), QPageSize::A4);
    test::Action(*form, "ActionView4")->trigger();
    test::Control<CalendarPage>(*form, "TabSheetCalendar")->ShowSpan(false);
    preview(QStringLiteral("print-calendar.png"));
}

TEST_F(WindowCommandsTest, ListsWithoutAReportAreRefusedBeforeAnyJob) {
    ShowTables();
    // The tag list mode has no report to print.
    QTest::mouseClick(test::Control<QToolButton>(*form, "BtnGroup"), Qt::LeftButton);
    ASSERT_EQ(test::Control<TablesPage>(*form, "TabSheetView")->CurrentMode(),
              TablesPage::kTagMode);
    for (QAction* action :
         {test::Action(*form, "ActionPrint"), test::Action(*form, "ActionPrintPreView")}) {
        responder.Expect(MessageAnswer::Ok, u"表示している内容は印刷できません。");
        // An empty step list: any modal dialog that opened here would fail the test, so the
        // refusal must come before any print or preview dialog.
        test::ModalSteps none({});
        action->trigger();
    }
    EXPECT_FALSE(QFile::exists(Pdf()));
}

TEST_F(WindowCommandsTest, PrintCommandsFollowThePagesThatPrint) {
    // Each view action paired with whether its page prints. The three print actions must be
    // enabled only on pages that print.
    const std::pair<QAction*, bool> pages[] = {
        {test::Action(*form, "ActionView3"), false},     {test::Action(*form, "ActionView4"), true},
        {test::Action(*form, "ActionViewSList"), false}, {test::Action(*form, "ActionView2"), true},
        {test::Action(*form, "ActionInput"), true},
    };
    for (const auto& [view, prints] : pages) {
        view->trigger();
        for (QAction* action :
             {test::Action(*form, "ActionPrint"), test::Action(*form, "ActionPrintPreView"),
              test::Action(*form, "ActionPrintSettings")})
            EXPECT_EQ(action->isEnabled(), prints) << view->text().toStdString();
    }
}

TEST_F(WindowCommandsTest, PreviewAndSettingsOpenTheirDialogs) {
    Add(PackDate(2024, 5, 3), kFood, 4321, u"特売");
    ShowTables();
    {
        test::ModalSteps steps({[](QWidget& widget) {
            auto* preview = qobject_cast<TPrnImageForm*>(&widget);
            ASSERT_NE(preview, nullptr);
            preview->resize(900, 700);
            QApplication::processEvents();
            preview->grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/print-preview-ledger.png"));
            QTest::mouseClick(test::Control<QPushButton>(*preview, "SpBtnClose"), Qt::LeftButton);
        }});
        test::Action(*form, "ActionPrintPreView")->trigger();
    }
    {
        test::ModalSteps steps({[](QWidget& widget) {
            auto* settings = qobject_cast<TSetPrintForm*>(&widget);
            ASSERT_NE(settings, nullptr);
            // Button2 closes the settings dialog without waiting for user input.
            QTest::mouseClick(test::Control<QPushButton>(*settings, "Button2"), Qt::LeftButton);
        }});
        test::Action(*form, "ActionPrintSettings")->trigger();
    }
}

TEST_F(WindowCommandsTest, JobTitlesFollowThePageAndItsMode) {
    // With today on 3 November and a year starting in April, the half-year modes fall in the
    // second half, so both title that half. The shop and group lists use a generic print title.
    Book().SetCurrentDate(PackDate(2024, 11, 3));
    Book().GetViewSettings().fiscalStartMonth = 4;
    Book().GetViewSettings().halfYearNames = 0;
    TablesPage& tables = ShowTables();
    struct Case {
        const char* modeButton;
        const char16_t* title;
    };
    // clang-format off
    const Case cases[] = {
        {"BtnList", u"口座別出納簿"},
        {"SpBtn11", u"下期収支一覧表"},
        {"SpBtn12", u"下期収支一覧表"},
        {"SpBtn13", u"年間月収支一覧表"},
        {"BtnShopList", u"印刷中"},
        {"BtnGroup", u"印刷中"},
    };
    // clang-format on
    for (const Case& c : cases) {
        QTest::mouseClick(test::Control<QToolButton>(*form, c.modeButton), Qt::LeftButton);
        EXPECT_EQ(tables.PrintJobTitle(), c.title) << test::Utf8(c.title);
    }
    // Checked after the last case, when the tag list mode from BtnGroup is showing.
    EXPECT_EQ(tables.PrintedReport().has_value(), false); // the tag list has no report

    test::Action(*form, "ActionView4")->trigger();
    auto* calendar = test::Control<CalendarPage>(*form, "TabSheetCalendar");
    const std::pair<bool, const char16_t*> calendars[] = {{false, u"11月カレンダー"},
                                                          {true, u"６ヶ月カレンダー"}};
    for (const auto& [sixMonths, title] : calendars) {
        calendar->ShowSpan(sixMonths);
        EXPECT_EQ(calendar->PrintJobTitle(), title) << test::Utf8(title);
    }
    test::Action(*form, "ActionInput")->trigger();
    // The daily page's report is taken directly from the page, without printing.
    std::optional<Report> daily = form->CurrentPage()->PrintedReport();
    ASSERT_TRUE(daily.has_value());
    EXPECT_EQ(daily->title, u"日別出納簿");
}

TEST_F(WindowCommandsTest, TheShownPageAnswersAndCarriesOutTheCommands) {
    auto* tabs = test::Control<QTabWidget>(*form, "MainPage");
    auto* page = new StandInPage;
    // The page becomes a tab of the main window, so the window treats it as the current page like
    // any built-in page.
    tabs->addTab(page, QStringLiteral("stand-in"));
    tabs->setCurrentWidget(page);
    ASSERT_EQ(form->CurrentPage(), page);
    EXPECT_TRUE(test::Action(*form, "ActionPrint")->isEnabled());
    // The page's state is still default, so the window has nothing to enable for copy.
    EXPECT_FALSE(test::Action(*form, "ActionCopy")->isEnabled()); // the page offers nothing yet

    EditCommandState answer;
    answer.copy = answer.remove = answer.moveUp = true;
    page->Answer(answer);
    // Copy and remove need the page's control to hold the keyboard, so focus goes there before the
    // actions are checked.
    page->CommandControl()->setFocus();
    for (const char* name : {"ActionCopy", "ActionRemove", "ActionMoveUp"})
        EXPECT_TRUE(test::Action(*form, name)->isEnabled()) << name;
    for (const char* name : {"ActionUndo", "ActionPaste", "ActionEdit", "ActionMoveDown"})
        EXPECT_FALSE(test::Action(*form, name)->isEnabled()) << name;
    test::Action(*form, "ActionCopy")->trigger();
    test::Action(*form, "ActionRemove")->trigger();
    test::Action(*form, "ActionMoveUp")->trigger();
    // The export goes to the page's ExportCommand because the page reports that it exports.
    test::Action(*form, "ActionExportCsv")->trigger();
    EXPECT_EQ(page->copies, 1);
    EXPECT_EQ(page->removals, 1);
    EXPECT_EQ(page->moves, 1);
    EXPECT_EQ(page->exports, 1);

    // Copy and remove act only while the page's control has the keyboard.
    form->setFocus();
    test::Action(*form, "ActionCopy")->trigger();
    test::Action(*form, "ActionRemove")->trigger();
    EXPECT_EQ(page->copies, 1);
    EXPECT_EQ(page->removals, 1);

    // Its report is asked for: none, so nothing is printed.
    responder.Expect(MessageAnswer::Ok, u"表示している内容は印刷できません。");
    {
        test::ModalSteps none({});
        test::Action(*form, "ActionPrint")->trigger();
    }
    EXPECT_FALSE(QFile::exists(Pdf()));
    // Switches to the first tab before the page is deleted; deleting a widget also removes its
    // tab.
    tabs->setCurrentIndex(0);
    delete page;
}

// ---------------------------------------------------------------- dialogs and help

TEST_F(WindowCommandsTest, PasswordAndVersionOpenTheirDialogs) {
    // A null entry means the menu action; otherwise the password button is clicked. Each way must
    // open the password dialog, which is then rejected.
    for (QWidget* opener :
         {static_cast<QWidget*>(nullptr),
          static_cast<QWidget*>(test::Control<QPushButton>(*form, "SetPassWordBtn"))}) {
        test::ModalSteps steps({[](QWidget& widget) {
            auto* dialog = qobject_cast<TSetPassWordForm*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
        }});
        if (opener == nullptr) {
            test::Action(*form, "ActionPassWord")->trigger();
        } else {
            ASSERT_TRUE(opener->isEnabled());
            QTest::mouseClick(opener, Qt::LeftButton);
        }
    }
    test::ModalSteps steps({[](QWidget& widget) {
        auto* about = qobject_cast<TVersionForm*>(&widget);
        ASSERT_NE(about, nullptr);
        // The about box uses a 9-point font and must be at least 150 pixels wider than its title
        // text.
        EXPECT_EQ(about->font().pointSize(), 9);
        // Its title and its product name fit with room for the title bar's buttons.
        EXPECT_GE(about->width(),
                  about->fontMetrics().horizontalAdvance(about->windowTitle()) + 150);
        about->accept();
    }});
    test::Action(*form, "ActionVersion")->trigger();
}

TEST_F(WindowCommandsTest, TheTablesPeriodStepsMoveTheCaptionWithTheList) {
    Add(PackDate(2024, 5, 3), kFood, 4321, u"");
    Add(PackDate(2025, 6, 3), kFood, 987, u"");
    TablesPage& page = ShowTables();
    // Switches the tables page to the year view. The period buttons then step one year at a time,
    // and each entry above falls in a different year.
    QTest::mouseClick(test::Control<QToolButton>(page, "BtnViewYear"), Qt::LeftButton);
    auto* caption = test::Control<QToolButton>(*form, "SpBtnNowDay");
    auto* list = test::Control<QTableView>(page, "ListGrid");
    // The amounts out of the rows the list shows.
    const auto shownAmount = [list] {
        QString amounts;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            amounts += list->model()->index(r, 5).data().toString();
        return amounts;
    };
    EXPECT_EQ(caption->text(), QStringLiteral("2024年度"));
    EXPECT_EQ(shownAmount(), QStringLiteral("4,321 "));
    QTest::mouseClick(test::Control<QToolButton>(page, "SpBtnNextMonth"), Qt::LeftButton);
    EXPECT_EQ(caption->text(), QStringLiteral("2025年度"));
    EXPECT_EQ(shownAmount(), QStringLiteral("987 "));
    QTest::mouseClick(test::Control<QToolButton>(page, "SpBtnLastMonth"), Qt::LeftButton);
    EXPECT_EQ(caption->text(), QStringLiteral("2024年度"));
    EXPECT_EQ(shownAmount(), QStringLiteral("4,321 "));
}

TEST_F(WindowCommandsTest, HelpAndHomePageOpenTheMakersPagesOrSayThereAreNone) {
    platform::SettingsStore::WriteString(u"WebHost", u"example.jp");
    std::vector<std::u16string> opened;
    // The hook records each target and reports it opened, so no real program starts.
    platform::SetShellHook([&](const platform::ShellRequest& request) {
        opened.push_back(request.target);
        return true;
    });
    test::Action(*form, "ActionHelp")->trigger();
    test::Action(*form, "ActionGoWebSite")->trigger();
    platform::SettingsStore::Remove(u"WebHost");
    // No host: nothing opens, and the user is told there is nothing to open.
    responder.Expect(MessageAnswer::Ok, u"使い方のページがありません");
    test::Action(*form, "ActionHelp")->trigger();
    responder.Expect(MessageAnswer::Ok, u"ホームページの案内がありません");
    test::Action(*form, "ActionGoWebSite")->trigger();
    // Both messages have been answered, so each command spoke even though nothing was opened.
    EXPECT_EQ(responder.Pending(), 0u);
    platform::SetShellHook({});
    const std::vector<std::u16string> expected{u"https://example.jp/tallvane/help/index.shtml",
                                               u"https://example.jp/tallvane/"};
    // Only the two calls made while WebHost was set reached the hook.
    EXPECT_EQ(opened, expected);
}

// ---------------------------------------------------------------- statement import

TEST_F(WindowCommandsTest, ImportCommandsOpenTheDialogInTheirModes) {
    ASSERT_TRUE(test::Action(*form, "ActionImportNetBank")->isEnabled());
    test::Action(*form, "ActionImportNetBank")->trigger();
    // The menu action opens the File mode, the web button the Institution mode, and the e-money
    // button the EMoney mode, each without a handed path.
    QTest::mouseClick(test::Control<QToolButton>(*form, "ImpWebBtn"), Qt::LeftButton);
    QTest::mouseClick(test::Control<QToolButton>(*form, "BtnEMoney"), Qt::LeftButton);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].mode, StatementImportMode::File);
    EXPECT_EQ(runs[1].mode, StatementImportMode::Institution);
    EXPECT_EQ(runs[2].mode, StatementImportMode::EMoney);
    for (const ImportRun& run : runs)
        EXPECT_TRUE(run.handedPath.empty());
}

TEST_F(WindowCommandsTest, TheCommandLineStatementIsImportedOnce) {
    // Marks the process as started with a statement to import, like a command-line start.
    Process().ImportOnStart = 1;
    Process().CommandLinePath = dir.File(u"明細.csv");
    form->ActionImportNetBankExecute(form.get());
    form->ActionImportNetBankExecute(form.get());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].handedPath, dir.File(u"明細.csv"));
    EXPECT_TRUE(runs[1].handedPath.empty());
    // The first run takes the command-line path and clears ImportOnStart, so the second run gets
    // no path.
    EXPECT_EQ(form->ImportOnStart(), 0);
}

// A second start hands its file over while a question holds the window for
// longer than the sender waits: the answer goes back at once, and the file is
// imported once, after the question is closed.
TEST_F(WindowCommandsTest, AHandOverBehindAModalBoxIsAnsweredAtOnceAndImportedAfterIt) {
    // Points the instance socket into the temp folder, away from any running copy of the program.
    platform::SetInstanceServerNameForTesting(Q(dir.File(u"instance.sock")));
    platform::InstanceServer server(
        [this](const QString& path) { return HandOverToWindow(*form, path.toStdU16String()); });
    ASSERT_TRUE(server.Listen());
    const std::u16string statement = dir.File(u"明細.csv");
    ASSERT_TRUE(test::WriteFileBytes(statement, "x"));

    std::atomic<int> answer{-1};
    // The second start runs on its own thread because HandOverPath waits for an answer while the
    // main thread sits in the box's event loop.
    std::thread secondStart(
        [&] { answer = static_cast<int>(platform::HandOverPath(Q(statement))); });
    QDialog box(form.get());
    box.setWindowTitle(QStringLiteral("読み込めません"));
    // The box closes itself after 7000 ms. The hand-over must already be answered by then, and the
    // import must not start while the box is up.
    QTimer::singleShot(7000, &box, &QDialog::accept);
    box.exec();
    secondStart.join();
    EXPECT_EQ(answer, static_cast<int>(platform::HandOffResult::Taken));
    EXPECT_TRUE(runs.empty()) << "nothing is imported behind the box";
    // Polls up to ten times 100 ms for the import to start once the box is gone.
    for (int n = 0; n < 10 && runs.empty(); ++n)
        QTest::qWait(100);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].handedPath, statement);
    // Waits another 300 ms to show the handed file is not imported a second time.
    QTest::qWait(300);
    EXPECT_EQ(runs.size(), 1u);
    platform::SetInstanceServerNameForTesting(QString());
}

TEST_F(WindowCommandsTest, HandOversWaitTheirTurnWhileTheDialogIsOpen) {
    // Processing events inside each open dialog lets any posted hand-over run while a dialog is
    // up.
    whileImportOpen = [] {
        // Whatever is posted runs while the dialog is up.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    form->WMCopyData(u"/tmp/a.csv");
    form->WMCopyData(u"/tmp/b.ofx");
    // WMCopyData only posts the work, so no run starts before the event loop turns.
    EXPECT_TRUE(runs.empty()); // posted, not run inside the hand-over
    for (int n = 0; n < 4; ++n)
        QApplication::processEvents();
    ASSERT_EQ(runs.size(), 2u);
    // The two hand-overs start their runs in the order they were handed, each in File mode with
    // its own path.
    EXPECT_EQ(runs[0].handedPath, u"/tmp/a.csv");
    EXPECT_EQ(runs[1].handedPath, u"/tmp/b.ofx");
    EXPECT_EQ(runs[0].mode, StatementImportMode::File);
    EXPECT_EQ(form->ImportOnStart(), 0);
}

TEST_F(WindowCommandsTest, AHandOverReachesTheOpenDialogAfterTheHandOver) {
    whileImportOpen = [this] {
        // Returns 1 but has not yet passed the path to the open dialog; the processEvents below
        // delivers it through TakeHandedFile.
        EXPECT_EQ(form->WMCopyData(u"/tmp/c.csv"), 1);
        EXPECT_TRUE(runs.back().handedWhileOpen.empty());
        QApplication::processEvents();
        // The menu command meanwhile is refused.
        responder.Expect(MessageAnswer::Ok, u"インポート処理中のため、実行できません。");
        // A menu import while the dialog is open is refused with a message and starts no new run.
        form->ActionImportNetBankExecute(test::Action(*form, "ActionImportNetBank"));
    };
    test::Action(*form, "ActionImportNetBank")->trigger();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].handedWhileOpen, std::vector<std::u16string>{u"/tmp/c.csv"});
    QApplication::processEvents();
    // The path went into the open dialog, so no second run starts afterwards.
    EXPECT_EQ(runs.size(), 1u); // handed to the dialog, not queued for another run
}

// ---------------------------------------------------------------- list export

TEST_F(WindowCommandsTest, AccountLedgerExportReadsBackFieldForField) {
    // Memos with a comma and quotes, with a line break, and with a leading equals sign, to test
    // CSV quoting and reading back.
    Add(PackDate(2024, 5, 3), kFood, 1200, u"米, 味噌 \"特売\"");
    Add(PackDate(2024, 5, 10), kSalary, 300000, u"一行目\n二行目");
    Add(PackDate(2024, 5, 11), kFood, 80, u"=SUM(A1)");
    TablesPage& page = ShowTables();
    auto* grid = test::Control<QTableView>(page, "ListGrid");
    ASSERT_EQ(grid->model()->rowCount(), 3);

    const std::u16string path = dir.File(u"export.csv");
    QString proposed;
    {
        test::ModalSteps steps({SaveAs(path, &proposed)});
        test::Action(*form, "ActionExportCsv")->trigger();
    }
    // The save dialog proposes a file named after the shown account's list.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/現金支払の一覧.csv"))) << proposed.toStdString();
    const std::string bytes = test::ReadFileBytes(path);
    // The file starts with a UTF-8 byte-order mark, then the header row ending in CRLF.
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"
                                  "番号,日付,費目,品名,入金,出金,残高,お店,メモ\r\n"))
        << bytes;
    const std::vector<std::vector<std::u16string>> records = test::ReadCsvRecords(bytes);
    // The header plus the three entries.
    ASSERT_EQ(records.size(), 4u);
    for (int row = 0; row < 3; ++row) {
        ASSERT_EQ(records[row + 1].size(), 9u) << row;
        for (int column = 0; column < 9; ++column) {
            QString shown = grid->model()->index(row, column).data().toString();
            // The grid shows a line break as LF, but the export writes CRLF inside the quoted
            // memo, so the grid text is converted before comparing.
            shown.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            EXPECT_EQ(Q(records[row + 1][column]), shown) << row << "," << column;
        }
    }
    EXPECT_EQ(records[1][8], u"米, 味噌 \"特売\"");
    EXPECT_EQ(records[2][8], u"一行目\r\n二行目");
    // The amount is exported exactly as the grid formats it, trailing space included.
    EXPECT_EQ(records[2][4], u"300,000 ");
}

// A list export named in the save dialog onto the open book's file or onto
// another book is refused with a word naming the file before the dialog
// asks whether to replace it, and the file stays as it was.
TEST_F(WindowCommandsTest, AListExportOverABookIsRefused) {
    Add(PackDate(2024, 5, 3), kFood, 1200, u"");
    ShowTables();
    // Saves so the open book's file exists on disk, then copies its bytes to a second book file
    // name for the second case.
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    const std::u16string bookPath = CurrentBook()->BookPath().Str();
    const std::u16string other = dir.File(u"古い家計簿.dvb");
    ASSERT_TRUE(test::WriteFileBytes(other, test::ReadFileBytes(bookPath)));
    const std::pair<std::u16string, std::u16string> cases[] = {
        {bookPath, u"開いている家計簿が使っているファイルです。"},
        {other, u"家計簿ファイルです。"},
    };
    for (const auto& [path, refusal] : cases) {
        SCOPED_TRACE(test::Utf8(path));
        const std::string before = test::ReadFileBytes(path);
        // The expected message is the case's reason, a fixed instruction, a blank line, and the
        // refused path.
        responder.Expect(MessageAnswer::Ok,
                         refusal + u"エクスポートには別の名前を指定してください。\n\n" + path);
        {
            test::ModalSteps steps({SaveAs(path)});
            test::Action(*form, "ActionExportCsv")->trigger();
        }
        EXPECT_EQ(responder.Pending(), 0u);
        // The refused target keeps exactly its earlier bytes.
        EXPECT_EQ(test::ReadFileBytes(path), before);
    }
}

TEST_F(WindowCommandsTest, TheListToolBarCarriesTheWindowsListActions) {
    TablesPage& page = ShowTables();
    auto* bar = test::Control<QToolBar>(page, "ToolBar2");
    const QList<QAction*> actions = bar->actions();
    for (QAction* action :
         {test::Action(*form, "ActionShowHisory"), test::Action(*form, "ActionEdit"),
          test::Action(*form, "ActionRemove"), test::Action(*form, "ActionViewValance"),
          test::Action(*form, "ActionExportCsv")})
        EXPECT_TRUE(actions.contains(action)) << action->text().toStdString();
    // The history action must come before the export action on the toolbar.
    EXPECT_LT(actions.indexOf(test::Action(*form, "ActionShowHisory")),
              actions.indexOf(test::Action(*form, "ActionExportCsv")));
}

// The save dialog asks before it gives a file that is there, as every
// export's does.
TEST_F(WindowCommandsTest, ExportReplacesAFileOnlyWhenTheUserAgrees) {
    ShowTables();
    const std::u16string path = dir.File(u"export.csv");
    // An existing file, so the save dialog has something to ask about replacing.
    ASSERT_TRUE(test::WriteFileBytes(path, "kept"));
    // The first answer is No: SaveAs then rejects the still-open dialog, and the file keeps its
    // content.
    responder.Expect(MessageAnswer::No, u"export.csv");
    {
        test::ModalSteps steps({SaveAs(path)});
        test::Action(*form, "ActionExportCsv")->trigger();
    }
    EXPECT_EQ(test::ReadFileBytes(path), "kept");
    ASSERT_EQ(responder.Asked().size(), 1u);
    // The replace question carries the export dialog's title as its caption.
    EXPECT_EQ(responder.Asked().back().caption, u"一覧表のエクスポート");
    responder.Expect(MessageAnswer::Yes, u"export.csv");
    {
        test::ModalSteps steps({SaveAs(path)});
        test::Action(*form, "ActionExportCsv")->trigger();
    }
    // With no entries added, the replaced file holds only the byte-order mark and the header row.
    EXPECT_EQ(test::ReadFileBytes(path),
              "\xEF\xBB\xBF番号,日付,費目,品名,入金,出金,残高,お店,メモ\r\n");
}

TEST_F(WindowCommandsTest, ExportIntoAFolderThatCannotBeWrittenSaysSo) {
    ShowTables();
    // The missing subfolder makes the write fail after the dialog accepts the path.
    const std::u16string path = dir.File(u"missing/export.csv");
    responder.Expect(MessageAnswer::Ok, u"ファイルに書き込めませんでした。");
    test::ModalSteps steps({SaveAs(path)});
    test::Action(*form, "ActionExportCsv")->trigger();
    EXPECT_FALSE(QFile::exists(Q(path)));
}

TEST_F(WindowCommandsTest, ExportOfOtherListsAndPagesDoesNothing) {
    TablesPage& page = ShowTables();
    QTest::mouseClick(test::Control<QToolButton>(*form, "BtnGroup"), Qt::LeftButton);
    ASSERT_EQ(page.CurrentMode(), TablesPage::kTagMode);
    // The empty step list makes any dialog a failure: the tag list and the daily page must export
    // nothing and ask nothing.
    test::ModalSteps none({});
    test::Action(*form, "ActionExportCsv")->trigger();
    test::Action(*form, "ActionInput")->trigger();
    test::Action(*form, "ActionExportCsv")->trigger();
}

// Every export and import of the File menu and the list export ask through
// the program's one file dialog (AskFileName), never a dialog of their own:
// answered here by the script, each cancelled. A dialog of their own would
// open as a modal window, which fails the test.
TEST_F(WindowCommandsTest, EveryExportAndImportAsksThroughTheOneFileDialog) {
    ShowTables();
    const std::pair<const char*, std::u16string_view> commands[] = {
        {"ActionExportCsv", u"一覧表のエクスポート"},
        {"ActionExport", u"家計簿データ(テキスト形式)のエクスポート"},
        {"ActionExportGoods", u"ユーザー登録品名のエクスポート"},
        {"ActionExportEvent", u"予定・記念日のエクスポート"},
        {"ActionExportDiary", u"日記・メモのエクスポート"},
        {"ActionImport", {}},
        {"ActionImportGoods", {}},
        {"ActionImportEvent", {}},
        {"ActionImportDiary", {}},
    };
    // Kept for the whole loop, so any modal window a command opened on its own would fail the
    // test.
    test::ModalSteps noDialogOfItsOwn({});
    for (const auto& [action, title] : commands) {
        SCOPED_TRACE(action);
        test::DialogScript dialogs;
        // Answers the one file question with nothing, as a cancel would.
        dialogs.Answer(std::nullopt);
        test::Action(*form, action)->trigger();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        // Imports are checked only for asking once; their dialog titles are not compared.
        if (!title.empty()) {
            EXPECT_EQ(dialogs.asked[0].title, title);
        }
    }
}

} // namespace
} // namespace zl
