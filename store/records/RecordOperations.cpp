// The generic record operations of a book: named, undated, string and object
// records, their finds and lists, and deletion with the chains.
#include "store/records/BookRecords.h"

#include "lib/ByteOrder.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <unordered_set>

namespace zl {
namespace {
// Institutions also keep an object id at this offset, which DeleteRecord deletes along with the
// text at 52.
constexpr std::size_t kMemoIdOffset = 56;          // events
constexpr std::size_t kInstitutionTextOffset = 52; // institutions: 52 and 56
// The payload of a chained block starts after its 4-byte leading word.
constexpr std::size_t kBlockDataOffset = 4;
constexpr char16_t kStringMarkerText[] = u"ターゲットマーカー";

std::span<std::uint8_t> BodyOf(M_TAG* node) {
    return ReadFullBody(node);
}

void PutBody(M_TAG* node, const RecordBody& body) {
    node->SetBody(std::vector<std::uint8_t>(body.begin(), body.end()));
}

// Copies a 64-byte body over the start of a node's body, which may be longer.
void OverwriteBody(M_TAG* node, const RecordBody& body) {
    // An empty body means none is set yet, so the 64 bytes become the whole body. Otherwise any
    // bytes past 64 are kept.
    std::span<std::uint8_t> target = BodyOf(node);
    if (target.empty())
        PutBody(node, body);
    else
        std::copy(body.begin(), body.end(), target.begin());
    node->MarkDirty();
}

bool InUse(const M_TAG* node) {
    // Lookups by id go through this check because a slot node may be free or not linked into any
    // list.
    return node != nullptr && node->owner != nullptr && node->IsLinked() && !node->IsFree();
}

// The kind of the continuation blocks a record leads to; 0 when it is no
// chain (its offset 56 then holds data of its own).
std::int32_t ContinuationKindOf(M_TAG* first) {
    const std::span<std::uint8_t> body = BodyOf(first);
    if (body.empty())
        return 0;
    // The first word and the sort key tell the chain type. An object's first word is kSortTop plus
    // the low 10 bits of its kind, and it sorts under UndatedKey. A string's first word is only
    // the low bits, and it sorts under its kind. For example, a string of kind 130 has word 130
    // and sort key 130.
    const std::uint32_t word = GetU32(body, 0);
    const auto low = static_cast<std::uint32_t>(first->kind) & 0x3FF;
    if (word == kSortTop + low && first->sortKey == UndatedKey(first->kind))
        return RecordKind::ObjectContinuation;
    if (word == low && first->sortKey == first->kind)
        return RecordKind::StringContinuation;
    return 0;
}
} // namespace

// --- creating -------------------------------------------------------------

M_TAG* BookRecords::CreateNamedRecord(std::u16string_view text, std::int32_t kind,
                                      std::int32_t value) {
    // Empty text is refused before a slot is taken, so no slot is used.
    if (text.empty())
        return nullptr;
    // Kind 0 asks for the plain string kind.
    if (kind == 0)
        kind = RecordKind::String;
    M_TAG* node = NewRecord();
    if (node == nullptr)
        return nullptr;
    node->SetKind(kind);
    node->SetSortKey(kind);
    node->SetValue(value);
    PutBody(node, NamedRecordBody(kind, text, value));
    return AddRecord(node);
}

M_TAG* BookRecords::CreateUndatedRecord(std::int32_t kind, std::span<const std::uint8_t> data) {
    M_TAG* node = NewRecord();
    if (node == nullptr)
        return nullptr;
    node->SetKind(kind);
    node->SetSortKey(UndatedKey(kind));
    node->SetValue(0);
    PutBody(node, UndatedRecordBody(kind, data));
    return AddRecord(node);
}

M_TAG* BookRecords::AddChain(M_TAG* first, const std::vector<RecordBody>& bodies,
                             M_TAG* (BookRecords::*newBlock)(M_TAG*)) {
    // Each body is written into the current block. For every body but the last, the next block is
    // made first so that its id can go in the current body's next-id field. For example, three
    // bodies give first → b1 → b2, each block added as it is written.
    M_TAG* block = first;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RecordBody body = bodies[i];
        M_TAG* next = nullptr;
        if (i + 1 < bodies.size()) {
            next = (this->*newBlock)(nullptr);
            if (next == nullptr) {
                // At i == 0 nothing is added yet; after that, the part already added is dropped as
                // a chain.
                if (i > 0)
                    DeleteObjectChain(first);
                return nullptr; // slots handed out but not added are written as free
            }
            SetBodyNextId(body, next->id);
        }
        PutBody(block, body);
        AddRecord(block);
        block = next;
    }
    return first;
}

