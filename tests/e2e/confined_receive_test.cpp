// A terminal names the file when the PC receives under "(file)": whatever it
// announces, it may only create or replace a plain data file in the
// receiving directory. Everything else ends the run with 77 and leaves the
// directory exactly as it was.
#include "engine_fixture.h"
#include "frame.h"
#include "line_relay.h"
#include "result.h"
#include "zumo/ascii.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string_view>
#include <sys/stat.h>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

// What a directory holds: per entry its kind, mode and content or link target.
using Snapshot = std::map<std::string, std::string>;

// Records each entry of the directory so a run can be compared before and after: the key is the
// file name, the value is the lstat mode, then the link target for a symlink or the content for a
// regular file. Fifos and directories give only their mode. lstat records a symlink as itself, not
// as what it points to.
Snapshot snapshot(const fs::path &dir)
{
    Snapshot s;
    for (const auto &e : fs::directory_iterator(dir)) {
        struct stat st { };
        ::lstat(e.path().c_str(), &st);
        // The mode comes first, so a change of kind or permissions alone (a file replaced by a
        // symlink, say) makes two snapshots differ even when the content matches.
        std::string what = std::to_string(st.st_mode) + ":";
        if (S_ISLNK(st.st_mode))
            what += "link->" + fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            what += readFile(e.path());
        s[e.path().filename().string()] = what;
    }
    return s;
}

// True while any ".zumo-" receive temporary remains; every run here, whether accepted or refused,
// must end with none.
bool holdsTemporary(const fs::path &dir) { return !temporaryFiles(dir).empty(); }

class ConfinedReceive : public EngineRun {
protected:
    fs::path outside() const { return dir() / "outside.txt"; }
    // The terminal sends two records under `announced`.
    void startAnnouncing(const std::string &announced, std::vector<std::string> extra = {})
    {
        // The terminal's file lives under "t", apart from pcDir, so the receiving directory holds
        // only what each case prepares.
        fs::create_directories(dir() / "t");
        writeFile(dir() / "t" / "REC.TXT", "echo owned\r\nAAAAABBBBB\r\n");
        // Both records are 10 characters, matching "--fields 10"; `extra` is appended after the
        // name.
        std::vector<std::string> args{"--fields", "10", "--name", announced};
        args.insert(args.end(), extra.begin(), extra.end());
        startSendingTerminal((dir() / "t" / "REC.TXT").string(), args);
    }
    // "(file)" in place of a name leaves the stored name to the terminal's announcement.
    int receiveUnderTerminalsName() { return exec("+p1 +b115200 +R " + quoted(pcDir() / "(file)")); }
};

// One refused announcement; `prepare` builds the PC directory's state, and may point at the
// outside file, before the snapshot is taken.
struct RefusedName {
    const char *name;
    const char *announced;
    std::function<void(const fs::path &pc, const fs::path &outside)> prepare;
};

