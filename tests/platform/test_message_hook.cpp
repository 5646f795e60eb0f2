#include "platform/MessageHook.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl::platform {
namespace {

TEST(ScriptedResponder, AnswersInOrderAndChecksTheText) {
    std::vector<std::string> failures;
    {
        ScriptedResponder r([&](const std::string& w) { failures.push_back(w); });
        r.Expect(MessageAnswer::Yes, u"保存").Expect(MessageAnswer::No);
        EXPECT_EQ(PresentMessage({u"保存しますか", u"Zemlark"}), MessageAnswer::Yes);
        EXPECT_EQ(PresentMessage({u"other", u"Zemlark"}), MessageAnswer::No);
        EXPECT_TRUE(failures.empty());
        // A question nobody scripted is a failure.
        PresentMessage({u"unexpected", u"Zemlark"});
        EXPECT_EQ(failures.size(), 1u);
        r.Expect(MessageAnswer::Ok);
    }
    // An answer never asked for is a failure too.
    EXPECT_EQ(failures.size(), 2u);
}

} // namespace
} // namespace zl::platform