M_TAG* BookRecords::CreateString(std::u16string_view text, std::size_t limit, std::int32_t kind) {
    if (text.empty())
        return nullptr;
    std::vector<RecordBody> bodies = StringBlockBodies(text, limit, kind);
    // Room for every block is checked before the first slot is taken.
    if (!HasRoomFor(std::ssize(bodies)))
        return nullptr;
    M_TAG* first = NewRecord();
    if (first == nullptr)
        return nullptr;
    first->SetKind(kind);
    first->SetSortKey(kind);
    first->SetValue(0);
    return AddChain(first, bodies, &BookRecords::NewStringBlock);
}

M_TAG* BookRecords::NewStringBlock(M_TAG* previous) {
    M_TAG* node = NewRecord();
    if (node == nullptr)
        return nullptr;
    node->SetKind(RecordKind::StringContinuation);
    node->SetSortKey(RecordKind::StringContinuation);
    node->SetValue(0);
    RecordBody body{};
    PutU32(body, 0, RecordKind::StringContinuation);
    PutBody(node, body);
    // A previous block that has a body is pointed at the new one. AddChain passes null and sets
    // the link in the body it writes.
    if (std::span<std::uint8_t> before = BodyOf(previous); !before.empty()) {
        SetBodyNextId(before, node->id);
        previous->MarkDirty();
    }
    return node;
}

M_TAG* BookRecords::AddObjectBlocks(std::span<const std::uint8_t> data, std::int32_t kind,
                                    std::int32_t value, std::int32_t lengthWord) {
    std::vector<RecordBody> bodies = ObjectBlockBodies(kind, data, lengthWord);
    if (!HasRoomFor(std::ssize(bodies)))
        return nullptr;
    M_TAG* first = NewRecord();
    if (first == nullptr)
        return nullptr;
    first->SetKind(kind);
    first->SetSortKey(UndatedKey(kind));
    first->SetValue(value);
    return AddChain(first, bodies, &BookRecords::NewObjectBlock);
}

M_TAG* BookRecords::CreateObject(std::span<const std::uint8_t> data, std::int32_t kind,
                                 std::int32_t value) {
    if (data.empty())
        return nullptr;
    return AddObjectBlocks(data, kind, value, value);
}

M_TAG* BookRecords::CreateObjectFromText(std::u16string_view text, std::int32_t kind,
                                         std::int32_t value) {
    const std::vector<std::uint8_t> bytes = ObjectTextBytes(text);
    return AddObjectBlocks(bytes, kind, value, static_cast<std::int32_t>(bytes.size()));
}

M_TAG* BookRecords::NewObjectBlock(M_TAG* previous) {
    M_TAG* node = NewRecord();
    if (node == nullptr)
        return nullptr;
    node->SetKind(RecordKind::ObjectContinuation);
    node->SetSortKey(UndatedKey(RecordKind::ObjectContinuation));
    node->SetValue(0);
    PutBody(node, ObjectContinuationBody());
    if (std::span<std::uint8_t> before = BodyOf(previous); !before.empty()) {
        SetBodyNextId(before, node->id);
        previous->MarkDirty();
    }
    return node;
}

// --- chains ---------------------------------------------------------------

