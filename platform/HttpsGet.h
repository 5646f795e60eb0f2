#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace zl::platform {

struct HttpsGetOptions {
    int timeoutMilliseconds = 15000;
    std::int64_t bodyLimit = 64 * 1024;
    // Certificates in PEM form trusted beside the system's for this request.
    std::vector<std::string> extraCertificatesPem;
};

struct HttpsGetResult {
    enum class Outcome { Received, Failed, TimedOut, TooLarge, InsecureRedirect };
    Outcome outcome = Outcome::Failed;
    int status = 0; // the HTTP status when an answer came
    std::vector<std::uint8_t> body;
    std::u16string error; // what went wrong, for the user
};

// One GET of an https address in the event loop: the certificate is
// verified, every redirect must stay on https, the answer may take at most
// the timeout and its body at most the limit. The callback runs once, from
// the event loop; destroying the object first cancels the request without it.
class HttpsGet : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const HttpsGetResult&)>;

    explicit HttpsGet(QObject* parent = nullptr);
    ~HttpsGet() override;

    // False (and no callback) for an address that is not https or while a
    // request runs.
    bool Start(const std::u16string& url, const HttpsGetOptions& options, Done done);
    bool Running() const { return reply_ != nullptr; }

private:
    void ReadSome();
    void Finish();
    void Stop(HttpsGetResult::Outcome outcome, std::u16string error);

    QNetworkAccessManager* network_;
    QTimer* timer_;
    QNetworkReply* reply_ = nullptr;
    HttpsGetOptions options_;
    Done done_;
    HttpsGetResult result_;
};

} // namespace zl::platform
