// Every input kept in tests/fuzz_regressions/<target>/ runs through the same
// entry point as its fuzzer and must end with one of that entry's result
// codes (the sanitizer builds also catch what the fuzzer caught).
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace zumo::fuzz {
namespace {

namespace fs = std::filesystem;

struct SavedInput {
    std::string target; // options, fld, receive
    fs::path file;
};

std::vector<SavedInput> savedInputs()
{
    std::vector<SavedInput> inputs;
    for (const char *target : {"options", "fld", "receive"}) {
        const fs::path dir = fs::path(ZUMO_FUZZ_REGRESSIONS_DIR) / target;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto &f : files)
            inputs.push_back({target, f});
    }
    return inputs;
}

std::string rowName(const testing::TestParamInfo<SavedInput> &info)
{
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class SavedFuzzInput : public testing::TestWithParam<SavedInput> { };

TEST_P(SavedFuzzInput, EndsWithAResultCodeOfItsEntry)
{
    std::ifstream in(GetParam().file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string &target = GetParam().target;
    if (target == "options") {
        // The reader's faults and the checks before sending.
        const int code = fuzzOptionString(bytes.data(), bytes.size());
        EXPECT_TRUE(code >= 0 && code < 100) << code;
    } else if (target == "fld") {
        EXPECT_TRUE((std::set<int>{0, 1, 8}).count(fuzzFieldDefinitions(bytes.data(), bytes.size())));
    } else {
        const std::set<int> codes{0, 2, 51, 53, 70, 71, 72, 77, 90};
        const int code = fuzzReceive(bytes.data(), bytes.size());
        EXPECT_TRUE(codes.count(code)) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Saved, SavedFuzzInput, testing::ValuesIn(savedInputs()), rowName);

} // namespace
} // namespace zumo::fuzz