std::vector<M_TAG*> BookRecords::ChainBlocks(M_TAG* first, std::int32_t continuationKind) {
    std::vector<M_TAG*> blocks;
    if (!InUse(first) || BodyOf(first).empty())
        return blocks;
    blocks.push_back(first);
    // The seen set ends a chain whose next ids loop back, so a damaged file cannot make the walk
    // endless.
    std::unordered_set<std::int32_t> seen{first->id};
    for (M_TAG* block = first;;) {
        const std::int32_t nextId = BodyNextId(BodyOf(block));
        M_TAG* next = nextId != 0 ? records_.SlotNode(nextId) : nullptr;
        // The chain ends at a next id of 0 or at a slot not in use, of another kind, with an empty
        // body, or already seen.
        if (!InUse(next) || next->kind != continuationKind || BodyOf(next).empty() ||
            !seen.insert(nextId).second)
            return blocks;
        blocks.push_back(next);
        block = next;
    }
}

std::u16string BookRecords::GetString(std::int32_t id) {
    std::u16string text;
    M_TAG* first = FindStringRecord(id, RecordKind::String);
    if (first == nullptr)
        return text;
    // The text length comes from the first block. The walk stops early when AppendStringBlock
    // reports true.
    const std::size_t length = StringLength(BodyOf(first));
    for (M_TAG* block : ChainBlocks(first, RecordKind::StringContinuation)) {
        if (AppendStringBlock(BodyOf(block), length, text))
            break;
    }
    return text;
}

std::int64_t BookRecords::StringBlocksToAdd(std::int32_t id, std::u16string_view text,
                                            std::size_t limit) {
    if (text.empty())
        return 0;
    M_TAG* first = FindStringRecord(id, RecordKind::String);
    // The blocks are counted with the existing string's kind, because ReplaceString writes them
    // with that kind.
    const std::int32_t kind = first != nullptr ? first->kind : RecordKind::String;
    const auto needed = std::ssize(StringBlockBodies(text, limit, kind));
    const auto held =
        first != nullptr ? std::ssize(ChainBlocks(first, RecordKind::StringContinuation)) : 0;
    // For example, a text needing 3 blocks over a chain of 2 adds 1. A shorter text adds 0, since
    // surplus blocks are kept.
    return std::max<std::int64_t>(0, needed - held);
}

std::optional<std::int32_t> BookRecords::ReplaceString(std::int32_t id, std::u16string_view text,
                                                       std::size_t limit) {
    M_TAG* first = FindStringRecord(id, RecordKind::String);
    if (text.empty()) {
        // An empty text removes the whole chain and reports id 0, whether or not a string existed.
        if (first != nullptr)
            DeleteObjectChain(first);
        return 0;
    }
    // Every block is had before the first is written: a text is stored
    // whole or not at all.
    if (!HasRoomFor(StringBlocksToAdd(id, text, limit)))
        return std::nullopt;
    if (first == nullptr) {
        M_TAG* made = CreateString(text, limit);
        return made != nullptr ? std::optional(made->id) : std::nullopt;
    }
    const std::vector<M_TAG*> old = ChainBlocks(first, RecordKind::StringContinuation);
    const std::vector<RecordBody> bodies = StringBlockBodies(text, limit, first->kind);
    M_TAG* previous = nullptr;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RecordBody body = bodies[i];
        // Old blocks are reused in chain order before any new block is made.
        if (i < old.size()) {
            // Keeps the link to the old continuation, used or left behind.
            SetBodyNextId(body, BodyNextId(BodyOf(old[i])));
            OverwriteBody(old[i], body);
            previous = old[i];
            continue;
        }
        // A block past the old chain is linked from the one written just before it.
        M_TAG* block = NewStringBlock(previous);
        if (block == nullptr)
            return std::nullopt; // not reached: the room was had above
        PutBody(block, body);
        AddRecord(block);
        previous = block;
    }
    return first->id;
}

