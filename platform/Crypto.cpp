/*
 * Computes SHA-1 digests with Qt's hash class and hands out random seeds and bytes. These come
 * from the system's generator unless SetRepeatableRandom has seeded a std::minstd_rand. RandomSeed
 * and RandomBytes share that one generator as a function-local static, so the same seed and the
 * same order of calls give the same values again.
 */
#include "platform/Crypto.h"

#include <optional>
#include <random>

#include <QCryptographicHash>
#include <cerrno>
#include <sys/random.h>

namespace zl::platform {

Sha1Value Sha1(std::span<const std::uint8_t> bytes) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qsizetype>(bytes.size())));
    const QByteArray result = hash.result();
    Sha1Value value{};
    // Qt's SHA-1 result holds 20 bytes, which is the size of Sha1Value.
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<std::uint8_t>(result[static_cast<qsizetype>(i)]);
    return value;
}

namespace {
std::optional<std::minstd_rand>& Repeatable() {
    static std::optional<std::minstd_rand> generator;
    return generator;
}
} // namespace

void SetRepeatableRandom(std::optional<std::uint32_t> seed) {
    if (seed)
        Repeatable().emplace(*seed);
    else
        Repeatable().reset();
}

std::uint32_t RandomSeed() {
    if (Repeatable())
        return static_cast<std::uint32_t>((*Repeatable())());
    return std::random_device{}();
}

bool RandomBytes(std::span<std::uint8_t> out) {
    if (Repeatable()) {
        // Each byte keeps only the low eight bits of one generator output.
        for (std::uint8_t& b : out)
            b = static_cast<std::uint8_t>((*Repeatable())());
        return true;
    }
    std::size_t done = 0;
    // getrandom may fill less than was asked, so the loop continues from where it stopped. An
    // interrupted call is retried, and any other error returns false with the buffer only partly
    // filled.
    while (done < out.size()) {
        const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace zl::platform
