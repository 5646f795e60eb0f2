#pragma once

#include "lib/ByteOrder.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace zl::test {

// A new book (with the built-in holiday records), open for the test.
class EventBookTest : public ::testing::Test {
protected:
    TempDir dir;
    Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    dzCARGO book;

    void SetUp() override { ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb")))); }
    void TearDown() override { book.Close(); }

    static std::span<const std::uint8_t> Body(M_TAG* node) { return ReadRecordBody(node); }
    static std::u16string Name(M_TAG* node) { return EventName(Body(node)); }
    // The second word: the last year of a rule, the end of a period.
    static void SetSecondWord(M_TAG* node, PackedDate word) {
        PutU32(ReadRecordBody(node), EventBody::kSecondAt, word);
        node->MarkDirty();
    }
};

} // namespace zl::test
