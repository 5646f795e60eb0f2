// The program (the main window over a real book, offscreen, in a child
// process) is given an edit through its real controls and killed with
// SIGKILL at points after it; the book opened again holds the edit once the
// kill came a second and a half or more after it.
#include "platform/Clock.h"
#include "platform/MessageHook.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/ShownWindow.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zl {
namespace {

using platform::MessageAnswer;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kFood = 40001201; // 食料品
constexpr std::int32_t kKept = 500;      // an entry no edit touches
constexpr std::int32_t kEdited = 777;    // the entry the editor changes or the removal takes
constexpr std::int32_t kTypedIn = 1234;  // the entry typed into the input panel
constexpr std::int32_t kChanged = 4321;  // the edited entry's new amount

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// A new book in the folder with its item-name file: two cash purchases of
// food on 2024/05/15, 500 and 777.
void MakeBook(const test::TempDir& dir, const std::u16string& path) {
    dzCARGO book;
    ASSERT_TRUE(test::LoadMasterTree(book, dir));
    ASSERT_TRUE(book.CreateBook(MString(path)));
    for (const std::int32_t amount : {kKept, kEdited}) {
        DvData body;
        body.date = PackDate(2024, 5, 15);
        body.itemId = kFood;
        body.accountId = book.Accounts().Accounts()[0]->id;
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        ASSERT_NE(book.Ledger().AddEntry(nullptr, body, u"", true), nullptr);
    }
    book.StoreItemFileIdentity();
    ASSERT_TRUE(book.SaveBook(true));
    book.Close();
}

// The amounts of the book's entries, sorted; the book is opened as after a
// crash (the notice of the improper end answered).
std::vector<std::int32_t> AmountsAfterTheKill(const std::u16string& path) {
    test::Responder responder;
    responder.Expect(MessageAnswer::Ok, u"前回使用時、正しく終了していません。");
    dzCARGO book;
    std::vector<std::int32_t> amounts;
    EXPECT_EQ(book.Open(MString(path)), 1);
    EXPECT_TRUE(book.LoadBook());
    for (M_TAG* r = book.GetTargetMarker()->next; r != nullptr; r = r->next)
        if (IsDatedEntry(*r))
            if (const std::optional<DvData> body = ReadEntryBody(r))
                amounts.push_back(body->amount);
    book.Close();
    std::sort(amounts.begin(), amounts.end());
    return amounts;
}

// ---------------------------------------------------------------- the child

class EditingChild {
public:
    explicit EditingChild(const std::u16string& path) {
        Process().settings = DefaultUserSettings();
        dzCARGO* book = MakeCurrentBook();
        open_ = book->Open(MString(path)) == 1 && book->LoadBook();
        if (!open_)
            return;
        book->SetCurrentDate(PackDate(2024, 5, 15));
        // The fields take the typed keys themselves: the calculator is off.
        book->GetViewSettings().inputStyle &= ~TEditGoodsForm::kCalculatorOn;
        open_ = test::ShowActive(form_);
    }
    bool Open() const { return open_; }

