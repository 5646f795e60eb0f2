/*
 * Each test gets a new book in its own temporary folder: SetUp loads the master tree and then
 * creates the book file. A test adds events, and SaveAndReopen writes them and loads the file into
 * a fresh dzCARGO. The helpers walk the calendar's event list and read each event's name, memo and
 * second date word from its record body.
 */
#pragma once

// A real book on disk for the event dialogs' tests, saved and opened again
// on demand, with the clock fixed on 2024-05-01.
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zl::test {

class EventDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File(u"家計簿.dvb");
        book = std::make_unique<dzCARGO>();
        ASSERT_TRUE(LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
    }
    void TearDown() override {
        if (book)
            book->Close();
    }
    // The old dzCARGO is destroyed and replaced, so any M_TAG pointer taken before this call
    // points into the closed book; fetch events again with EventsOfKind afterwards.
    void SaveAndReopen() {
        ASSERT_TRUE(book->SaveBook(true));
        book->Close();
        book = std::make_unique<dzCARGO>();
        // Open must return exactly 1 here; any other value fails the test.
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
    }
    // The events of a kind, in the book's order.
    std::vector<M_TAG*> EventsOfKind(std::int32_t kind) {
        std::vector<M_TAG*> found;
        // The walk starts at the event marker and stops at the list's end or at the first node
        // whose sortKey is not negative. Freed nodes are skipped, so only live events of the kind
        // are kept.
        for (M_TAG* node = book->Calendar().GetEventMarker(); node != nullptr && node->sortKey < 0;
             node = node->next)
            if (node->kind == kind && !node->IsFree())
                found.push_back(node);
        return found;
    }
    M_TAG* OnlyEvent(std::int32_t kind) {
        const std::vector<M_TAG*> found = EventsOfKind(kind);
        // This is an expectation, not an assertion, so the test goes on. With several events the
        // first is returned; with none, nullptr is.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }
    static std::span<const std::uint8_t> Body(M_TAG* node) { return ReadRecordBody(node); }
    static std::u16string Name(M_TAG* node) { return EventName(Body(node)); }
    std::u16string Memo(M_TAG* node) { return book->GetString(EventMemoId(Body(node))); }
    static PackedDate Second(M_TAG* node) { return EventSecondWord(Body(node)); }

    TempDir dir;
    Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path;
    std::unique_ptr<dzCARGO> book;
};

} // namespace zl::test
