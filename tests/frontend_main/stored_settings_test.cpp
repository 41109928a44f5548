// The stored settings as values: defaults written back, the range checks of
// port, speed, infrared and language, and the adapter's speed rule.
#include "form_fixture.h"

#include "stored_settings.h"

#include <optional>

namespace dalvex::test {
namespace {

// One row per set of stored texts: port, speed, infrared and language go to sLEFT, sRIGHT, sUP and
// sDOWN, and an empty text leaves that key out of the file.
struct NumberCase {
    const char *name;
    const char *port, *speed, *infrared, *language; // stored texts, "" for none
    int wantPort, wantSpeed, wantInfrared, wantLanguage;
    bool wantWrong;
    const char *portAfter, *speedAfter; // the file afterwards
};

class StoredNumbersTest : public FormTest, public ::testing::WithParamInterface<NumberCase> { };

TEST_P(StoredNumbersTest, ReadCheckedAndWrittenBack)
{
    const NumberCase &c = GetParam();
    const std::initializer_list<std::pair<const char *, const char *>> all{
        {"sLEFT", c.port}, {"sRIGHT", c.speed}, {"sUP", c.infrared}, {"sDOWN", c.language}};
    // Skipping empty texts keeps the key absent rather than stored empty, which is what the
    // Defaults row needs to see the defaults 1 and 115200 written back.
    for (const auto &[key, value] : all)
        if (*value != '\0')
            store({{key, value}});

    SettingsStore settings;
    // The identity function reads stored text fields as they are; the last test passes toUpper
    // instead to show that this function is applied.
    const StoredSettings s = readStoredSettings(settings, [](const QString &t) { return t; });

    EXPECT_EQ(s.port, c.wantPort);
    EXPECT_EQ(s.speed, c.wantSpeed);
    EXPECT_EQ(s.infrared, c.wantInfrared);
    EXPECT_EQ(s.language, c.wantLanguage);
    EXPECT_EQ(s.wrong, c.wantWrong);
    // Rejected texts such as "17" or "0" stay in the file as stored, while a speed the infrared
    // rule replaces is rewritten, "57600" becoming "115200".
    EXPECT_EQ(stored("sLEFT"), QLatin1String(c.portAfter));
    EXPECT_EQ(stored("sRIGHT"), QLatin1String(c.speedAfter));
}

// Ports 1 to 16 pass, while 0 and 17 read as 0; an unknown speed reads as 0; infrared or language
// other than 0 or 1 reads as -1; each of these sets wrong. With infrared on, 57600 becomes 115200
// and 19200 is kept, without setting wrong.
INSTANTIATE_TEST_SUITE_P(Numbers, StoredNumbersTest,
    ::testing::Values(NumberCase{"Defaults", "", "", "", "", 1, 115200, 0, 0, false, "1", "115200"},
        NumberCase{"Highest", "16", "9600", "0", "1", 16, 9600, 0, 1, false, "16", "9600"},
        NumberCase{"InfraredFallsBack", "3", "57600", "1", "0", 3, 115200, 1, 0, false, "3", "115200"},
        NumberCase{"InfraredKeeps", "3", "19200", "1", "0", 3, 19200, 1, 0, false, "3", "19200"},
        NumberCase{"PortTooHigh", "17", "38400", "0", "0", 0, 38400, 0, 0, true, "17", "38400"},
        NumberCase{"PortZero", "0", "38400", "0", "0", 0, 38400, 0, 0, true, "0", "38400"},
        NumberCase{"SpeedUnknown", "2", "4800", "1", "0", 2, 0, 1, 0, true, "2", "4800"},
        NumberCase{"InfraredWrong", "2", "9600", "2", "0", 2, 9600, -1, 0, true, "2", "9600"},
        NumberCase{"LanguageWrong", "2", "9600", "0", "2", 2, 9600, 0, -1, true, "2", "9600"}),
    [](const auto &row) { return std::string(row.param.name); });

// A stored flag: "1" on, "0" off, empty the default "0" written back,
// anything else off where only on counts, "neither" where it matters, and
// left in the file as it is.
struct FlagCase {
    const char *name;
    const char *text;                // stored for every flag, "" for none
    bool on;                         // each run flag read
    std::optional<bool> neitherKept; // identity check and archive boxes
    const char *after;               // every flag's key afterwards
};

class StoredFlagsTest : public FormTest, public ::testing::WithParamInterface<FlagCase> { };

TEST_P(StoredFlagsTest, ReadAsBoolAndKeptInTheFile)
{
    const FlagCase &c = GetParam();
    const char *keys[] = {"sPA", "sSA", "sID", "sSPA", "sPPA", "sIDp", "sRZI", "sRZO", "sMAT"};
    if (*c.text != '\0')
        for (const char *key : keys)
            store({{key, c.text}});

    SettingsStore settings;
    const StoredSettings s = readStoredSettings(settings, [](const QString &t) { return t; });

    // With every key "1" the run flags come to mask 126, bits 1 to 6 set and bit 0 clear; anything
    // but "1" leaves them all clear.
    EXPECT_EQ(s.runFlags, c.on ? RunFlags::fromMask(126) : RunFlags{});
    EXPECT_EQ(s.runFlags.mask(), c.on ? 126 : 0);
    EXPECT_EQ(s.severalCopies, c.on);
    // These three are optional: "1" and "0" give true and false, a missing key gives false, and
    // any other text gives no value.
    EXPECT_EQ(s.idCheckStored, c.neitherKept);
    EXPECT_EQ(s.archiveReceive, c.neitherKept);
    EXPECT_EQ(s.archiveSend, c.neitherKept);
    for (const char *key : keys)
        EXPECT_EQ(stored(key), QLatin1String(c.after)) << key;
}

// A single blank is not treated as missing: it reads as neither and stays in the file, while ""
// has "0" written.
INSTANTIATE_TEST_SUITE_P(Flags, StoredFlagsTest,
    ::testing::Values(FlagCase{"On", "1", true, true, "1"}, FlagCase{"Off", "0", false, false, "0"},
        FlagCase{"MissingIsOffAndWritten", "", false, false, "0"},
        FlagCase{"OtherTextIsNeither", "7", false, std::nullopt, "7"},
        FlagCase{"BlankIsNeither", " ", false, std::nullopt, " "}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(FormTest, StoredFieldsComeBackUnscrambledAndPositionsGetNoDefault)
{
    // Of the flag keys only sMAT is stored, and its "1" alone turns severalCopies on; absent flag
    // keys such as sPA and sRZO get "0" written.
    store({{"sPD", "out"}, {"sSP", "prog"}, {"sMAT", "1"}, {"pY", "300"}});
    SettingsStore settings;
    const StoredSettings s = readStoredSettings(settings, [](const QString &t) { return t.toUpper(); });

    EXPECT_EQ(s.dirSend, QStringLiteral("OUT"));
    EXPECT_EQ(s.programReceive, QStringLiteral("PROG"));
    EXPECT_EQ(s.dirReceive, QString());
    EXPECT_TRUE(s.severalCopies);
    EXPECT_EQ(s.posX, QString());
    EXPECT_EQ(s.posY, QStringLiteral("300"));
    // stored gives "<missing>" for an absent key, so pX got no default while the flags did; posX
    // reads as an empty string.
    EXPECT_EQ(stored("pX"), QStringLiteral("<missing>"));
    EXPECT_EQ(stored("sPA"), QStringLiteral("0"));
    EXPECT_EQ(stored("sRZO"), QStringLiteral("0"));
}

} // namespace
} // namespace dalvex::test
