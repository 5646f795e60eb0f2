#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace zl::platform {

// The button sets of the message box.
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageIcon { Information, Warning, Stop, Question };
enum class MessageAnswer { Ok, Yes, No, Cancel, Closed };

struct MessageRequest {
    std::u16string text;
    std::u16string caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::Information;
};

// Whoever answers questions: the window system's box in the program, a
// scripted responder in tests. Without one, the message goes to stderr and
// the answer is Closed.
using MessagePresenter = std::function<MessageAnswer(const MessageRequest&)>;

void SetMessagePresenter(MessagePresenter presenter);
MessageAnswer PresentMessage(const MessageRequest& request);

// While one lives, every message is answered Ok without being shown (the
// saves after a failure the user has been told of); the presenter before it
// comes back at its end.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

private:
    MessagePresenter earlier_;
};

// While set, nobody is there to answer (the run is ending on a signal):
// every message is also written to standard error, and a presenter that
// would wait for a person answers Closed at once.
void SetUnattended(bool unattended);
bool Unattended();

// Answers questions from a script, in order. A question nobody scripted, or a
// script left unanswered when the responder ends, is reported to the failure
// handler (by default: print and abort).
class ScriptedResponder {
public:
    using FailureHandler = std::function<void(const std::string& what)>;

    explicit ScriptedResponder(FailureHandler onFailure = {});
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // The next question is answered with `answer`; when `mustContain` is not
    // empty the question's text must contain it.
    ScriptedResponder& Expect(MessageAnswer answer, std::u16string mustContain = {});

    // `watch` sees each question as it is shown, before it is answered.
    void WatchEach(std::function<void(const MessageRequest&)> watch) { watch_ = std::move(watch); }

    // Every question asked so far, answered or not.
    const std::deque<MessageRequest>& Asked() const { return asked_; }
    std::size_t Pending() const { return script_.size(); }

private:
    struct Step {
        MessageAnswer answer;
        std::u16string mustContain;
    };
    MessageAnswer Answer(const MessageRequest& request);
    void Fail(const std::string& what);

    FailureHandler onFailure_;
    std::function<void(const MessageRequest&)> watch_;
    std::deque<Step> script_;
    std::deque<MessageRequest> asked_;
    MessagePresenter previous_;
};

// UTF-8 form of a UTF-16 text, for diagnostics.
std::string DiagnosticText(const std::u16string& text);

} // namespace zl::platform
