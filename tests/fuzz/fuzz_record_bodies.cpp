// Stores arbitrary record bodies in a book, opens it again and reads every
// record through its kind: named texts, string chains, object chains (the
// settings objects among them) and ledger entries.
#include "lib/ByteOrder.h"
#include "store/BookSettings.h"
#include "store/Cargo.h"
#include "store/DvData.h"
#include "store/RecordBodies.h"
#include "store/RecordKind.h"
#include "store/ViewSettings.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace {
// Each input record: sort key word, value word, then the 64-byte body.
constexpr std::size_t kInputRecord = 8 + 64;
constexpr std::size_t kMaxRecords = 256;

// The ids of a chain from its first block, each once.
std::vector<zl::M_TAG*> Chain(zl::TagList& records, zl::M_TAG* first) {
    std::vector<zl::M_TAG*> blocks;
    std::set<std::int32_t> seen;
    for (zl::M_TAG* node = first; node != nullptr && seen.insert(node->id).second;) {
        blocks.push_back(node);
        const std::int32_t next = zl::BodyNextId(std::span(node->GetBody(), 64));
        node = next == 0 ? nullptr : records.SlotNode(next);
        if (node != nullptr && node->IsFree())
            node = nullptr;
    }
    return blocks;
}

void ReadThroughKind(zl::TagList& records, zl::M_TAG& node) {
    const std::span<const std::uint8_t> body(node.GetBody(), 64);
    const std::int32_t word0 = zl::GetI32(body, 0);
    if (word0 == zl::RecordKind::String) {
        const std::size_t length = zl::StringLength(body);
        std::u16string text;
        for (zl::M_TAG* block : Chain(records, &node))
            if (zl::AppendStringBlock(std::span(block->GetBody(), 64), length, text))
                break;
        if (text.size() > length)
            __builtin_trap();
    } else if ((static_cast<std::uint32_t>(word0) & 0x80000000u) != 0) {
        std::vector<std::uint8_t> data;
        for (zl::M_TAG* block : Chain(records, &node))
            data.insert(data.end(), block->GetBody() + 4, block->GetBody() + 4 + zl::kObjectBlockBytes);
        if (data.size() >= zl::BookSettings::kSize)
            (void)zl::BookSettings::FromBytes(std::span(data).first<zl::BookSettings::kSize>());
        if (data.size() >= zl::ViewSettings::kSize)
            (void)zl::ViewSettings::FromBytes(std::span(data).first<zl::ViewSettings::kSize>());
    } else if (zl::IsLedgerKind(node.kind)) {
        const zl::DvData entry = zl::DvData::FromBytes(std::span(node.GetBody(), 64).first<64>());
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
            node->kind = zl::GetI32(body, 0);
            node->sortKey = zl::GetI32(in, 0);
            node->value = zl::GetI32(in, 4);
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
        if (node == nullptr || !std::equal(bodies[id].begin(), bodies[id].end(), node->GetBody()))
            __builtin_trap();
        ReadThroughKind(records, *node);
    }
    cargo.Close();
    return 0;
}
