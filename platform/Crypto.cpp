#include "platform/Crypto.h"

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
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<std::uint8_t>(result[static_cast<qsizetype>(i)]);
    return value;
}

bool RandomBytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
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