void executable(const fs::path &p, const std::string &content)
{
    writeFile(p, content);
    // Owner gets read, write and execute; group gets read and execute.
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Several rows create the clashing entry in another case than announced (tool, LOG.txt, id.dat,
// gone.txt, data.fld), so refusal cannot rest on an exact-case match. The last two rows leave
// DATA.TXT itself absent and spoil only its ".FLD" companion.
const RefusedName kRefusedNames[] = {
    // An announced name is looked up without regard to case, as every name.
    {"executable_in_other_case", "TOOL",
        [](const fs::path &pc, const fs::path &) { executable(pc / "tool", "#!/bin/sh\necho hi\n"); }},
    {"cycle_file", "DAY.KRG",
        [](const fs::path &pc, const fs::path &) { writeFile(pc / "DAY.KRG", "R;0;A.TXT;\r\n"); }},
    {"new_send_list", "NEW.VEN", [](const fs::path &, const fs::path &) {}},
    {"wake_up_file", "WAKE.WKP", [](const fs::path &, const fs::path &) {}},
    {"receive_list", "tmp.NOT", [](const fs::path &, const fs::path &) {}},
    {"log_file", "LOG.TXT",
        [](const fs::path &pc, const fs::path &) { writeFile(pc / "LOG.txt", "2026.12.13 01:00:00 ok\r\n"); }},
    {"status_file", "OKVSE.DAT", [](const fs::path &, const fs::path &) {}},
    {"identity_file", "ID.DAT", [](const fs::path &pc, const fs::path &) { writeFile(pc / "id.dat", "ABC\r\n"); }},
    {"fifo", "PIPE.TXT", [](const fs::path &pc, const fs::path &) { ::mkfifo((pc / "PIPE.TXT").c_str(), 0644); }},
    {"symlink", "LINK.TXT", [](const fs::path &pc, const fs::path &out) { fs::create_symlink(out, pc / "LINK.TXT"); }},
    {"dangling_symlink", "GONE.TXT",
        [](const fs::path &pc, const fs::path &out) { fs::create_symlink(out.string() + ".none", pc / "gone.txt"); }},
    {"directory", "SUB.TXT", [](const fs::path &pc, const fs::path &) { fs::create_directory(pc / "SUB.TXT"); }},
    {"definition_file_symlink", "DATA.TXT",
        [](const fs::path &pc, const fs::path &out) { fs::create_symlink(out, pc / "DATA.FLD"); }},
    {"definition_file_executable", "DATA.TXT",
        [](const fs::path &pc, const fs::path &) { executable(pc / "data.fld", "#!/bin/sh\n"); }},
};

class RefusedNames : public ConfinedReceive, public testing::WithParamInterface<RefusedName> { };

TEST_P(RefusedNames, EndWith77AndLeaveTheDirectoryAsItWas)
{
    // The outside file is the symlink rows' target; its unchanged content shows nothing was
    // written through a link.
    writeFile(outside(), "outside\n");
    GetParam().prepare(pcDir(), outside());
    // Taken after `prepare`, so each case's own entries are part of what must stay untouched.
    const Snapshot before = snapshot(pcDir());
    startAnnouncing(GetParam().announced);
    EXPECT_EQ(receiveUnderTerminalsName(), Er_WRONGFILE);
    EXPECT_EQ(snapshot(pcDir()), before);
    EXPECT_FALSE(holdsTemporary(pcDir()));
    EXPECT_EQ(readFile(outside()), "outside\n");
    // No "rx DATA" trace means the engine refused at the header, before any record was sent.
    EXPECT_EQ(terminal().count("rx DATA"), 0) << "refused at the header, before any record";
    ZumoRunReport report{};
    ASSERT_EQ(GetZumoRunReport(&report, sizeof report), 0);
    // The report holds the name upper-cased: "tmp.NOT" must appear as "TMP.NOT".
    EXPECT_STREQ(report.terminal_name, upperAscii(GetParam().announced).c_str()) << "the report names what was refused";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNames, testing::ValuesIn(kRefusedNames), [](const auto &row) { return std::string(row.param.name); });

struct AcceptedName {
    const char *name;
    const char *announced;
    const char *stored;
};

// A plain data file is replaced, and the copy list of the identity check
// still arrives under the terminal's name.
const AcceptedName kAcceptedNames[] = {
    {"replaces_a_data_file", "DATA.TXT", "DATA.TXT"},
    {"copy_list", "ID.HAS", "ID.HAS"},
};

class AcceptedNames : public ConfinedReceive, public testing::WithParamInterface<AcceptedName> { };

TEST_P(AcceptedNames, AreWritten)
{
    // The existing "old" content makes the check below show a full replacement, byte for byte
    // equal to REC.TXT.
    writeFile(pcDir() / GetParam().stored, "old\r\n");
    startAnnouncing(GetParam().announced);
    EXPECT_EQ(receiveUnderTerminalsName(), Er_NOERROR);
    EXPECT_EQ(readFile(pcDir() / GetParam().stored), readFile(dir() / "t" / "REC.TXT"));
    EXPECT_FALSE(holdsTemporary(pcDir()));
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedNames, testing::ValuesIn(kAcceptedNames),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ConfinedReceive, TargetTurnedIntoASymlinkDuringTheRunIsNotReplaced)
{
    writeFile(outside(), "outside\n");
    const fs::path pc = pcDir();
    startAnnouncing("DATA.TXT");
    // The swap happens while the PC holds every record in its temporary and
    // waits for the terminal's EOT, which reaches it only afterwards.
    std::atomic<bool> receivedIntoATemporary{false};
    std::atomic<bool> swapped{false};
    // On the first chunk holding DLE EOT, the callback records whether a temporary exists and
    // plants a symlink at the target. `swapped` turns true only if create_symlink succeeded, and
    // it stops any later chunk from acting again.
    const LineRelay relay(terminal().linkPath(), [&](std::string_view bytes) {
        if (swapped ||
            bytes.find(std::string{static_cast<char>(protocol::DLE), static_cast<char>(protocol::EOT)}) ==
                std::string_view::npos)
            return;
        receivedIntoATemporary = holdsTemporary(pc);
        std::error_code ec;
        fs::create_symlink(outside(), pc / "DATA.TXT", ec);
        swapped = !ec;
    });
    // Replaces the direct link that startAnnouncing set, so every byte passes through the relay.
    pointPortOneAt(relay.pcDevice());
    const int code = receiveUnderTerminalsName();
    // Without the swap, the checks that follow would prove nothing.
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(receivedIntoATemporary);
    // The engine must notice the target became a symlink and refuse; the link stays and the
    // outside file is untouched.
    EXPECT_EQ(code, Er_WRONGFILE);
    EXPECT_TRUE(fs::is_symlink(pc / "DATA.TXT"));
    EXPECT_EQ(readFile(outside()), "outside\n");
    EXPECT_FALSE(holdsTemporary(pc));
}

TEST_F(ConfinedReceive, NamesChosenOnThePcAreNotRestricted)
{
    // The operator's own choice of name stays the operator's.
    startAnnouncing("DAY.KRG");
    // DAY.KRG, refused when announced in the cycle_file row, is accepted when the PC's command
    // line names it.
    EXPECT_EQ(exec("+p1 +b115200 +R " + quoted(pcDir() / "DAY.KRG")), Er_NOERROR);
    EXPECT_EQ(readFile(pcDir() / "DAY.KRG"), readFile(dir() / "t" / "REC.TXT"));
}

} // namespace
} // namespace zumo::test
