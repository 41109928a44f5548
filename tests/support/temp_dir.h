// TempDir: a fresh directory for one test, removed with everything in it.
#pragma once

#include <filesystem>

namespace zumo::test {

class TempDir {
public:
    TempDir(); // under $TMPDIR, else /tmp; throws std::runtime_error
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace zumo::test
