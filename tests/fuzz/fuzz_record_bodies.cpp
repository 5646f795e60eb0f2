// Stores arbitrary record bodies in a book, opens it again and reads every
// record through the book's readers for its kind: named texts, string chains,
// object chains (the settings objects among them) and ledger entries.
#include "lib/ByteOrder.h"
#include "store/file/Cargo.h"
#include "store/format/BookSettings.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/format/ViewSettings.h"
#include "store/records/BodyAccess.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// Each input record: sort key word, value word, then the 64-byte body.
constexpr std::size_t kInputRecord = 8 + 64;
constexpr std::size_t kMaxRecords = 256;

// Reads the record the way its kind is read: strings and objects through
// their chains, settings objects into their layouts, ledger entries.
void ReadThroughKind(zl::CARGO& cargo, zl::M_TAG& node) {
    const std::span<const std::uint8_t> body(ReadRecordBody(&node).data(), 64);
    const std::int32_t word0 = zl::GetI32(body, 0);
    if (node.kind == zl::RecordKind::String) {
        const std::u16string text = cargo.GetString(node.id);
        if (text.size() > zl::StringLength(body))
            __builtin_trap();
    } else if ((static_cast<std::uint32_t>(word0) & 0x80000000u) != 0) {
        const auto data = cargo.GetObjectStrings(node.id);
        if (data && data->size() >= zl::BookSettings::kSize)
            (void)zl::BookSettings::FromBytes(std::span(*data).first<zl::BookSettings::kSize>());
        if (data && data->size() >= zl::ViewSettings::kSize)
            (void)zl::ViewSettings::FromBytes(std::span(*data).first<zl::ViewSettings::kSize>());
        std::array<std::uint8_t, 100> small{};
        if (cargo.GetObjectBytes(&node, small) > small.size())
            __builtin_trap();
    } else if (zl::IsLedgerKind(node.kind)) {
        const zl::DvData entry = zl::DvData::FromBytes(body.first<64>());
        if (entry.ToBytes() != zl::DvData::FromBytes(entry.ToBytes()).ToBytes())
            __builtin_trap();
    } else if (zl::NamedRecordText(body).size() > zl::kNamedTextUnits + 1) {
        __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zl::fuzz::Harness harness;
    harness.Put("marker", data, 0);
    const zl::MString path(harness.File("bodies.dvb"));
    std::vector<std::vector<std::uint8_t>> bodies;
    {
        zl::CARGO cargo;
        if (!cargo.Create(path, 64))
            __builtin_trap();
        for (std::size_t at = 0; at + kInputRecord <= size && bodies.size() < kMaxRecords;
             at += kInputRecord) {
            const std::span<const std::uint8_t> in(data + at, kInputRecord);
            zl::M_TAG* node = cargo.NewRecord();
            std::vector<std::uint8_t> body(in.begin() + 8, in.end());
            // The kind as the book keeps it: an object's first block names it in its low bits.
            const std::int32_t word0 = zl::GetI32(body, 0);
            node->SetKind(word0 < 0 ? (word0 & 0x3FF) : word0);
            node->SetSortKey(zl::GetI32(in, 0));
            node->SetValue(zl::GetI32(in, 4));
            node->SetBody(body);
            cargo.AddRecord(node);
            bodies.push_back(std::move(body));
        }
        cargo.Close();
    }
    zl::CARGO cargo;
    if (cargo.Open(path) != 1 || !cargo.LoadRecords())
        __builtin_trap();
    zl::TagList& records = cargo.Records();
    for (std::size_t id = 0; id < bodies.size(); ++id) {
        zl::M_TAG* node = records.SlotNode(static_cast<std::int32_t>(id));
        if (node == nullptr ||
            !std::equal(bodies[id].begin(), bodies[id].end(), ReadRecordBody(node).data()))
            __builtin_trap();
        ReadThroughKind(cargo, *node);
    }
    cargo.Close();
    return 0;
}
