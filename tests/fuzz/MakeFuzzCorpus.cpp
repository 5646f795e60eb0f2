// Writes the seed corpus of the fuzz targets with the program's own writers:
// make_fuzz_corpus <corpus folder>. Every file is a few KB at most.
#include "lib/ByteOrder.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/MessageHook.h"
#include "store/file/Cargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Must match the password that the book fuzz target tries on a protected book, so the protected
// seed gets past its password block and into the records.
constexpr char kSeedPassword[] = "zemlark";

// Builds one record from a body: the kind, sort key and value go on the node from NewRecord, the
// body is copied into a byte vector, and the node goes back to the cargo through AddRecord.
void AddBody(zl::CARGO& cargo, std::int32_t kind, std::int32_t key, std::int32_t value,
             const zl::RecordBody& body) {
    zl::M_TAG* node = cargo.NewRecord();
    node->SetKind(kind);
    node->SetSortKey(key);
    node->SetValue(value);
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
    cargo.AddRecord(node);
}

// The bodies of a small book: a name, a string chain, a settings object, entries.
std::vector<std::pair<std::int32_t, zl::RecordBody>> SampleBodies() {
    std::vector<std::pair<std::int32_t, zl::RecordBody>> out; // sort key, body
    out.emplace_back(zl::UndatedKey(zl::RecordKind::Anchor),
                     zl::UndatedRecordBody(zl::RecordKind::Anchor, {}));
    out.emplace_back(zl::RecordKind::MailTitle,
                     zl::NamedRecordBody(zl::RecordKind::MailTitle, u"お買い物リスト", 0));
    // A 40-unit string goes through StringBlockBodies, which may give more than one body; each
    // body's first word is used as its sort key.
    for (const zl::RecordBody& b :
         zl::StringBlockBodies(std::u16string(40, u'メ'), 0, zl::RecordKind::String))
        out.emplace_back(zl::GetI32(b, 0), b);
    const std::vector<std::uint8_t> settings(120, 0x5A);
    // Every block of the settings object shares the one undated settings key; the filler bytes
    // only give the blocks a known content.
    for (const zl::RecordBody& b : zl::ObjectBlockBodies(zl::RecordKind::Settings, settings, 132))
        out.emplace_back(zl::UndatedKey(zl::RecordKind::Settings), b);
    // Three ledger entries for 1 to 3 May 2024, with item ids 40000101 to 40000103 and amounts
    // 980, 1960 and 2940, each keyed by its packed date.
    for (int day = 1; day <= 3; ++day) {
        zl::DvData entry;
        entry.date = zl::PackDate(2024, 5, day);
        entry.itemId = 40'000'100 + day;
        entry.entryFlags = zl::DvData::kByUser;
        entry.quantity = 1;
        entry.amount = 980 * day;
        const auto bytes = entry.ToBytes();
        // The body starts zeroed, so any bytes past the entry's own bytes stay 0.
        zl::RecordBody b{};
        std::copy(bytes.begin(), bytes.end(), b.begin());
        out.emplace_back(static_cast<std::int32_t>(entry.date), b);
    }
    return out;
}

// The flags give three seed variants: plain, protected, and one whose slot 1 is freed, so the
// loader also sees a free node.
bool WriteBook(const fs::path& path, bool protect, bool freeOne) {
    zl::CARGO cargo;
    if (!cargo.Create(zl::MString(path.u16string()), 64))
        return false;
    for (const auto& [key, body] : SampleBodies())
        AddBody(cargo, zl::GetI32(body, 0) < 0 ? zl::RecordKind::Settings : zl::GetI32(body, 0),
                key, 0, body);
    if (freeOne)
        cargo.Records().FreeNode(cargo.Records().SlotNode(1));
    if (protect) {
        std::string password = kSeedPassword;
        // The password is set before Close so that the written file carries the password block.
        if (!cargo.SetPassword(password))
            return false;
    }
    cargo.Close();
    // Removes any .$$$ file beside the book so the corpus folder holds only seeds; removing a file
    // that is not there just returns false.
    fs::remove(fs::path(path).replace_extension("$$$"));
    return true;
}

bool WriteTree(const fs::path& path, bool large) {
    zl::Tree tree;
    tree.Reset();
    tree.SetPath(zl::MString(path.u16string()));
    zl::TNode* income = tree.AddNewChild(tree.Root(), u"収入の部");
    tree.AddNewChild(income, u"給与");
    zl::TNode* spending = tree.AddNewChild(tree.Root(), u"支出の部");
    zl::TNode* food = tree.AddNewChild(spending, u"食費");
    tree.AddNewChild(food, u"外食");
    // A child with an empty name puts an empty text into the seed.
    tree.AddNewChild(food, u"");
    if (large)
        for (int i = 0; i < 40; ++i)
            tree.AddNewChild(spending,
                             u"日用品" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    return tree.WriteFile(zl::MString(path.u16string()));
}

// The record-body target's input: sort key, value and body per record.
bool WriteBodies(const fs::path& path) {
    // Writes the layout the record-body target reads: the key in the first word, the value word
    // left at zero, then the body.
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, body] : SampleBodies()) {
        std::array<std::uint8_t, 8> head{};
        zl::PutI32(head, 0, key);
        out.write(reinterpret_cast<const char*>(head.data()), head.size());
        out.write(reinterpret_cast<const char*>(body.data()), body.size());
    }
    // The stream's state covers a failed open as well as any failed write.
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_fuzz_corpus <corpus folder>\n", stderr);
        return 2;
    }
    // Every message is answered OK, so no writer waits on a prompt.
    zl::platform::SetMessagePresenter(
        [](const zl::platform::MessageRequest&) { return zl::platform::MessageAnswer::Ok; });
    // A fixed time keeps any clock-dependent bytes in the seeds the same from run to run.
    zl::platform::FixedClock clock(zl::platform::MakeLocalTime(2024, 5, 1));
    const fs::path root(argv[1]);
    // Folder names are the fuzz target names, one seed folder per target.
    for (const char* target : {"fuzz_book_file", "fuzz_record_bodies", "fuzz_tree_file"})
        fs::create_directories(root / target);
    // The && chain stops at the first seed that fails, and later seeds are not written.
    const bool ok = WriteBook(root / "fuzz_book_file" / "book.dvb", false, false) &&
                    WriteBook(root / "fuzz_book_file" / "protected.dvb", true, false) &&
                    WriteBook(root / "fuzz_book_file" / "freed.dvb", false, true) &&
                    WriteBodies(root / "fuzz_record_bodies" / "bodies.bin") &&
                    WriteTree(root / "fuzz_tree_file" / "small.dvf", false) &&
                    WriteTree(root / "fuzz_tree_file" / "items.dvf", true);
    if (!ok) {
        std::fputs("make_fuzz_corpus: a seed could not be written\n", stderr);
        return 1;
    }
    return 0;
}
