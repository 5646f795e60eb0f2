#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zl {

// What a long job in the core tells whoever waits on it, with no widget in
// sight: how far it is, and the moment it starts to write. Either call may be
// empty (nobody listens).
struct JobReport {
    // Called as the job starts each of its stages: what it does now, and how
    // many steps the stage takes (its steps count from 0 again; 0 for a stage
    // that only tells it is still going).
    std::function<void(std::u16string_view caption, std::int64_t total)> stage;
    // Called now and then with the steps done so far; returns false when the
    // one who waits asks the job to stop. A job asks only while it has written
    // nothing, and then stops with nothing changed.
    std::function<bool(std::int64_t done)> step;
    // Called once, just before the job writes its first byte or record; from
    // then on the job runs to its end (or undoes itself whole).
    std::function<void()> beginWriting;
};

// The job's step: true to go on (always, when nobody listens).
inline bool ReportStep(const JobReport& report, std::int64_t done) {
    return !report.step || report.step(done);
}

inline void ReportStage(const JobReport& report, std::u16string_view caption, std::int64_t total) {
    if (report.stage)
        report.stage(caption, total);
}

inline void ReportWriting(const JobReport& report) {
    if (report.beginWriting)
        report.beginWriting();
}

} // namespace zl
