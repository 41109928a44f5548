// The operator program's own files, which a terminal may never write.
#include "zumo/operator_files.h"

#include <gtest/gtest.h>

namespace zumo {
namespace {

TEST(OperatorFiles, StatusAndIdentityFilesAndListTypesAreRefusedInAnyCase)
{
    const struct {
        const char *name;
        bool reserved;
    } cases[] = {
        {"LOG.txt", true},
        {"log.TXT", true},
        {"ZALOK.DAT", true},
        {"ok.dat", true},
        {"OKVSE.DAT", true},
        {"ID.DAT", true},
        {"ID1.DAT", true},
        {"DAY.KRG", true},
        {"x.not", true},
        {"SEND.VEN", true},
        {"WAKE.wkp", true},
        {"A.B.VEN", true},
        // Sent on purpose by terminals, or merely alike.
        {"ID.HAS", false},
        {"A.DAT", false},
        {"LOG.TX", false},
        {"LOG.TXT.BAK", false},
        {"VEN", false},
        {"KRG.DAT", false},
        {"OK.DA", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isFileNoTerminalWrites(c.name), c.reserved) << c.name;
}

} // namespace
} // namespace zumo
