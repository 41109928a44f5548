// Every program answers --help and --version without touching a port, a
// window or a settings file.
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using zumo::test::ChildResult;
using zumo::test::ChildStream;
using zumo::test::runChild;

// The program's answer to `option` on stdout; stderr is not looked at.
ChildResult answer(const char *program, const char *option)
{
    return runChild({.argv = {program, option}, .err = ChildStream::Discard}, std::chrono::seconds(20));
}

struct ProgramCase {
    const char *name;
    const char *path;
    const char *version;
};

const ProgramCase kPrograms[] = {
    {"zumow", ZUMOW_PATH, "zumow 1.2.0"},
    {"norvisim", NORVISIM_PATH, "norvisim 1.2.0"},
    {"Dalvex", DALVEX_PATH, "Dalvex 1.2.0"},
};

class ProgramAnswers : public testing::TestWithParam<ProgramCase> { };

TEST_P(ProgramAnswers, HelpAndVersion)
{
    const ChildResult help = answer(GetParam().path, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage:", 0), 0u) << help.output;
    const ChildResult version = answer(GetParam().path, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind(GetParam().version, 0), 0u) << version.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramAnswers, testing::ValuesIn(kPrograms),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
