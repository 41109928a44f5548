/*
 * Checks that initInfraredAdapter loads the named library, calls its entry point with a port
 * descriptor, turns its answer into a result code and unloads the library again. Each row gives
 * the library, whether an open descriptor is passed and the expected code; after the call, a
 * dlopen with RTLD_NOLOAD checks whether the library is still loaded.
 */
#include "ir_adapter.h"
#include "result.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

// Rows print as their name, so test names stay readable.
template <typename Row>
requires requires(const Row &r) { r.name; }
void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

using namespace zumo;

struct AdapterCase {
    const char *name;
    std::string library;
    bool openDescriptor;
    int expected;
};

class InfraredAdapter : public ::testing::TestWithParam<AdapterCase> { };

TEST_P(InfraredAdapter, AnswerMapsToResultAndLibraryIsUnloaded)
{
    const AdapterCase &c = GetParam();
    // /dev/null gives a descriptor that is really open, while -1 means no descriptor.
    const int fd = c.openDescriptor ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    if (c.openDescriptor) {
        ASSERT_GE(fd, 0);
    }

    EXPECT_EQ(port::initInfraredAdapter(c.library, fd), c.expected);

    // RTLD_NOLOAD finds a library only while it is loaded. (An empty name
    // would find the program itself.)
    if (!c.library.empty()) {
        void *still = ::dlopen(c.library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << c.library << " is still loaded";
        // A successful RTLD_NOLOAD open raises the library's reference count, so it is closed
        // again and later rows start from the same state.
        if (still != nullptr)
            ::dlclose(still);
    }
    if (fd >= 0)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Libraries, InfraredAdapter,
    ::testing::Values(AdapterCase{"Ready", ZUMO_IR_READY, true, core::Er_NOERROR},
        AdapterCase{"ReadyNeedsThePortDescriptor", ZUMO_IR_READY, false, core::Er_IRINIT},
        AdapterCase{"SpeedNotSupported", ZUMO_IR_SPEED, true, core::Er_IRSPEED},
        AdapterCase{"OtherFailure", ZUMO_IR_FAILS, true, core::Er_IRINIT},
        AdapterCase{"NoEntry", ZUMO_IR_NO_ENTRY, true, core::Er_IRDLL},
        AdapterCase{"MissingPath", "/nonexistent-dir/libZumoeesi.so", true, core::Er_IRDLL},
        AdapterCase{"MissingInSystemSearch", "libZumoNoSuchAdapter.so", true, core::Er_IRDLL},
        AdapterCase{"EmptyName", "", true, core::Er_IRDLL}),
    [](const ::testing::TestParamInfo<AdapterCase> &row) { return std::string(row.param.name); });

} // namespace
