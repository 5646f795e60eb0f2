/*
 * For as long as it lives, the program's file dialogs are answered from a queue, in the order set
 * by Answer. Every request is kept in asked, whether answered or not. The destructor checks that
 * every answer was used and puts back the presenter that was installed before.
 */
#pragma once

// The program's file dialogs answered by a test, in turn, keeping what they
// were asked.
#include "tests/support/TestSupport.h"
#include "ui/dialogs/FileDialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zl::test {

class DialogScript {
public:
    DialogScript() {
        // The presenter captures this, so the object must outlive every dialog shown while it is
        // installed.
        previous_ = SetFileDialogPresenter([this](QWidget*, const FileDialogRequest& request) {
            asked.push_back(request);
            if (answers_.empty()) {
                // A dialog with no answer left fails the test, gets no path and is still recorded
                // in asked.
                ADD_FAILURE() << "unscripted file dialog: " << Utf8(request.title);
                return std::optional<std::u16string>();
            }
            std::optional<std::u16string> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    ~DialogScript() {
        EXPECT_TRUE(answers_.empty()) << "a file dialog was not asked";
        SetFileDialogPresenter(std::move(previous_));
    }
    // Copying is deleted because the installed presenter points at this object.
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    // Queuing nullopt gives that dialog no path. Returning *this lets answers chain.
    DialogScript& Answer(std::optional<std::u16string> path) {
        answers_.push_back(std::move(path));
        return *this;
    }
    std::vector<FileDialogRequest> asked;

private:
    std::deque<std::optional<std::u16string>> answers_;
    FileDialogPresenter previous_;
};

} // namespace zl::test
