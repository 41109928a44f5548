// Limits a cycle keeps whatever its files and the terminal do: an office
// program is waited for at most a set time, its wait file cannot be one the
// terminal sends, and a cycle file that is a FIFO or holds a huge line
// neither blocks nor swells the program.
#include "bounded_read_probe.h"
#include "cycle_fixture.h"
#include "message_lookup.h"

#include <QProgressBar>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace dalvex::test {
namespace {

using zumo::test::FifoRescue;
using zumo::test::kMeasuresMemory;
using zumo::test::peakResidentKiB;
using zumo::test::writeLongLineFile;

// Cycle tests whose transfer lines are only recorded, plus the office directory that the program
// lines name.
class CycleLimits : public CycleTest {
protected:
    // Writes the cycle as C.KRG in the home directory, switches recording on and loads "C.KRG 0",
    // returning the program's exit code.
    int runCycle(CycleForm &form, const std::string &text)
    {
        writeFile(home() / "C.KRG", text);
        form.recordRuns = true;
        return load(form, QStringLiteral("C.KRG 0"));
    }
    // Ends in a slash so it can stand as the directory field of a program line.
    std::string officeDir() const { return (home() / "office").string() + "/"; }
};

TEST_F(CycleLimits, ProgramWaitEndsAtItsLimitAsAFailedLineAndTheCycleGoesOn)
{
    // A one-second limit, as the logged "after 1 s" shows.
    setEnv("DALVEX_PROGRAM_WAIT", "1");
    writeProgram(home() / "office" / "run.sh", "started.txt");
    writeFile(home() / "office" / "WAIT.FLG", ""); // never removed
    CycleForm form;
    // Exit code 1 records the failed program line.
    EXPECT_EQ(runCycle(form, "X;" + officeDir() + ";run.sh;WAIT.FLG\r\nR;0;A.DAT;\r\n"), 1);
    ASSERT_EQ(form.started.size(), 1u); // the line after it still ran
    EXPECT_TRUE(form.messages().errorFlag);
    EXPECT_TRUE(logged("WAIT.FLG: still there after 1 s")) << log();
    EXPECT_FALSE(form.ProgressBar1->isVisible());
}

struct PlantedCase {
    const char *name;
    const char *cycle; // "@" stands for the office directory
    bool refused;
};
void PrintTo(const PlantedCase &c, std::ostream *os) { *os << c.name; }

// Refused when a receive line ahead of the program names its wait file, with or without the office
// directory and in any letter case. A receive after the program, or of another name, is allowed.
const PlantedCase kPlantedCases[] = {
    {"received_before_the_program", "R;0;@WAIT.FLG;\r\nX;@;run.sh;WAIT.FLG\r\n", true},
    {"received_in_another_case", "R;0;wait.flg;\r\nX;@;run.sh;WAIT.FLG\r\n", true},
    {"received_after_the_program", "X;@;run.sh;WAIT.FLG\r\nR;0;WAIT.FLG;\r\n", false},
    {"another_name_received", "R;0;A.DAT;\r\nX;@;run.sh;WAIT.FLG\r\n", false},
};

class PlantedWaitFile : public CycleLimits, public ::testing::WithParamInterface<PlantedCase> { };

TEST_P(PlantedWaitFile, IsRefusedAsAFailedLine)
{
    const PlantedCase &c = GetParam();
    writeProgram(home() / "office" / "run.sh", "started.txt");
    std::string cycle = c.cycle;
    // Every "@" is replaced, searching from the start each time.
    for (std::size_t at = cycle.find('@'); at != std::string::npos; at = cycle.find('@'))
        cycle.replace(at, 1, officeDir());
    CycleForm form;
    EXPECT_EQ(runCycle(form, cycle), c.refused ? 1 : 0);
    // The receive line is recorded in every row, whether refused or not.
    EXPECT_EQ(form.started.size(), 1u);
    EXPECT_EQ(logged("the wait file is a file the terminal sends"), c.refused) << log();
    if (!c.refused) {
        // Started: the program leaves its mark.
        bool started = false;
        // Polls up to 1000 times at 10 ms, ten seconds in all.
        for (int i = 0; i < 1000 && !started; ++i) {
            started = fs::exists(home() / "office" / "started.txt");
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(started);
    }
}

INSTANTIATE_TEST_SUITE_P(Cycle, PlantedWaitFile, ::testing::ValuesIn(kPlantedCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(CycleLimits, CycleFileThatIsAFifoIsMessage36WithoutWaiting)
{
    const fs::path fifo = home() / "C.KRG";
    // The cycle file is a FIFO with no writer, so an open that waits for one would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoRescue rescue(fifo, std::chrono::seconds(10));
    CycleForm form;
    form.recordRuns = true;
    EXPECT_EQ(load(form, QStringLiteral("C.KRG 0")), 1);
    rescue.finish();
    // rescued() being true would mean the cycle waited on the FIFO.
    EXPECT_FALSE(rescue.rescued()) << "the cycle waited on the FIFO";
    EXPECT_TRUE(logged("36")) << log();
    EXPECT_TRUE(logged("not a regular file")) << log();
    EXPECT_TRUE(form.started.empty());
}

TEST_F(CycleLimits, HugeCycleLineIsAWrongLineAndCostsLittleMemory)
{
    // The middle line holds 100 × 1024 × 1024 = 104,857,600 bytes, starts with "R" and lies
    // between two good lines.
    constexpr off_t kHugeLine = 100L * 1024 * 1024;
    writeLongLineFile(home() / "C.KRG", "R;0;A.DAT;\r\nR", kHugeLine, "\r\nW;0;B.DAT;+F1\r\n");
    CycleForm form;
    form.recordRuns = true;
    const long peakBefore = peakResidentKiB();
    // Exit code 1 marks the wrong line, yet both of its neighbours still run.
    EXPECT_EQ(load(form, QStringLiteral("C.KRG 0")), 1);
    const long growthKiB = peakResidentKiB() - peakBefore;
    ASSERT_EQ(form.started.size(), 2u);
    EXPECT_EQ(form.started[0].listText, "A.DAT;\r\n");
    EXPECT_EQ(form.started[1].listText, "B.DAT;+F1\r\n");
    EXPECT_TRUE(logged(messageTitleText(33))) << log();
    // Only where memory can be measured: the peak may grow by under 32 MiB, less than a third of
    // the line.
    if (kMeasuresMemory) {
        EXPECT_LT(growthKiB, 32 * 1024) << "peak grew by " << growthKiB << " KiB";
    }
}

} // namespace
} // namespace dalvex::test
