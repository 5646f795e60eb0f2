/*
 * Sends message-box requests to one presenter function held in a static. SetMessagePresenter
 * replaces it; HeldMessages answers Ok while it lives; ScriptedResponder answers from queued
 * steps. The last two each restore, when they end, the presenter they found when they began, so
 * nested ones must end in reverse order. PresentMessage writes to stderr when there is no
 * presenter or the run is unattended, then asks the presenter, or answers Closed without one.
 */
#include "platform/MessageHook.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace zl::platform {
namespace {
MessagePresenter& CurrentPresenter() {
    static MessagePresenter presenter;
    return presenter;
}
bool& UnattendedFlag() {
    static bool unattended = false;
    return unattended;
}
} // namespace

std::string DiagnosticText(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

void SetMessagePresenter(MessagePresenter presenter) {
    CurrentPresenter() = std::move(presenter);
}

HeldMessages::HeldMessages() : earlier_(CurrentPresenter()) {
    CurrentPresenter() = [](const MessageRequest&) { return MessageAnswer::Ok; };
}

HeldMessages::~HeldMessages() {
    CurrentPresenter() = std::move(earlier_);
}

void SetUnattended(bool unattended) {
    UnattendedFlag() = unattended;
}

bool Unattended() {
    return UnattendedFlag();
}

MessageAnswer PresentMessage(const MessageRequest& request) {
    // Unattended runs still ask the presenter after printing; only a missing presenter skips it.
    if (!CurrentPresenter() || Unattended())
        std::fprintf(stderr, "[%s] %s\n", DiagnosticText(request.caption).c_str(),
                     DiagnosticText(request.text).c_str());
    if (CurrentPresenter())
        return CurrentPresenter()(request);
    return MessageAnswer::Closed;
}

ScriptedResponder::ScriptedResponder(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)), previous_(CurrentPresenter()) {
    // The lambda keeps `this`, so the responder must outlive every message shown while it is
    // installed.
    SetMessagePresenter([this](const MessageRequest& r) { return Answer(r); });
}

ScriptedResponder::~ScriptedResponder() {
    // The presenter is restored before leftover steps are reported, so the failure handler's own
    // messages reach the earlier presenter.
    SetMessagePresenter(previous_);
    if (!script_.empty())
        Fail(std::to_string(script_.size()) + " scripted answer(s) never asked for");
}

ScriptedResponder& ScriptedResponder::Expect(MessageAnswer answer, std::u16string mustContain) {
    script_.push_back({answer, std::move(mustContain)});
    return *this;
}

MessageAnswer ScriptedResponder::Answer(const MessageRequest& request) {
    // Recorded before any check, so unscripted questions also appear in Asked.
    asked_.push_back(request);
    if (watch_)
        watch_(request);
    if (script_.empty()) {
        Fail("unscripted message: " + DiagnosticText(request.text));
        return MessageAnswer::Closed;
    }
    Step step = script_.front();
    script_.pop_front();
    // A text mismatch is reported, yet the step is still used up and its answer returned.
    if (!step.mustContain.empty() && request.text.find(step.mustContain) == std::u16string::npos)
        Fail("message \"" + DiagnosticText(request.text) + "\" lacks \"" +
             DiagnosticText(step.mustContain) + "\"");
    return step.answer;
}

void ScriptedResponder::Fail(const std::string& what) {
    if (onFailure_) {
        onFailure_(what);
        return;
    }
    std::fprintf(stderr, "ScriptedResponder: %s\n", what.c_str());
    // With no handler, any scripted failure ends the process.
    std::abort();
}

} // namespace zl::platform