    // お菓子 picked from the typed part of its name, the amount, Enter, Enter.
    bool TypeAnEntry() {
        TypeInto("EditGoods", Q(u"お菓"));
        QTest::keyClick(Edit("EditGoods"), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(Edit("EditMoney"), QString::number(kTypedIn));
        QTest::keyClick(Edit("EditMoney"), Qt::Key_Return);
        QTest::keyClick(Edit("EditValue"), Qt::Key_Return);
        return RowOf(kTypedIn) > 0;
    }
    // The entry of 777 opened in the entry editor, its amount changed, OK.
    bool EditInTheEditor() {
        if (!Select(kEdited))
            return false;
        QTimer::singleShot(0, [] {
            auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
            if (editor == nullptr)
                return;
            auto* money = test::Control<QLineEdit>(*editor, "EditMoney");
            money->setText(QString::number(kChanged));
            money->setModified(true);
            QTest::mouseClick(test::Control<QPushButton>(*editor, "BtnOk"), Qt::LeftButton);
        });
        test::Action(form_, "ActionEdit")->trigger();
        return RowOf(kChanged) > 0;
    }
    // The entry of 777 removed, its question answered Yes.
    bool Remove() {
        if (!Select(kEdited))
            return false;
        responder_.Expect(MessageAnswer::Yes, u"品名：食料品");
        test::Action(form_, "ActionRemove")->trigger();
        return RowOf(kEdited) < 0;
    }

private:
    QLineEdit* Edit(const char* name) { return test::Control<QLineEdit>(form_, name); }
    Grid* DayGrid() { return test::Control<Grid>(form_, "sInputGrid"); }
    void TypeInto(const char* name, const QString& text) {
        QLineEdit* edit = Edit(name);
        edit->setFocus();
        edit->selectAll();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    int RowOf(std::int32_t amount) {
        const QString text = QLocale(QLocale::English).toString(amount) + QLatin1Char(' ');
        Grid* grid = DayGrid();
        for (int r = 1; r <= static_cast<int>(grid->Tag()); ++r)
            if (grid->Text(3, r) == text)
                return r;
        return -1;
    }
    bool Select(std::int32_t amount) {
        const int row = RowOf(amount);
        if (row < 0)
            return false;
        DayGrid()->setFocus();
        DayGrid()->SetCurrentCell(2, row);
        return true;
    }

    test::Responder responder_;
    platform::FixedClock clock_{platform::MakeLocalTime(2024, 5, 20)};
    TWTallvaneForm form_;
    bool open_ = false;
};

// Makes the edit ZL_EDIT_KIND names on the book ZL_EDIT_BOOK, says when it
// was accepted ("edited <monotonic ns>") and goes on running until killed.
TEST(EditingChild, MakesTheEditAndRunsOn) {
    const char* path = std::getenv("ZL_EDIT_BOOK");
    if (path == nullptr)
        GTEST_SKIP() << "child process only";
    const char* edit = std::getenv("ZL_EDIT_KIND");
    const std::string kind = edit != nullptr ? edit : "";
    EditingChild child(test::U16(path));
    ASSERT_TRUE(child.Open());
    bool done = false;
    if (kind == "type")
        done = child.TypeAnEntry();
    else if (kind == "editor")
        done = child.EditInTheEditor();
    else if (kind == "remove")
        done = child.Remove();
    ASSERT_TRUE(done) << kind;
    std::printf("edited %lld\n", static_cast<long long>(MonotonicNanoseconds()));
    std::fflush(stdout);
    QTest::qWait(60000);
}

// --------------------------------------------------------------- the parent

struct KillCase {
    const char* kind;
    // What the book holds once the edit is on disk, and before.
    std::vector<std::int32_t> edited;
    std::vector<std::int32_t> before;
};

class EditsSurviveAKill : public ::testing::TestWithParam<KillCase> {};

// Milliseconds after the edit; from 1500 on the edit must be on disk, the
// earlier points show how soon it gets there.
constexpr int kKillPoints[] = {0, 300, 1500, 2000, 3000};
constexpr int kMustHoldFrom = 1500;

struct KilledRun {
    std::unique_ptr<test::TempDir> dir;
    std::u16string path;
    std::unique_ptr<QProcess> child;
    Clock::time_point edited;
    int killAfter = 0;
};

TEST_P(EditsSurviveAKill, AfterASecondAndAHalfTheReopenedBookHoldsTheEdit) {
    const KillCase& c = GetParam();
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    std::vector<KilledRun> runs;
    for (const int killAfter : kKillPoints) {
        KilledRun run;
        run.dir = std::make_unique<test::TempDir>();
        run.path = run.dir->File(u"家計簿.dvb");
        ASSERT_NO_FATAL_FAILURE(MakeBook(*run.dir, run.path));
        run.killAfter = killAfter;
        runs.push_back(std::move(run));
    }
    // The children run side by side, each killed at its own point.
    for (KilledRun& run : runs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZL_EDIT_BOOK"), Q(run.path));
        env.insert(QStringLiteral("ZL_EDIT_KIND"), QString::fromLatin1(c.kind));
        run.child = std::make_unique<QProcess>();
        run.child->setProcessEnvironment(env);
        run.child->start(QStringLiteral(ZL_TEST_BINARY),
                         {QStringLiteral("--gtest_filter=EditingChild.MakesTheEditAndRunsOn")});
        ASSERT_TRUE(run.child->waitForStarted());
    }
    for (KilledRun& run : runs) {
        QByteArray said;
        auto told = [&said] {
            const qsizetype at = said.indexOf("edited ");
            return at >= 0 && said.indexOf('\n', at) > at;
        };
        while (!told() && run.child->waitForReadyRead(30000))
            said += run.child->readAllStandardOutput();
        const qsizetype at = said.indexOf("edited ");
        ASSERT_GE(at, 0) << said.toStdString() << run.child->readAllStandardError().toStdString();
        const long long nanoseconds = said.mid(at + 7).trimmed().toLongLong();
        run.edited = Clock::time_point(std::chrono::nanoseconds(nanoseconds));
    }
    for (KilledRun& run : runs) {
        std::this_thread::sleep_until(run.edited + std::chrono::milliseconds(run.killAfter));
        ASSERT_EQ(::kill(static_cast<pid_t>(run.child->processId()), SIGKILL), 0);
    }
    for (KilledRun& run : runs) {
        ASSERT_TRUE(run.child->waitForFinished(10000));
        EXPECT_EQ(run.child->exitStatus(), QProcess::CrashExit);
        const std::vector<std::int32_t> amounts = AmountsAfterTheKill(run.path);
        const bool held = amounts == c.edited;
        std::printf("[ %s ] killed %d ms after the edit: %s\n", c.kind, run.killAfter,
                    held ? "the edit is on disk" : "not yet on disk");
        RecordProperty("killed_after_" + std::to_string(run.killAfter) + "_ms",
                       held ? "on disk" : "not yet");
        if (run.killAfter >= kMustHoldFrom)
            EXPECT_EQ(amounts, c.edited) << "killed " << run.killAfter << " ms after the edit";
        else
            EXPECT_TRUE(held || amounts == c.before) << "a whole book, before or after the edit";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Edits, EditsSurviveAKill, ::testing::Values(
    KillCase{"type", {kKept, kEdited, kTypedIn}, {kKept, kEdited}},
    KillCase{"editor", {kKept, kChanged}, {kKept, kEdited}},
    KillCase{"remove", {kKept}, {kKept, kEdited}}),
    [](const auto& info) { return std::string(info.param.kind); });
// clang-format on

} // namespace
} // namespace zl
