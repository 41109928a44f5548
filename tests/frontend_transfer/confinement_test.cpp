// What a terminal's files may make the PC do: the copy step writes only
// below a copy root and copies only what this run received; a ".FLD" file
// adds field lengths and nothing else; lists that are FIFOs or hold a huge
// line neither block nor swell the program.
#include "bounded_read_probe.h"
#include "message_lookup.h"
#include "transfer_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <set>

namespace dalvex::test {
namespace {

using zumo::test::FifoRescue;
using zumo::test::kMeasuresMemory;
using zumo::test::peakResidentKiB;
using zumo::test::writeLongLineFile;

// Every directory under `top` and every file called A.DAT, links not
// followed: what a copy that went astray would change.
std::set<std::string> copyFootprint(const fs::path &top)
{
    std::set<std::string> seen;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status) || it->path().filename() == "A.DAT")
            seen.insert(fs::relative(it->path(), top).string());
    }
    return seen;
}

struct CopyRootCase {
    const char *name;
    // The last line of "ID.HAS"; "@" stands for the test's root directory.
    std::string target;
    int code;                     // 95 copied, 96 refused, 97 not copyable
    const char *copiedTo = "";    // under the root, when copied
    const char *setting = "";     // "CopyRoots", "@" as above
    const char *environment = ""; // $DALVEX_COPY_ROOTS
    const char *listed = "A.DAT"; // the file line of "ID.HAS"
};
void PrintTo(const CopyRootCase &c, std::ostream *os) { *os << c.name; }

const CopyRootCase kCopyRootCases[] = {
    {"inside_the_receiving_directory", "KAM", 95, "home/KAM"},
    {"climbs_out_with_dots", "..\\OUT", 96},
    {"climbs_back_in_with_dots", "KAM/../KAM", 96},
    {"absolute_outside", "@/outside", 96},
    {"drive_path", "C:\\OUT", 96},
    {"through_a_symbolic_link", "LINK\\SUB", 96},
    {"a_symbolic_link_itself", "LINK", 96},
    {"root_of_the_setting", "@/extra/SUB", 95, "extra/SUB", "@/nowhere;@/extra"},
    {"root_of_the_environment", "@/env/SUB", 95, "env/SUB", "", "@/nowhere:@/env"},
    {"beside_a_root", "@/extrax/SUB", 96, "", "@/extra"},
    {"program_log_listed", "KAM", 97, "", "", "", "LOG.txt"},
    {"receive_list_listed", "KAM", 97, "", "", "", "tmp.NOT"},
    {"file_not_received_in_this_run", "KAM", 97, "", "", "", "OLD.DAT"},
};

class CopyRoot : public TransferTest, public ::testing::WithParamInterface<CopyRootCase> { };

TEST_P(CopyRoot, TargetIsAcceptedOnlyInsideARoot)
{
    const CopyRootCase &c = GetParam();
    const auto rooted = [this](std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, root().string());
        return text;
    };
    for (const char *dir : {"extra", "env", "extrax", "elsewhere"})
        fs::create_directories(root() / dir);
    fs::create_symlink(root() / "elsewhere", home() / "LINK");
    writeFile(home() / "OLD.DAT", "an earlier run's\r\n");
    // The terminal sends the copy list as the file it names and as itself.
    writeFile(home() / "tmp.NOT", "A.DAT;\r\nID.HAS;\r\n");
    const std::string idHas = c.listed + std::string("\r\n") + rooted(c.target) + "\r\n";
    if (*c.setting)
        store({{"CopyRoots", rooted(c.setting).c_str()}});
    if (*c.environment)
        setEnv("DALVEX_COPY_ROOTS", rooted(c.environment));
    NorvisimProcess &sim = startSendingTerminal(idHas, 2, 120);
    const fs::path cwd = fs::current_path();
    const bool driveDirBefore = fs::exists(cwd / "C:");
    const std::set<std::string> before = copyFootprint(root());

    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("tmp.NOT 0")), c.code == 95 ? 0 : 1);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    const std::string text = log();
    EXPECT_EQ(occurrences(text, "OPOZORILO " + std::to_string(c.code)), 1) << text;
    EXPECT_EQ(readFile(home() / "OK.DAT"), c.code == 95 ? "OK\r\n" : "NE\r\n");
    EXPECT_EQ(fs::exists(cwd / "C:"), driveDirBefore);

    std::set<std::string> after = copyFootprint(root());
    after.erase("home/A.DAT"); // what the run received
    after.erase("home/ARHIV");
    if (*c.copiedTo) {
        const fs::path copied = root() / c.copiedTo / "A.DAT";
        EXPECT_EQ(readFile(copied), readFile(home() / "A.DAT"));
        // Only the target's directories and the copy are new.
        for (fs::path p = fs::path(c.copiedTo); !p.empty(); p = p.parent_path())
            if (before.count(p.string()) == 0)
                after.erase(p.string());
        after.erase((fs::path(c.copiedTo) / "A.DAT").string());
    } else if (c.code == 96) {
        // The refusal names the target in the log.
        EXPECT_NE(text.find("Copy target refused: " + rooted(c.target).substr(0, 2)), std::string::npos) << text;
    } else {
        EXPECT_NE(text.find(std::string("Not copied, not received in this run: ") + c.listed), std::string::npos)
            << text;
        // The target itself is a proper one and is made; nothing is copied.
        after.erase("home/KAM");
        EXPECT_TRUE(fs::is_empty(home() / "KAM"));
    }
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    IdHas, CopyRoot, ::testing::ValuesIn(kCopyRootCases), [](const auto &row) { return std::string(row.param.name); });

