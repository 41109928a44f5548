// Where the single-instance lock lives: in the runtime directory when it is
// this user's, else in a directory of this user's under the data directory,
// never in a place another local user could take first.
#include "form_fixture.h"

#include "settings_store.h"

#include <QLockFile>

#include <optional>
#include <ostream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex::test {
namespace {

// Used as both uid and gid for chown, so that a directory belongs to a user other than the one
// running the test.
constexpr uid_t kOtherUser = 65534;

// Private keeps the fixture's runtime directory, Unset removes XDG_RUNTIME_DIR, and OtherUsers
// gives the runtime directory to kOtherUser.
enum class Runtime { Private, Unset, OtherUsers };
// Each value says what is placed at data/Dalvex/run before the lock path is asked for: nothing, a
// symbolic link, a directory of another user, or a directory with mode 0777.
enum class Fallback { Missing, Symlink, OtherUsers, OpenToAll };
enum class Where { Runtime, Fallback, Nowhere };

struct LockCase {
    const char *name;
    Runtime runtime;
    Fallback fallback;
    Where where;
};
void PrintTo(const LockCase &c, std::ostream *os) { *os << c.name; }

// The fallback is used only when the runtime directory is unset or foreign. Any unsuitable
// fallback gives no lock path at all.
const LockCase kLockCases[] = {
    {"private_runtime_directory", Runtime::Private, Fallback::Missing, Where::Runtime},
    {"runtime_directory_unset", Runtime::Unset, Fallback::Missing, Where::Fallback},
    {"runtime_directory_of_another_user", Runtime::OtherUsers, Fallback::Missing, Where::Fallback},
    {"fallback_is_a_symbolic_link", Runtime::Unset, Fallback::Symlink, Where::Nowhere},
    {"fallback_of_another_user", Runtime::Unset, Fallback::OtherUsers, Where::Nowhere},
    {"fallback_open_to_all", Runtime::Unset, Fallback::OpenToAll, Where::Nowhere},
};

// Handing a directory to another user with chown needs root, so these rows are skipped otherwise.
bool needsRoot(const LockCase &c) { return c.runtime == Runtime::OtherUsers || c.fallback == Fallback::OtherUsers; }

class LockPlace : public FormTest, public ::testing::WithParamInterface<LockCase> {
protected:
    QString dir(const char *name) const { return QFileInfo(programDir()).dir().filePath(QString::fromLatin1(name)); }
};

TEST_P(LockPlace, IsADirectoryOfThisUsersOwn)
{
    const LockCase &c = GetParam();
    if (needsRoot(c) && ::geteuid() != 0)
        GTEST_SKIP() << "giving a directory to another user needs root";
    const QString runtime = text(runtimeDir());
    const QString tmp = dir("tmp");
    const QString data = dir("data");
    const QString elsewhere = dir("elsewhere");
    for (const QString &d : {tmp, data, elsewhere})
        QDir().mkpath(d);
    // Only the parent is created here, so each case below can make "run" itself, or leave it
    // missing so the program creates it.
    const QString fallback = data + QStringLiteral("/Dalvex/run");
    QDir().mkpath(data + QStringLiteral("/Dalvex"));
    switch (c.fallback) {
    case Fallback::Missing: break;
    // The link leads to elsewhere, and the final check that elsewhere stays empty shows the link
    // is not followed.
    case Fallback::Symlink: ASSERT_TRUE(QFile::link(elsewhere, fallback)); break;
    case Fallback::OtherUsers:
        ASSERT_EQ(::mkdir(fallback.toLocal8Bit().constData(), 0700), 0);
        ASSERT_EQ(::chown(fallback.toLocal8Bit().constData(), kOtherUser, kOtherUser), 0);
        break;
    case Fallback::OpenToAll:
        ASSERT_EQ(::mkdir(fallback.toLocal8Bit().constData(), 0700), 0);
        // mkdir's mode is reduced by the umask, so chmod is what actually opens the directory to
        // all.
        ASSERT_EQ(::chmod(fallback.toLocal8Bit().constData(), 0777), 0);
        break;
    }
    if (c.runtime == Runtime::OtherUsers) {
        ASSERT_EQ(::chown(runtime.toLocal8Bit().constData(), kOtherUser, kOtherUser), 0);
    }

    // TMPDIR points into the sandbox so the test can check that the lock never lands in the
    // temporary directory.
    setEnv("TMPDIR", tmp.toStdString());
    setEnv("XDG_DATA_HOME", data.toStdString());
    // std::nullopt removes the variable.
    setEnv("XDG_RUNTIME_DIR", c.runtime == Runtime::Unset ? std::nullopt : std::optional(runtime.toStdString()));
    const QString lock = instanceLockPath();

    switch (c.where) {
    case Where::Runtime: EXPECT_EQ(lock, runtime + QStringLiteral("/Dalvex.lock")); break;
    case Where::Fallback: {
        EXPECT_EQ(lock, fallback + QStringLiteral("/Dalvex.lock"));
        struct stat info { };
        // lstat rather than stat, so that a symbolic link would not count as a directory. In the
        // Missing case these checks describe the directory the program created.
        ASSERT_EQ(::lstat(fallback.toLocal8Bit().constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        break;
    }
    // An empty path means no place was acceptable.
    case Where::Nowhere: EXPECT_TRUE(lock.isEmpty()) << lock.toStdString(); break;
    }
    EXPECT_FALSE(lock.startsWith(tmp)) << lock.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lock, LockPlace, ::testing::ValuesIn(kLockCases), [](const auto &row) { return std::string(row.param.name); });

// Another user who holds a lock in the shared temporary directory (at the
// plain name, or in Qt's stand-in runtime directory there) does not end the
// operator's run as a second copy.
TEST_F(FormTest, LockHeldInTheSharedTemporaryDirectoryDoesNotKeepTheProgramOut)
{
    const QString tmp = QFileInfo(programDir()).dir().filePath(QStringLiteral("tmp"));
    const passwd *user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // A private directory with the per-user runtime name that Qt uses under the temporary
    // directory.
    const QString qtRuntime = tmp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name);
    QDir().mkpath(qtRuntime);
    QFile::setPermissions(qtRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("TMPDIR", tmp.toStdString());
    setEnv("XDG_DATA_HOME", QFileInfo(programDir()).dir().filePath(QStringLiteral("data")).toStdString());
    setEnv("XDG_RUNTIME_DIR", std::nullopt);
    QLockFile plain(tmp + QStringLiteral("/Dalvex.lock"));
    QLockFile inQtRuntime(qtRuntime + QStringLiteral("/Dalvex.lock"));
    // tryLock(0) does not wait. Both locks stay held for the rest of the test.
    ASSERT_TRUE(plain.tryLock(0));
    ASSERT_TRUE(inQtRuntime.tryLock(0));

    ProbeForm form;
    // -1 means the program did not end. With no beep and a visible window, the held locks were not
    // taken as a running copy.
    EXPECT_EQ(load(form), -1);
    EXPECT_EQ(form.beeps, 0);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
} // namespace dalvex::test
