// Memory that runs out while an entry is made: the user is told, the run
// ends with exit code 1 and writes nothing of the book.
#include "store/book/dzCargo.h"
#include "store/records/FatalStop.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

namespace {
// 0: every allocation is served; n: the n-th allocation from now fails.
int allocationsUntilFailure = 0;
int allocationsCounted = 0;
} // namespace

// This test binary's allocations, so that one of them can be made to fail.
void* operator new(std::size_t size) {
    ++allocationsCounted;
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace zl {
namespace {

class OutOfMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb"))));
        SetFatalStopHandler([] { throw std::runtime_error("stopped"); });
    }
    void TearDown() override {
        allocationsUntilFailure = 0;
        SetFatalStopHandler(nullptr);
        book.Close();
    }

    test::TempDir dir;
    test::Responder responder;
    dzCARGO book;
};

// Whichever of its allocations fails, a new entry stops the run with the
// memory message, marked so that the exit writes nothing.
TEST_F(OutOfMemoryTest, EveryFailedAllocationOfANewEntryStopsWithTheMessage) {
    allocationsCounted = 0;
    ASSERT_NE(book.ItemNames().NewDetachedEntry(), nullptr);
    const int allocations = allocationsCounted;
    ASSERT_GT(allocations, 0);
    for (int n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        SetFatalStopHandler([] { throw std::runtime_error("stopped"); });
        responder.Expect(platform::MessageAnswer::Ok, u"メモリが不足しています。");
        allocationsUntilFailure = n;
        EXPECT_THROW(book.ItemNames().NewDetachedEntry(), std::runtime_error);
        allocationsUntilFailure = 0;
        EXPECT_TRUE(MemoryRanOut());
    }
    EXPECT_EQ(responder.Asked().size(), static_cast<std::size_t>(allocations));
}

// Memory that runs out where nothing catches it: the message and exit code
// 1, not an abort (another message ends the child with code 2).
TEST(OutOfMemoryStopTest, AnUncaughtBadAllocEndsWithExitCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::ScriptedResponder responder([](const std::string&) { std::_Exit(2); });
            responder.Expect(platform::MessageAnswer::Ok, u"メモリが不足しています。");
            // Told once, then the run's end: exit code 3 when it was not told.
            SetFatalStopHandler(
                [&responder] { std::_Exit(responder.Asked().size() == 1 ? 1 : 3); });
            InstallOutOfMemoryStop();
            try {
                throw std::bad_alloc();
            } catch (...) {
                std::terminate(); // as when it leaves a function that may not throw
            }
        },
        ::testing::ExitedWithCode(1), "");
}

// Any other exception no one catches is not the memory stop's: the handler
// before it still names it and its what(), and nothing is told in a box.
TEST(OutOfMemoryStopTest, AnUncaughtOtherExceptionStillTellsWhatItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::ScriptedResponder responder([](const std::string&) { std::_Exit(2); });
            SetFatalStopHandler([] { std::_Exit(3); });
            InstallOutOfMemoryStop();
            try {
                throw std::runtime_error("the ledger ran off its end");
            } catch (...) {
                std::terminate();
            }
        },
        ::testing::KilledBySignal(SIGABRT), "what\\(\\): +the ledger ran off its end");
}

} // namespace
} // namespace zl