std::size_t BookRecords::GetObjectBytes(M_TAG* first, std::span<std::uint8_t> buffer,
                                        std::size_t size) {
    const std::span<std::uint8_t> head = BodyOf(first);
    if (!InUse(first) || head.empty())
        return 0;
    // Size 0 takes the length word of the first block, and a negative word counts as 0.
    if (size == 0)
        size = static_cast<std::size_t>(std::max(GetI32(head, kBodyLengthOffset), 0));
    // The size is capped at the buffer, so a large stored length cannot overrun it.
    size = std::min(size, buffer.size());
    std::size_t copied = 0;
    for (M_TAG* block : ChainBlocks(first, RecordKind::ObjectContinuation)) {
        if (copied >= size)
            break;
        // Each block gives at most kObjectBlockBytes. For example, 120 bytes from 52-byte blocks
        // are copied as 52, 52, then 16.
        const std::size_t take = std::min(kObjectBlockBytes, size - copied);
        const std::span<std::uint8_t> body = BodyOf(block);
        std::copy_n(body.begin() + kBlockDataOffset, take,
                    buffer.begin() + static_cast<std::ptrdiff_t>(copied));
        copied += take;
    }
    return copied;
}

std::optional<std::vector<std::uint8_t>> BookRecords::GetObjectStrings(std::int32_t id,
                                                                       std::size_t size) {
    M_TAG* first = records_.SlotNode(id);
    if (!InUse(first) || BodyOf(first).empty())
        return std::nullopt;
    if (size == 0) {
        // A size read from the file never reaches past the chain that holds it.
        const std::size_t held =
            ChainBlocks(first, RecordKind::ObjectContinuation).size() * kObjectBlockBytes;
        const auto stored =
            static_cast<std::size_t>(std::max(GetI32(BodyOf(first), kBodyLengthOffset), 0));
        size = std::min(stored, held);
    }
    // The vector is zeroed to the full size first, so bytes the chain cannot supply stay 0.
    std::vector<std::uint8_t> bytes(size, 0);
    GetObjectBytes(first, bytes, size);
    return bytes;
}

bool BookRecords::RewriteObject(M_TAG* first, std::span<const std::uint8_t> data,
                                std::optional<std::int32_t> lengthWord) {
    if (!InUse(first) || BodyOf(first).empty())
        return false;
    const std::vector<M_TAG*> old = ChainBlocks(first, RecordKind::ObjectContinuation);
    // At least one block is kept, even for empty data. For example, 105 bytes with 52-byte blocks
    // need (105 + 51) / 52 = 3.
    const std::size_t needed =
        std::max<std::size_t>(1, (data.size() + kObjectBlockBytes - 1) / kObjectBlockBytes);
    // Room is checked only when the object grows.
    if (needed > old.size() && !HasRoomFor(static_cast<std::int64_t>(needed - old.size())))
        return false; // the object stays as it was
    M_TAG* last = nullptr;
    for (std::size_t i = 0; i < needed; ++i) {
        // A new block is linked from the last one written.
        M_TAG* block = i < old.size() ? old[i] : NewObjectBlock(last);
        if (block == nullptr)
            return false;
        const std::span<std::uint8_t> body = BodyOf(block);
        const std::size_t from = std::min(i * kObjectBlockBytes, data.size());
        const std::size_t take = std::min(kObjectBlockBytes, data.size() - from);
        auto at = body.begin() + kBlockDataOffset;
        // The whole payload area is filled first, so the last partial block keeps no old bytes.
        std::fill_n(at, kObjectBlockBytes, kObjectFiller);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), take, at);
        // Only the first block gets the length word, and only when one is given; SetObjectBytes
        // leaves the stored word as it was.
        if (i == 0 && lengthWord)
            PutI32(body, kBodyLengthOffset, *lengthWord);
        block->MarkDirty();
        if (i >= old.size())
            AddRecord(block);
        last = block;
    }
    // The old blocks from the first unused one onward are passed to DeleteObjectChain.
    if (needed < old.size())
        DeleteObjectChain(old[needed]);
    // Clearing the last block's next id cuts it from whatever followed it.
    SetBodyNextId(BodyOf(last), 0);
    last->MarkDirty();
    return true;
}

