// Every program answers --help and --version without touching a port, a
// window or a settings file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Output {
    int status;
    std::string out;
};

Output run(const std::string &command)
{
    Output r{-1, {}};
    FILE *pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return r;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        r.out += buffer.data();
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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

class ProgramAnswers : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramAnswers, HelpAndVersion)
{
    const std::string program = std::string("\"") + GetParam().path + "\"";
    const Output help = run(program + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << help.out;
    const Output version = run(program + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(GetParam().version, 0), 0u) << version.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramAnswers, testing::ValuesIn(kPrograms),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
