// RecordingView: a progress view that records what a machine showed it, and
// lets a test act at each pump (the machine's "let the window breathe"
// call), for instance to press Abort in the middle of a run.
#pragma once

#include "progress_view.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zumo::test {

class RecordingView final : public core::ProgressView {
public:
    void updateProgress(unsigned current, long total) override { updates.emplace_back(current, total); }
    void showFileName(std::string_view name) override { fileName = name; }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }

    std::vector<std::pair<unsigned, long>> updates; // (current, total) as shown
    std::string fileName;                           // the last name shown
    unsigned pumps = 0;
    std::function<void(unsigned pumps)> onPump; // called with the count so far
};

} // namespace zumo::test
