// The status file "ZALOK.DAT" the runs leave for the office: after every
// shown result whose text names "ZAL.DAT" in exact case, and when the
// identity check gets no answer (Slovenian program only).
#include "engine_call.h"
#include "runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dalvex::test {
namespace {

// A host with no window: records nothing it need not.
struct QuietHost : RunHost {
    // Every hook of the host does nothing and returns at once, so the runs need no window; ask
    // returns an empty string, which is the answer to any question put during these tests.
    void appendTextLog(const QString &) override { }
    void showMessageBox(const QString &, const QString &, MessageIcon) override { }
    void beep() override { }
    QString ask(const QString &, const QString &) override { return {}; }
    void showPlainBox(const QString &, const QString &) override { }
    void processEvents() override { }
    QWidget *engineOwner() override { return nullptr; }
    void showCycleMask(int, int) override { }
    void showProgramWait(const QString &, int) override { }
    void enterWakeUpMode() override { }
    void setWakeTimer(bool) override { }
    void deferClose(bool) override { }
    void setTransferRunning(bool) override { }
    // No end is ever asked for from outside, while a close is always reported as requested.
    bool endRequested() const override { return false; }
    bool closeRequested() const override { return true; }
};

// An unopenable or missing file reads as an empty array, the same as an empty file, so the Zalok
// test checks existence before it compares content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Earlier content is truncated; a failed ASSERT here only returns from this helper, and the
// calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class StatusFiles : public ::testing::Test {
protected:
    // Both temporary directories must exist before paths are taken from them; paths get a trailing
    // '/', and runs.options shares the program directory set on messages.
    void SetUp() override
    {
        ASSERT_TRUE(m_programDir.isValid());
        ASSERT_TRUE(m_sendDir.isValid());
        messages.batchMode = true;
        messages.programDir = m_programDir.path() + u'/';
        runs.options.programDir = messages.programDir;
        runs.state.workDirSend = m_sendDir.path() + u'/';
    }
    // ZALOK.DAT is looked for in the send directory, not in the program directory.
    QString zalokFile() const { return m_sendDir.filePath(QStringLiteral("ZALOK.DAT")); }

    // Members are built in declaration order, and messages takes host while runs takes host and
    // messages, so this order must stay.
    QTemporaryDir m_programDir;
    QTemporaryDir m_sendDir;
    QuietHost host;
    Messages messages{host};
    Runs runs{host, messages};
};

struct ZalokCase {
    const char *name;
    const char *filek;
    int code;
    const char *before; // nullptr: no file beforehand
    const char *after;  // nullptr: no file afterwards
};

// A filek naming "ZAL.DAT" writes "1\r\n" for code 0 and "0\r\n" for any other code, replacing
// what was there; "zal.dat" or another name leaves the file as it was, so lower_case_keeps_earlier
// still holds "1\r\n" after the failing code 51.
const ZalokCase kZalokCases[] = {
    {"upper_case_success_writes_1", "ZAL.DAT -> ZAL.DAT", 0, nullptr, "1\r\n"},
    {"upper_case_failure_writes_0", "ZAL.DAT -> ZAL.DAT", 51, nullptr, "0\r\n"},
    {"failure_replaces_earlier_1", "ZAL.DAT -> ZAL.DAT", 90, "1\r\n", "0\r\n"},
    {"success_replaces_earlier_0", "X -> sub/ZAL.DAT", 0, "0\r\n", "1\r\n"},
    {"lower_case_untouched", "zal.dat -> zal.dat", 0, nullptr, nullptr},
    {"lower_case_keeps_earlier", "zal.dat -> zal.dat", 51, "1\r\n", "1\r\n"},
    {"other_file_untouched", "ART.DAT -> ART.DAT", 51, nullptr, nullptr},
};

class Zalok : public StatusFiles, public ::testing::WithParamInterface<ZalokCase> { };

TEST_P(Zalok, WrittenInTheSendDirectory)
{
    const ZalokCase &tc = GetParam();
    if (tc.before)
        writeAll(zalokFile(), tc.before);
    // The engine shares the runs' options and state, so it sees the send directory set in SetUp.
    EngineCall engine{host, messages, runs.options, runs.state};
    engine.showResult(tc.code, QString::fromUtf8(tc.filek), QStringLiteral("data/in/"));
    // This is a fatal check so that the content is never compared for a file that is absent.
    ASSERT_EQ(QFileInfo::exists(zalokFile()), tc.after != nullptr);
    if (tc.after) {
        EXPECT_EQ(readAll(zalokFile()), QByteArray(tc.after));
    }
    // Any nonzero code, including 51 and 90, sets the error flag; code 0 leaves it clear.
    EXPECT_EQ(messages.errorFlag, tc.code != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Zalok, ::testing::ValuesIn(kZalokCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(StatusFiles, MissingIdentityAnswerMarksTheSendFailedInSlovenianOnly)
{
    // Mode 2 with no "id.dat": the check fails with message 28 and tells its
    // caller to end the program.
    messages.language = 1;
    // Language 1 is tried first so that the missing file is checked before the language-0 call
    // writes "0\r\n"; both calls end the program.
    EXPECT_EQ(runs.CheckTerminalId(2), RunOutcome::EndProgram);
    EXPECT_FALSE(QFileInfo::exists(zalokFile()));
    messages.language = 0;
    EXPECT_EQ(runs.CheckTerminalId(2), RunOutcome::EndProgram);
    EXPECT_EQ(readAll(zalokFile()), QByteArray("0\r\n"));
    EXPECT_TRUE(readAll(messages.logPath()).contains("PRENOS ID1 DATOTEKE 28"));
}

} // namespace
} // namespace dalvex::test
