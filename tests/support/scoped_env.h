// ScopedEnv: sets (or, given no value, removes) an environment variable for
// one scope and puts back what was there, so no test leaks its environment
// into the next. The only way tests change their own environment.
#pragma once

#include <optional>
#include <string>

namespace zumo::test {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace zumo::test
