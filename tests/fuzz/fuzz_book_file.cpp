// Opens arbitrary bytes as a book: the header, the password block, the record
// index and every body, then saves and closes what opened.
#include "store/file/Cargo.h"
#include "store/records/BodyAccess.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
// The password of the protected books in the seed corpus.
constexpr char kSeedPassword[] = "zemlark";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zl::fuzz::Harness harness;
    harness.Put("book.dvb", data, size);
    zl::CARGO cargo;
    const int opened = cargo.Open(zl::MString(harness.File("book.dvb")));
    if (opened == 0)
        return 0;
    if (opened == -1) {
        std::string password = kSeedPassword;
        if (!cargo.CheckPassword(password))
            return 0;
    }
    if (!cargo.LoadRecords())
        return 0;
    zl::TagList& records = cargo.Records();
    try {
        for (zl::M_TAG* node = records.Head()->next; node != nullptr && node != records.Tail();
             node = node->next) {
            if (!node->IsFree() && ReadRecordBody(node).data() == nullptr)
                __builtin_trap();
        }
    } catch (const std::runtime_error&) {
        return 0; // a body that cannot be read stops the book, as it should
    }
    // What was accepted and saved opens again whole.
    const bool saved = !cargo.ReferenceMode() && cargo.Save();
    cargo.Close();
    if (saved) {
        if (!zl::IsWholeBookAt(harness.File("book.dvb")))
            __builtin_trap();
        zl::CARGO again;
        const int reopened = again.Open(zl::MString(harness.File("book.dvb")));
        if (reopened == 0)
            __builtin_trap();
        std::string password = kSeedPassword;
        if ((reopened == -1 && !again.CheckPassword(password)) || !again.LoadRecords())
            __builtin_trap();
    }
    return 0;
}