// A file received under the name the terminal announced ("(file)") is one
// of this run's files and may be copied.
TEST_F(TransferTest, FileReceivedUnderTheTerminalsNameIsCopied)
{
    const fs::path sent = terminalDir() / "SENT.DAT";
    writeFile(sent, "ORDERS.DAT\r\nKAM\r\n");
    writeFile(home() / "tmp.NOT", "(file);\r\nID.HAS;\r\n");
    NorvisimProcess &sim = startTerminal(
        {"--send", sent.string(), "--fields", "20", "--name", "ORDERS.DAT", "--transfers", "2", "--timeout", "10"});
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("tmp.NOT 0")), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(occurrences(log(), resultHeadingText(95)), 1) << log();
    EXPECT_EQ(readFile(home() / "KAM" / "ORDERS.DAT"), readFile(home() / "ORDERS.DAT"));
}

// --- field lengths from a ".FLD" file ------------------------------------------------

struct FieldCase {
    const char *name;
    const char *fieldsLine;
    const char *options; // the extra options composed, "" when the run is refused
};
void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.name; }

const FieldCase kFieldCases[] = {
    {"lengths", "fields 10 5 3", " +F10,5,3"},
    {"lengths_with_commas", "fields 10,5 3", " +F10,5,3"},
    {"a_quote", "fields 10 \"5", ""},
    {"another_option", "fields 10 +N", ""},
    {"a_path", "fields 10 /etc/passwd", ""},
    {"a_letter", "fields 1O", ""},
};

class FieldDefinition : public TransferTest, public ::testing::WithParamInterface<FieldCase> { };

TEST_P(FieldDefinition, GivesOnlyDigitsAndCommasToTheEngine)
{
    const FieldCase &c = GetParam();
    writeFile(home() / "A.FLD", std::string("x\r\n") + c.fieldsLine + "\r\n");
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    // The run's outcome acted on as the window does.
    const int exitCode = command([&] {
        if (form.runs().receive({QStringLiteral("a.dat"), QString()}) == RunOutcome::EndProgram)
            form.Form_Unload();
    });
    const std::string text = log();
    if (*c.options) {
        EXPECT_EQ(exitCode, -1);
        EXPECT_EQ(form.runState().extraOptions.toStdString(), c.options);
        EXPECT_NE(textLog(form).find(std::string("Parametri=") + c.options), std::string::npos);
    } else {
        // The message of a field definition file that cannot be used; no
        // transfer is tried.
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(form.runState().extraOptions.isEmpty());
        EXPECT_NE(text.find(messageTitleText(13)), std::string::npos) << text;
        EXPECT_NE(text.find("digits and commas"), std::string::npos) << text;
        EXPECT_EQ(occurrences(text, "RET PRIKAZ"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fld, FieldDefinition, ::testing::ValuesIn(kFieldCases),
    [](const auto &row) { return std::string(row.param.name); });

// --- lists that are no plain files, or hold a huge line ---------------------------

TEST_F(TransferTest, ListThatIsAFifoEndsTheRunWithoutWaiting)
{
    const fs::path fifo = home() / "F.NOT";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoRescue rescue(fifo, std::chrono::seconds(10));
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("F.NOT 0")), 1);
    rescue.finish();
    EXPECT_FALSE(rescue.rescued()) << "the run waited on the FIFO";
    EXPECT_NE(log().find("not a regular file"), std::string::npos) << log();
    EXPECT_EQ(occurrences(log(), "RET PRIKAZ"), 0);
}

TEST_F(TransferTest, HugeListLineIsABadLineAndCostsLittleMemory)
{
    // A line of 100 MB between two ordinary lines: it is refused as a wrong
    // parameter, and the lines around it still run.
    constexpr off_t kHugeLine = 100L * 1024 * 1024;
    writeLongLineFile(home() / "BIG.NOT", "A.DAT;+F5\r\n", kHugeLine, "\r\nB.DAT;+F5\r\n");
    TransferForm form;
    const long peakBefore = peakResidentKiB();
    EXPECT_EQ(load(form, QStringLiteral("BIG.NOT 0")), 1);
    const long growthKiB = peakResidentKiB() - peakBefore;
    const std::string text = log();
    EXPECT_EQ(occurrences(text, "RET PRIKAZ"), 3) << text;
    // In order: A.DAT tried (no port here), the huge line refused, B.DAT tried.
    std::size_t at = 0;
    for (const std::string &result : {std::string("(75)"), resultHeadingText(7), std::string("(75)")}) {
        at = text.find(result, at);
        ASSERT_NE(at, std::string::npos) << result << "\n" << text;
        ++at;
    }
    if (kMeasuresMemory) {
        EXPECT_LT(growthKiB, 32 * 1024) << "peak grew by " << growthKiB << " KiB";
    }
}

} // namespace
} // namespace dalvex::test
