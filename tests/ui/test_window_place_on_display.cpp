// The main window's place over restarts on an X display with a window
// manager: a window the user moved comes back where it was, a book with a
// password as any other, and a window left partly below the screen comes
// back whole on it. Skipped elsewhere (ctest runs it on a private display:
// window_place_on_display_xcb).
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/FrameOnServer.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/main/AppMain.h"
#include "ui/main/BookSearch.h"
#include "ui/main/Startup.h"

#include <QScreen>

#include <algorithm>
#include <deque>
#include <memory>
#include <ostream>
#include <string>

namespace zl {
namespace {

using Store = platform::SettingsStore;

constexpr char kPassword[] = "Secret12";
constexpr int kStarts = 4;

struct PlaceCase {
    const char* name;
    bool password;
    int fontSize;   // the size buttons' choice: 9 小, 12 大
    QPoint movedTo; // where the user drags the window's frame
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

// The window manager's frame around the window as the X server has it, or
// nothing before it framed it.
std::optional<QRect> FrameOnServer(const QWidget& window) {
    const auto shown = test::WindowOnServerNow(window);
    if (!shown || shown->Borders().isNull())
        return std::nullopt;
    return shown->frame;
}

bool Framed(const QWidget& window) {
    return FrameOnServer(window).has_value() && test::WindowSizeOnServer(window) == window.size();
}

QRect FrameOnDisplay(const QWidget& window) {
    return FrameOnServer(window).value_or(QRect());
}

QString Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowPlaceOnDisplayTest : public ::testing::TestWithParam<PlaceCase> {
protected:
    void SetUp() override {
        if (const std::optional<std::string> why = test::WhyNoUserDisplay())
            GTEST_SKIP() << *why;
        keptSettings = Store::FilePath();
        Store::UseFileForTesting(settingsDir.File(u"settings.ini"));
        Store::WriteInt(u"FontSize", GetParam().fontSize);
        dataFolder = QString::fromStdU16String(platform::DocumentsFolder() + kDataFolderName);
        QDir(dataFolder).removeRecursively();
    }
    void TearDown() override {
        if (CurrentBook() != nullptr)
            CloseBookAtExit();
        window.reset();
        if (!dataFolder.isEmpty())
            QDir(dataFolder).removeRecursively();
        if (!keptSettings.empty())
            Store::UseFileForTesting(keptSettings);
    }

    // One start of the program over the book of the data folder, the
    // password typed when the book asks for it, until the window shows
    // framed by the window manager.
    void Start() {
        window = std::make_unique<TWTallvaneForm>();
        window->setMinimumSize(800, 600);
        Process() = ProcessState{};
        {
            std::deque<test::ModalSteps::Step> answers;
            if (passwordSet)
                answers.push_back(test::Prompt(QString::fromLatin1(kPassword)));
            const test::ModalSteps steps(std::move(answers));
            ASSERT_EQ(RunStartup(window.get(), {}), StartupOutcome::BookOpen);
        }
        window->ApplyOpenedBook();
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(*window); }, 5000))
            << "the window manager did not frame the window";
    }

    // The end of the run, as the window's close ends it.
    void Quit() {
        EndRun(*window);
        window.reset();
    }

    // Drags the window's frame to the point as a user does, and waits until
    // the window has taken the move (the window manager may put the frame
    // or the window itself at the point) and the program knows of it.
    QRect MoveAsTheUser(QPoint to) {
        const auto settled = [&] {
            const auto shown = test::WindowOnServerNow(*window);
            return shown && Framed(*window) && window->geometry() == shown->inside;
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 5000)) << "the window did not settle";
        test::Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"),
                       QString::number(window->winId()), QString::number(to.x()),
                       QString::number(to.y())});
        const bool moved = QTest::qWaitFor(
            [&] {
                const auto shown = test::WindowOnServerNow(*window);
                if (!shown || !Framed(*window))
                    return false;
                const bool atPoint = (shown->frame.topLeft() - to).manhattanLength() <= 2 ||
                                     (shown->inside.topLeft() - to).manhattanLength() <= 2;
                return atPoint && window->geometry() == shown->inside;
            },
            5000);
        EXPECT_TRUE(moved) << "the window did not move: "
                           << Text(FrameOnDisplay(*window)).toStdString();
        return FrameOnDisplay(*window);
    }

    std::unique_ptr<TWTallvaneForm> window;
    bool passwordSet = false;
    QString dataFolder;
    test::TempDir settingsDir;
    std::u16string keptSettings;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
};

// Moved once and started again and again: every start shows the whole
// frame on the screen, and in the one place where the window was left,
// moved up only as far as it must to stand on the screen whole.
TEST_P(WindowPlaceOnDisplayTest, TheWindowComesBackWhereItWasLeftWholeOnTheScreen) {
    const PlaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start()); // the first run makes the book
    if (c.password) {
        std::string password = kPassword;
        ASSERT_TRUE(CurrentBook()->SetPassword(password));
    }
    const QRect left = MoveAsTheUser(c.movedTo);
    Quit();
    passwordSet = c.password;

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect wanted = left;
    wanted.moveBottom(std::min(left.bottom(), area.bottom()));
    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_FATAL_FAILURE(Start());
        // The move that puts the framed window in its place reaches the
        // server and the window manager after the frame is known: wait for it.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return Framed(*window) && area.contains(FrameOnDisplay(*window)) &&
                       (FrameOnDisplay(*window).topLeft() - wanted.topLeft()).manhattanLength() <=
                           2;
            },
            5000)); // the checks below say how far off it stayed
        const QRect frame = FrameOnDisplay(*window);
        EXPECT_TRUE(area.contains(frame)) << "frame " << Text(frame).toStdString()
                                          << " off the screen " << Text(area).toStdString();
        const QPoint offPlace = frame.topLeft() - wanted.topLeft();
        EXPECT_LE(offPlace.manhattanLength(), 2)
            << "frame " << Text(frame).toStdString() << ", left at " << Text(left).toStdString();
        EXPECT_EQ(frame.size(), left.size());
        Quit();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, WindowPlaceOnDisplayTest,
    ::testing::Values(PlaceCase{"PasswordBookSmallFont", true, 9, QPoint(50, 30)},
                      PlaceCase{"PasswordBookLargeFont", true, 12, QPoint(50, 30)},
                      PlaceCase{"PasswordBookNearTheBottom", true, 9, QPoint(301, 220)},
                      PlaceCase{"PlainBookNearTheBottom", false, 9, QPoint(301, 220)}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zl
