// Whole files as byte strings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zumo::test {

std::string readFile(const std::filesystem::path &path); // "" when it cannot be read
void writeFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace zumo::test
