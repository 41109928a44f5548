// zumow from the outside: usage, the failure path (Er_ name, exit status,
// port hints), --json parsed by a real JSON reader, and ZUMO_TRACE.
#include "norvisim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The process's environment block, walked by environmentWith to find every ZUMO_ variable to drop.
extern char **environ;

namespace zumo::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit by itself in time
    std::string out;
    std::string err;
};

// This process's environment without any ZUMO_ variable, plus `extra`
// ("NAME=value").
ChildEnvironment environmentWith(const std::vector<std::string> &extra)
{
    // Starting from the inherited environment and then removing names means a ZUMO_ setting in the
    // shell running the tests cannot change what zumow does in a case.
    ChildEnvironment env = ChildEnvironment::inherited();
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZUMO_", 5) == 0)
            env.unset(std::string(*e, std::strcspn(*e, "=")));
    // Extra entries are applied after the removal, so a case can set a ZUMO_ variable again; for
    // an entry without '=', find gives npos, npos + 1 wraps to 0, and the whole entry becomes both
    // name and value.
    for (const std::string &entry : extra) {
        const std::size_t equals = entry.find('=');
        env.set(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return env;
}

// Runs zumow in `dir` with `args`; killed and reported as -1 after 30 s.
Outcome runZumow(const fs::path &dir, const std::vector<std::string> &args, const std::vector<std::string> &extraEnv,
    bool asNobody = false)
{
    // argv[0] is the zumow binary's path fixed at build time; the case's arguments follow
    // unchanged.
    std::vector<std::string> argv{ZUMOW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // asNobody is passed through as given; only the permission test sets it, and only when running
    // as root.
    const ChildResult run = runChild(
        {.argv = std::move(argv), .environment = environmentWith(extraEnv), .workDir = dir, .asNobody = asNobody},
        std::chrono::seconds(30));
    return {run.exitCode, run.output, run.errors};
}

// Each test gets its own fresh temporary folder, which is also zumow's working directory, so files
// written there such as DATA.TXT are found by their bare names.
class ZumowProgram : public testing::Test {
protected:
    const fs::path &dir() const { return m_tmp.path(); }
    TempDir m_tmp;
};

// -- usage -----------------------------------------------------------------

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
};

// Makes gtest print the row's name rather than a byte dump of the struct when a case fails.
void PrintTo(const UsageCase &row, std::ostream *os) { *os << row.name; }

class ZumowUsage : public ZumowProgram, public testing::WithParamInterface<UsageCase> { };

// Both rows end without a file name; status 9 is the Er_OPTION code, and standard output must stay
// completely empty.
TEST_P(ZumowUsage, NoOptionStringGivesAUsageLineAndTheOptionCode)
{
    const Outcome r = runZumow(dir(), GetParam().args, {});
    EXPECT_EQ(r.status, 9) << "Er_OPTION";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: zumow [--json] [OPTION]... FILE [+R|-R]\n");
}

const UsageCase kUsageCases[] = {
    {"no_arguments", {}},
    {"json_alone", {"--json"}},
};

// The row's name becomes the test name's suffix, for example
// Cases/ZumowUsage.NoOptionStringGivesAUsageLineAndTheOptionCode/json_alone, so names must be
// unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZumowUsage, testing::ValuesIn(kUsageCases), [](const auto &row) { return std::string(row.param.name); });

// -- the failure path ------------------------------------------------------

struct FailureCase {
    const char *name;
    std::vector<std::string> args;
    const char *device; // ZUMO_COM4 under the test directory ("" for none)
    int code;
    std::string stdoutText;
    std::vector<std::string> stderrLines; // "@" stands for the device path
};

void PrintTo(const FailureCase &row, std::ostream *os) { *os << row.name; }

class ZumowFailure : public ZumowProgram, public testing::WithParamInterface<FailureCase> { };

// Only the first "@" is replaced, for example "zumow: @ is in use by another program" gets the
// device path; a line without "@" comes back unchanged.
std::string withDevice(std::string text, const std::string &device)
{
    if (const auto at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, device);
    return text;
}

TEST_P(ZumowFailure, PrintsTheNameAndExitsWithTheCode)
{
    const FailureCase &c = GetParam();
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    // The path is used only when the row names a device: "none" is never created, and "held" is
    // made below.
    const std::string device = (dir() / c.device).string();
    std::vector<std::string> env;
    if (*c.device != '\0')
        env.push_back("ZUMO_COM4=" + device);

    // A device held by another program: a pty with its lock taken.
    int master = -1;
    int holder = -1;
    // The device path becomes a symlink to a pseudo-terminal's slave, opened here and locked with
    // an exclusive flock, so zumow finds it open and locked; the row expects the "in use" hint.
    if (std::string(c.device) == "held") {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // Both grantpt and unlockpt must succeed before the slave that ptsname names can be
        // opened.
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        fs::create_symlink(::ptsname(master), device);
        holder = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    // The lock stays held for the whole run; the descriptors are closed only after the checks.
    const Outcome r = runZumow(dir(), c.args, env);
    EXPECT_EQ(r.status, c.code);
    EXPECT_EQ(r.out, c.stdoutText);
    // Each expected line gets its own newline, so standard error must match exactly, with nothing
    // before, between or after the lines.
    std::string expected;
    for (const std::string &line : c.stderrLines)
        expected += withDevice(line, device) + "\n";
    EXPECT_EQ(r.err, expected);
    // Closing holder drops the flock and closing master ends the pty; both stay -1 in rows that
    // did not create them.
    if (holder >= 0)
        ::close(holder);
    if (master >= 0)
        ::close(master);
}

// Each row expects the code as the exit status and the name alone on standard output; standard
// error gives the name, code and meaning first, then a line about the given input. +p100 fails as
// an option (9), while +p0 passes that check and fails only when the port is opened (75).
const FailureCase kFailureCases[] = {
    {"unknown_option", {"+Z", "DATA.TXT"}, "", 9, "Er_OPTION\n",
        {"zumow: Er_OPTION (9): the option string or the port settings are invalid",
            "zumow: \"+Z\": unknown option; the options are A B C F I L N P R T V X Y ! # ?"}},
    {"unknown_option_with_argument", {"+F5", "+Z1", "DATA.TXT"}, "", 9, "Er_OPTION\n",
        {"zumow: Er_OPTION (9): the option string or the port settings are invalid",
            "zumow: \"+Z1\": unknown option; the options are A B C F I L N P R T V X Y ! # ?"}},
    {"speed_not_in_table", {"+b12345", "+F5", "DATA.TXT"}, "", 9, "Er_OPTION\n",
        {"zumow: Er_OPTION (9): the option string or the port settings are invalid",
            "zumow: \"+b12345\": the speed must be one of 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, "
            "56000, 57600, 115200, 128000, 256000"}},
    {"port_above_99", {"+p100", "+F5", "DATA.TXT"}, "", 9, "Er_OPTION\n",
        {"zumow: Er_OPTION (9): the option string or the port settings are invalid",
            "zumow: \"+p100\": the port number must be 1-99"}},
    {"timeout_above_65535", {"+L99999", "+F5", "DATA.TXT"}, "", 9, "Er_OPTION\n",
        {"zumow: Er_OPTION (9): the option string or the port settings are invalid",
            "zumow: \"+L99999\": the time-out must be 0-65535 seconds"}},
    {"field_length_zero", {"+F5,0", "DATA.TXT"}, "", 4, "Er_FIELDLEN\n",
        {"zumow: Er_FIELDLEN (4): a field length is 0 or above 254", "zumow: \"+F5,0\": field lengths must be 1-254"}},
    {"second_file_name", {"+F5", "DATA.TXT", "MORE.TXT"}, "", 2, "Er_FILENAME\n",
        {"zumow: Er_FILENAME (2): the file name is not a valid 8.3 name, or the file types differ",
            "zumow: \"MORE.TXT\": a second file name; the option string takes one"}},
    {"file_to_send_missing", {"+F5", "NOSUCH.TXT"}, "", 1, "Er_NOFILE\n",
        {"zumow: Er_NOFILE (1): the file to send cannot be opened",
            "zumow: cannot open the file to send NOSUCH.TXT: No such file or directory"}},
    {"no_field_definition", {"DATA.TXT"}, "", 8, "Er_NOFIELDDEF\n",
        {"zumow: Er_NOFIELDDEF (8): no usable field definition for the data file",
            "zumow: no field lengths for DATA.TXT: give +F or write DATA.FLD beside it"}},
    {"device_missing", {"+p4", "+F5", "DATA.TXT"}, "none", 75, "Er_COMOPEN\n",
        {"zumow: Er_COMOPEN (75): the serial port cannot be opened",
            "zumow: @ (port 4) does not exist; set ZUMO_COM4 to the terminal's device, for example a name under "
            "/dev/serial/by-id/"}},
    {"device_in_use", {"+p4", "+F5", "DATA.TXT"}, "held", 75, "Er_COMOPEN\n",
        {"zumow: Er_COMOPEN (75): the serial port cannot be opened", "zumow: @ is in use by another program"}},
    {"port_zero", {"+p0", "+F5", "DATA.TXT"}, "", 75, "Er_COMOPEN\n",
        {"zumow: Er_COMOPEN (75): the serial port cannot be opened",
            "zumow: port 0 cannot be opened; ports are numbered from 1"}},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ZumowFailure, testing::ValuesIn(kFailureCases), [](const auto &row) { return std::string(row.param.name); });

// A device the user may not open. Owned by root with mode 0600 (root runs
// drop to nobody, as root opens anything): joining a group would not help,
// and joining root is never advised; the hint says who may use it and
// points to the udev rule example.
TEST_F(ZumowProgram, DeviceWithoutPermissionNeverAdvisesJoiningRoot)
{
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    const fs::path device = dir() / "tty";
    writeFile(device, "");
    const bool root = ::geteuid() == 0;
    // The folder is made 0755 so that only the device's own mode denies access.
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    // Root can open anything, so as root the device is 0600 and zumow runs as nobody; otherwise
    // 0000 shuts out even the owner, who is the user running the test.
    ASSERT_EQ(::chmod(device.c_str(), root ? 0600 : 0000), 0);
    struct stat st { };
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    // The owner and group are read back from the file as created, since the expected hint names
    // both.
    const struct group *group = ::getgrgid(st.st_gid);
    const struct passwd *owner = ::getpwuid(st.st_uid);
    if (group == nullptr || owner == nullptr)
        GTEST_SKIP() << "the device's owner or group has no name";
    const std::string ownerName = owner->pw_name;
    const std::string groupName = group->gr_name;

    const Outcome r = runZumow(dir(), {"+p4", "+F5", "DATA.TXT"}, {"ZUMO_COM4=" + device.string()}, root);
    // Statuses 126 and 127 are taken as zumow not getting started as nobody, not as zumow's own
    // result, so the test is skipped instead of failed.
    if (root && r.status == 126)
        GTEST_SKIP() << "cannot run as nobody here";
    if (root && r.status == 127)
        GTEST_SKIP() << "nobody cannot run " ZUMOW_PATH;
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "Er_COMOPEN\n");
    EXPECT_EQ(r.err,
        "zumow: Er_COMOPEN (75): the serial port cannot be opened\n"
        "zumow: no permission to use " +
            device.string() + ": it is for " + ownerName + " only (mode " + (root ? "0600" : "0000") + ", group " +
            groupName +
            "); a udev rule can give your users access (example in platform.md of the "
            "documentation)\n");
    // Whatever the wording, the hint must not propose usermod, that is, joining a group.
    EXPECT_EQ(r.err.find("usermod"), std::string::npos);
}

// -- ZUMO_TRACE --------------------------------------------------------------

struct TraceCase {
    // env holds extra variables for the run; traced says whether both trace lines must appear.
    const char *name;
    std::vector<std::string> env;
    bool traced;
};

void PrintTo(const TraceCase &row, std::ostream *os) { *os << row.name; }

class ZumowTrace : public ZumowProgram, public testing::WithParamInterface<TraceCase> { };

TEST_P(ZumowTrace, TracesToStandardErrorOnlyWhenAsked)
{
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    std::vector<std::string> env = GetParam().env;
    // Port 4 points at a path that is never created, so each run ends at the port open with status
    // 75, after the options and the port would have been traced.
    env.push_back("ZUMO_COM4=" + (dir() / "none").string());
    const Outcome r = runZumow(dir(), {"+p4", "+F5", "DATA.TXT"}, env);
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out, "Er_COMOPEN\n") << "the trace never goes to standard output";
    // "0 (Er_NOERROR)" is the result of reading the options; the port line ends with the open's
    // code, 75.
    const bool optionsTraced = r.err.find("zumo: options: 0 (Er_NOERROR)\n") != std::string::npos;
    const bool portTraced =
        r.err.find("zumo: port 4 (" + (dir() / "none").string() + ") at 9600: 75") != std::string::npos;
    EXPECT_EQ(optionsTraced, GetParam().traced) << r.err;
    EXPECT_EQ(portTraced, GetParam().traced) << r.err;
    if (!GetParam().traced) {
        // zumow's own messages begin "zumow: ", which does not contain "zumo: " because a 'w'
        // stands before the colon, so any match here is a trace line.
        EXPECT_EQ(r.err.find("zumo: "), std::string::npos) << r.err;
    }
}

const TraceCase kTraceCases[] = {
    {"set", {"ZUMO_TRACE=1"}, true},
    {"unset", {}, false},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ZumowTrace, testing::ValuesIn(kTraceCases), [](const auto &row) { return std::string(row.param.name); });

// -- --json ------------------------------------------------------------------

// The object as a real JSON reader sees it: each key with its value
// re-encoded by that reader (strings as ASCII JSON), in the order written.
std::vector<std::pair<std::string, std::string>> parsedJson(const fs::path &file)
{
    // python3's json module loads the file as UTF-8 and prints each top-level key, a tab, and the
    // value re-encoded by json.dumps, one per line; its stderr is discarded, so a parse failure
    // shows only as a nonzero exit.
    const ChildResult reader = runChild({.argv = {"/usr/bin/env", "python3", "-c",
                                             "import json, sys\n"
                                             "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                                             "for k, v in d.items(): print(k + \"\\t\" + json.dumps(v))",
                                             file.string()},
                                            .err = ChildStream::Discard},
        std::chrono::seconds(30));
    std::vector<std::pair<std::string, std::string>> fields;
    if (reader.exitCode != 0)
        return fields; // not JSON
    std::istringstream lines(reader.output);
    // Each line is split at its first tab, and lines without one are skipped; json.dumps writes a
    // tab inside a value as \t, so only a tab in a key could shift the split.
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            fields.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return fields;
}

// For lookup by key; the range constructor keeps the first value of a duplicate key, while order
// and duplicates are checked on the vector itself.
std::map<std::string, std::string> asMap(const std::vector<std::pair<std::string, std::string>> &fields)
{
    return {fields.begin(), fields.end()};
}

// Every run must give all of these keys in exactly this order; a port failure adds port_device and
// port_error after them.
const std::vector<std::string> kReportKeys = {"code", "name", "meaning", "direction", "pc_file", "terminal_name",
    "records", "blocks_sent", "blocks_received", "refusals_sent", "refusals_received", "timeouts", "enquiries",
    "bytes_sent", "bytes_received", "seconds", "lines_cut", "reason"};

// Keys in the order written, duplicates kept, so comparing with kReportKeys checks both order and
// count.
std::vector<std::string> keysOf(const std::vector<std::pair<std::string, std::string>> &fields)
{
    std::vector<std::string> keys;
    for (const auto &f : fields)
        keys.push_back(f.first);
    return keys;
}

// The JSON tests skip rather than fail when python3 or its json module cannot run here.
bool havePython()
{
    return runChild({.argv = {"/usr/bin/env", "python3", "-c", "import json"},
                        .out = ChildStream::Discard,
                        .err = ChildStream::Discard},
               std::chrono::seconds(30))
               .exitCode == 0;
}

struct JsonRunCase {
    const char *name;
    std::vector<std::string> terminalArgs; // norvisim receiving, or sending when it names --send
    std::vector<std::string> zumowArgs;
    int code;
    std::map<std::string, std::string> exact; // JSON-encoded values
    std::vector<std::string> positive;        // keys whose number must be above 0
};

void PrintTo(const JsonRunCase &row, std::ostream *os) { *os << row.name; }

class ZumowJson : public ZumowProgram, public testing::WithParamInterface<JsonRunCase> { };

TEST_P(ZumowJson, OneObjectWithTheRunsReport)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is needed to read the JSON";
    const JsonRunCase &c = GetParam();
    // DATA.TXT holds three CRLF records; UNIX.TXT holds the same three with LF ends, and its first
    // line has seven characters, more than the 5 that +F5 allows.
    fs::create_directories(dir() / "terminal");
    writeFile(dir() / "DATA.TXT", "ABCDE\r\nFGHIJ\r\nKLMNO\r\n");
    writeFile(dir() / "UNIX.TXT", "ABCDEFG\nFGHIJ\nKLMNO\n");
    // Forty lines of 20 characters, for the terminal to send in the receive row with --fields 20.
    std::string long20;
    for (int i = 0; i < 40; ++i)
        long20 += "0123456789ABCDEFGHIJ\r\n";
    writeFile(dir() / "terminal" / "LONG.TXT", long20);
    // "@terminal" and "@long" in a row stand for paths under this test's own folder, which the
    // static table cannot know.
    std::vector<std::string> simArgs = c.terminalArgs;
    for (std::string &a : simArgs)
        if (a == "@terminal")
            a = (dir() / "terminal").string();
        else if (a == "@long")
            a = (dir() / "terminal" / "LONG.TXT").string();
    NorvisimProcess sim(simArgs, dir());

    // The simulator's link path is given as port 1 through ZUMO_COM1, matching +p1 in every row.
    const Outcome r = runZumow(dir(), c.zumowArgs, {"ZUMO_COM1=" + sim.linkPath().string()});
    sim.waitExit(std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.code);
    // The output is stored in a file because parsedJson's reader takes a path.
    writeFile(dir() / "report.json", r.out);
    // Exactly one newline: the whole object on one line, ended by it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one object on one line: " << r.out;
    const auto fields = parsedJson(dir() / "report.json");
    ASSERT_FALSE(fields.empty()) << "not JSON: " << r.out;
    EXPECT_EQ(keysOf(fields), kReportKeys);
    const auto values = asMap(fields);
    // Compared as JSON text, so code must be a bare number, "0" and not "\"0\"".
    EXPECT_EQ(values.at("code"), std::to_string(c.code));
    for (const auto &[key, value] : c.exact)
        EXPECT_EQ(values.at(key), value) << key;
    for (const std::string &key : c.positive)
        EXPECT_GT(std::stoull(values.at(key)), 0u) << key;
}

// In clean_send, 3 records take 4 blocks; in nak_block_send, the 2 refusals received add 2 blocks
// to make 6. The corrupted receive is seeded, so it is reproducible, and it must send at least one
// refusal yet still store all 40 records. silent_terminal's +L1 ends with Er_SNDTIMEOUT (52),
// nothing sent.
const JsonRunCase kJsonRuns[] = {
    {"clean_send", {"--receive", "@terminal"}, {"--json", "+p1", "+F5", "DATA.TXT"}, 0,
        {{"name", "\"Er_NOERROR\""}, {"direction", "\"send\""}, {"pc_file", "\"DATA.TXT\""},
            {"terminal_name", "\"DATA.TXT\""}, {"records", "3"}, {"blocks_sent", "4"}, {"refusals_received", "0"},
            {"timeouts", "0"}, {"lines_cut", "0"}},
        {"enquiries", "bytes_sent", "bytes_received"}},
    {"nak_block_send", {"--receive", "@terminal", "--nak-block", "1:2"}, {"--json", "+p1", "+F5", "DATA.TXT"}, 0,
        {{"records", "3"}, {"blocks_sent", "6"}, {"refusals_received", "2"}, {"refusals_sent", "0"}}, {}},
    // LF line ends as any Linux editor writes them: three records, not one,
    // and the line too long for the record is counted as cut.
    {"lf_lines_send", {"--receive", "@terminal"}, {"--json", "+p1", "+F5", "UNIX.TXT"}, 0,
        {{"records", "3"}, {"blocks_sent", "4"}, {"lines_cut", "1"}}, {}},
    {"corrupt_line_receive", {"--send", "@long", "--fields", "20", "--corrupt", "0.004", "--seed", "11"},
        {"--json", "+p1", "+R", "(file)"}, 0,
        {{"direction", "\"receive\""}, {"pc_file", "\"LONG.TXT\""}, {"terminal_name", "\"LONG.TXT\""},
            {"records", "40"}},
        {"refusals_sent"}},
    {"silent_terminal", {"--receive", "@terminal", "--silent"}, {"--json", "+p1", "+L1", "+F5", "DATA.TXT"}, 52,
        {{"name", "\"Er_SNDTIMEOUT\""}, {"records", "0"}, {"blocks_sent", "0"}}, {"timeouts", "enquiries"}},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ZumowJson, testing::ValuesIn(kJsonRuns), [](const auto &row) { return std::string(row.param.name); });

// A line cut to the record length is never silent: the plain run says so on
// stderr and still succeeds; the stored records are the file's LF lines.
TEST_F(ZumowProgram, CutLinesAreCountedOnStandardError)
{
    fs::create_directories(dir() / "terminal");
    // Lines of 7, 2 and 7 characters with +F5: two are cut to 5, and the short one is padded with
    // spaces to 5, as "FG   " in the stored file shows.
    writeFile(dir() / "UNIX.TXT", "ABCDEFG\nFG\nKLMNOPQ\n");
    NorvisimProcess sim({"--receive", (dir() / "terminal").string()}, dir());
    const Outcome r = runZumow(dir(), {"+p1", "+F5", "UNIX.TXT"}, {"ZUMO_COM1=" + sim.linkPath().string()});
    sim.waitExit(std::chrono::seconds(20));
    EXPECT_EQ(r.status, 0);
    // A plain successful run prints only the file's name on standard output.
    EXPECT_EQ(r.out, "UNIX.TXT\n");
    EXPECT_EQ(r.err, "zumow: 2 line(s) longer than the record length were sent cut to it\n");
    EXPECT_EQ(readFile(dir() / "terminal" / "UNIX.TXT"), "ABCDE\r\nFG   \r\nKLMNO\r\n");
}

// A port failure adds the device and the explanation; strings from the
// environment and the command line come out escaped and still parse.
TEST_F(ZumowProgram, JsonPortFailureEscapesWhatItWasGiven)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is needed to read the JSON";
    const std::string device = dir().string() + "/q\"b\\s\x01\xff";
    // A folder name with a tab, expected back as \t in pc_file.
    const std::string pcDir = dir().string() + "/tab\there/";
    const Outcome r = runZumow(dir(), {"--json", "+p2", "+R", pcDir + "X.TXT"}, {"ZUMO_COM2=" + device});
    EXPECT_EQ(r.status, 75);
    writeFile(dir() / "report.json", r.out);
    const auto fields = parsedJson(dir() / "report.json");
    ASSERT_FALSE(fields.empty()) << "not JSON: " << r.out;
    std::vector<std::string> keys = kReportKeys;
    // A port failure adds exactly these two keys, after all the usual ones.
    keys.insert(keys.end(), {"port_device", "port_error"});
    EXPECT_EQ(keysOf(fields), keys);
    const auto values = asMap(fields);
    EXPECT_EQ(values.at("name"), "\"Er_COMOPEN\"");
    EXPECT_EQ(values.at("direction"), "\"receive\"");
    EXPECT_EQ(values.at("pc_file"), "\"" + dir().string() + "/tab\\there/X.TXT\"");
    const std::string encodedDevice = dir().string() + "/q\\\"b\\\\s\\u0001\\u00ff";
    EXPECT_EQ(values.at("port_device"), "\"" + encodedDevice + "\"");
    EXPECT_EQ(values.at("port_error"),
        "\"" + encodedDevice +
            " (port 2) does not exist; set ZUMO_COM2 to the terminal's device, for "
            "example a name under /dev/serial/by-id/\"");
}

} // namespace
} // namespace zumo::test