bool BookRecords::SetObjectBytes(M_TAG* first, std::span<const std::uint8_t> data) {
    return RewriteObject(first, data, std::nullopt);
}

bool BookRecords::SetObjectText(M_TAG* first, std::u16string_view text) {
    const std::vector<std::uint8_t> bytes = ObjectTextBytes(text);
    return RewriteObject(first, bytes, static_cast<std::int32_t>(bytes.size()));
}

// --- finding and listing --------------------------------------------------

M_TAG* BookRecords::FindRecordByValue(std::int32_t kind, std::int32_t value) {
    // A kind with no records skips both the run and the walk.
    if (CountRecords(kind) == 0)
        return nullptr;
    // When the run under the kind's key holds every record of the kind, only that run is searched.
    if (const auto run = WholeRunOfKind(kind)) {
        const auto found = std::find_if(
            run->begin(), run->end(), [value](const M_TAG* node) { return node->value == value; });
        return found != run->end() ? *found : nullptr;
    }
    // Otherwise the whole list after the head is walked.
    for (M_TAG* node = records_.Head()->next; node != nullptr; node = node->next) {
        if (!node->IsFree() && node->kind == kind && node->value == value)
            return node;
    }
    return nullptr;
}

M_TAG* BookRecords::FindRecordById(std::int32_t id, std::int32_t kind) {
    if (id == 0)
        return nullptr;
    M_TAG* node = records_.SlotNode(id);
    // The kind check keeps a reused slot of another kind from matching.
    return InUse(node) && node->kind == kind ? node : nullptr;
}

M_TAG* BookRecords::FindStringRecord(std::int32_t id, std::int32_t kind) {
    M_TAG* node = records_.FindByIdFrom(id, nullptr);
    return node != nullptr && node->kind == kind ? node : nullptr;
}

M_TAG* BookRecords::GetStringMarker() {
    // The cached reference is used only while it still resolves to a marker in use. Otherwise the
    // marker is looked for, then made.
    if (M_TAG* cached = records_.Resolve(stringMarker_);
        InUse(cached) && cached->kind == RecordKind::StringMarker)
        return cached;
    M_TAG* marker = FirstRecordOfKind(RecordKind::StringMarker);
    if (marker == nullptr)
        marker = CreateNamedRecord(kStringMarkerText, RecordKind::StringMarker, 0);
    // When no marker can be found or made, the list head is returned and nothing is cached.
    if (marker == nullptr)
        return records_.Head();
    stringMarker_ = records_.RefOf(marker);
    return marker;
}

std::vector<M_TAG*> BookRecords::RecordsWithKey(std::int32_t key) {
    std::vector<M_TAG*> found;
    // The walk runs from the first node with the key and stops at the last one.
    M_TAG* last = records_.LastWithKey(key);
    for (M_TAG* node = records_.FirstWithKey(key); node != nullptr; node = node->next) {
        found.push_back(node);
        if (node == last)
            break;
    }
    return found;
}

std::int32_t BookRecords::CountRecords(std::int32_t kind) {
    return records_.CountOfKind(kind).Total();
}

M_TAG* BookRecords::FirstRecordOfKind(std::int32_t kind) {
    if (CountRecords(kind) == 0)
        return nullptr;
    if (const auto run = WholeRunOfKind(kind))
        return run->front();
    return records_.FindFirstOfKind(kind);
}

// Records of most kinds lie together under their kind as the sort key: when
// that run holds every record of the kind (by the index's count), it is the
// list of them in order; nullopt when some lie elsewhere.
std::optional<std::vector<M_TAG*>> BookRecords::WholeRunOfKind(std::int32_t kind) {
    // The total comes from the index's count for the kind.
    const std::size_t total = static_cast<std::size_t>(CountRecords(kind));
    std::vector<M_TAG*> found;
    found.reserve(total);
    for (M_TAG* node : RecordsWithKey(kind))
        if (!node->IsFree() && node->kind == kind)
            found.push_back(node);
    // A mismatch means some records of the kind lie outside the run, and the callers then walk the
    // whole list.
    if (found.size() != total)
        return std::nullopt;
    return found;
}

