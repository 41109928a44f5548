// Placeholder until the progress windows land: a view that shows nothing.
#include "progress_window.h"

namespace zumo::progress {
namespace {
class SilentView final : public ProgressView {
public:
    void updateProgress(unsigned, long) override {}
    void showFileName(std::string_view) override {}
    void pump() override {}
};
} // namespace

std::unique_ptr<ProgressView> createProgressView(const engine::TransferSettings &,
                                                 std::atomic<std::uint8_t> &, void *, int &result)
{
    result = 0;
    return std::make_unique<SilentView>();
}
} // namespace zumo::progress
