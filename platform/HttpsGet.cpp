/*
 * Runs one https GET at a time through a Qt network manager. Start builds the request with peer
 * verification and any extra certificates, vets each redirect and starts a single-shot timer.
 * ReadSome appends each chunk up to the size limit, and Finish decides how the request ended.
 * Every ending goes through Stop, which detaches and aborts the reply, clears reply_ so later
 * signals and the timer do nothing, and calls the callback once with the result moved out. A
 * non-null reply_ is what marks a request as running.
 */
#include "platform/HttpsGet.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace zl::platform {
namespace {

QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsHttps(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
}

QSslConfiguration TlsFor(const HttpsGetOptions& options) {
    // The default configuration brings the system's trusted certificates; the extra ones are added
    // to them, not put in their place.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    for (const std::string& pem : options.extraCertificatesPem)
        tls.addCaCertificates(QSslCertificate::fromData(
            QByteArray(pem.data(), static_cast<qsizetype>(pem.size())), QSsl::Pem));
    return tls;
}

} // namespace

HttpsGet::HttpsGet(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // A timeout after the request has stopped does nothing, because Stop returns at once when
    // reply_ is null.
    connect(timer_, &QTimer::timeout, this,
            [this] { Stop(HttpsGetResult::Outcome::TimedOut, u"サーバーから応答がありません。"); });
}

HttpsGet::~HttpsGet() {
    if (reply_ != nullptr) {
        // Disconnecting first keeps the signals raised by abort from reaching a dying object, so
        // the callback never runs.
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool HttpsGet::Start(const std::u16string& url, const HttpsGetOptions& options, Done done) {
    const QUrl address(Q(url), QUrl::StrictMode);
    // Refused before any member changes, so a running request keeps its options and callback.
    if (reply_ != nullptr || !IsHttps(address))
        return false;
    options_ = options;
    done_ = std::move(done);
    result_ = {};
    QNetworkRequest request(address);
    request.setSslConfiguration(TlsFor(options_));
    // With this policy Qt waits for redirectAllowed before following a redirect, which lets the
    // lambda below decide each hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (IsHttps(target))
            emit reply_->redirectAllowed();
        else
            Stop(HttpsGetResult::Outcome::InsecureRedirect,
                 u"https ではないアドレスへの転送は受け付けません。");
    });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpsGet::ReadSome);
    connect(reply_, &QNetworkReply::finished, this, &HttpsGet::Finish);
    // One timer covers the whole request, body included; arriving chunks do not restart it.
    timer_->start(options_.timeoutMilliseconds);
    return true;
}

void HttpsGet::ReadSome() {
    if (reply_ == nullptr)
        return;
    const QByteArray chunk = reply_->readAll();
    // The limit is checked before appending. With the default 65536, 60000 bytes held and a
    // 6000-byte chunk make 66000, which stops with TooLarge; exactly 65536 is accepted.
    if (static_cast<std::int64_t>(result_.body.size() + static_cast<std::size_t>(chunk.size())) >
        options_.bodyLimit) {
        Stop(HttpsGetResult::Outcome::TooLarge, u"受け取ったデータが大きすぎます。");
        return;
    }
    result_.body.insert(result_.body.end(), chunk.begin(), chunk.end());
}

void HttpsGet::Finish() {
    if (reply_ == nullptr)
        return;
    // Remaining data is drained first. ReadSome may itself stop the request for size, hence the
    // second null test.
    ReadSome();
    if (reply_ == nullptr)
        return;
    result_.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status is an answer; anything else that went wrong is a failure.
    const QNetworkReply::NetworkError error = reply_->error();
    // A status above zero means the server answered. Errors from ContentAccessDenied up still
    // count as an answer, so a 404 ends as Received with status 404, while connection errors below
    // it end as Failed.
    const bool answered = result_.status > 0 && (error == QNetworkReply::NoError ||
                                                 error >= QNetworkReply::ContentAccessDenied);
    if (answered)
        Stop(HttpsGetResult::Outcome::Received, {});
    else
        Stop(HttpsGetResult::Outcome::Failed, reply_->errorString().toStdU16String());
}

void HttpsGet::Stop(HttpsGetResult::Outcome outcome, std::u16string error) {
    if (reply_ == nullptr)
        return;
    timer_->stop();
    QNetworkReply* reply = reply_;
    // reply_ is cleared before abort so that any signal or timer firing from here on finds nothing
    // running.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    // deleteLater, because Stop may run inside one of the reply's own signals.
    reply->deleteLater();
    result_.outcome = outcome;
    result_.error = std::move(error);
    if (outcome != HttpsGetResult::Outcome::Received)
        result_.body.clear();
    // The callback may start the next request or destroy this object.
    Done done = std::move(done_);
    done_ = nullptr;
    // done_ and result_ are moved into locals, so the callback can start a new request or delete
    // this object without touching state it still needs.
    HttpsGetResult result = std::move(result_);
    if (done)
        done(result);
}

} // namespace zl::platform