std::vector<M_TAG*> BookRecords::GetRecordArray(std::int32_t kind) {
    if (CountRecords(kind) == 0)
        return {};
    if (auto run = WholeRunOfKind(kind))
        return std::move(*run);
    std::vector<M_TAG*> found;
    for (M_TAG* node = records_.Head()->next; node != nullptr; node = node->next) {
        if (!node->IsFree() && node->kind == kind)
            found.push_back(node);
    }
    return found;
}

std::vector<M_TAG*> BookRecords::GetRecordRun(std::int32_t kind) {
    std::vector<M_TAG*> run;
    M_TAG* node = records_.Head()->next;
    // Free slots and smaller kinds are skipped. Then only the first unbroken run of the kind is
    // taken, and records after a break are not.
    while (node != nullptr && (node->IsFree() || node->kind < kind))
        node = node->next;
    for (; node != nullptr && !node->IsFree() && node->kind == kind; node = node->next)
        run.push_back(node);
    return run;
}

// --- deleting -------------------------------------------------------------

bool BookRecords::DropRecord(M_TAG* node) {
    // Only a node of this list that is not already free can be dropped, so a second drop is
    // refused.
    if (node == nullptr || node->owner != &records_ || node->IsFree())
        return false;
    if (std::span<std::uint8_t> body = BodyOf(node); !body.empty())
        PutU32(body, 0, 0);
    node->MarkDirty();
    records_.FreeNode(node);
    return true;
}

bool BookRecords::DeleteObjectChain(M_TAG* first) {
    if (!InUse(first))
        return false;
    // Whether the record heads a chain is read from its own body. A record that heads no chain is
    // dropped alone.
    const std::int32_t continuationKind = ContinuationKindOf(first);
    const std::vector<M_TAG*> blocks =
        continuationKind != 0 ? ChainBlocks(first, continuationKind) : std::vector<M_TAG*>{first};
    for (M_TAG* block : blocks)
        DropRecord(block);
    return true;
}

bool BookRecords::DeleteObjectById(std::int32_t id) {
    if (id == 0)
        return false;
    // Id 0 is refused before any lookup.
    return DeleteObjectChain(records_.FindById(id));
}

void BookRecords::DeleteRecordsOfKind(std::int32_t kind) {
    for (M_TAG* node : GetRecordArray(kind)) {
        if (!node->IsFree()) // not already gone with an earlier chain
            DeleteObjectChain(node);
    }
}

void BookRecords::DeleteStringNamedAt(M_TAG* node, std::size_t offset) {
    const std::span<std::uint8_t> body = BodyOf(node);
    if (body.empty())
        return;
    // The id is cleared in the body even when no string was found, so the record no longer names
    // the chain.
    if (const std::int32_t id = GetI32(body, offset); id != 0)
        DeleteObjectChain(FindStringRecord(id, RecordKind::String));
    PutI32(body, offset, 0);
}

bool BookRecords::DeleteRecord(M_TAG* node) {
    if (node == nullptr || node->owner != &records_ || node->IsFree())
        return false;
    // An event names its memo string at 56. An institution names two objects, at 52 and 56, and
    // each id goes through DeleteObjectById, which ignores 0.
    if (IsEventKind(node->kind)) {
        DeleteStringNamedAt(node, kMemoIdOffset);
    } else if (node->kind == RecordKind::Institution && !BodyOf(node).empty()) {
        DeleteObjectById(GetI32(BodyOf(node), kInstitutionTextOffset));
        DeleteObjectById(GetI32(BodyOf(node), kMemoIdOffset));
    }
    // The record itself is dropped last, after the chains it names.
    return DropRecord(node);
}

} // namespace zl
