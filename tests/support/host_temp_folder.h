#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

class HostTempFolder : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(root_.c_str(), 0755); }
  // Tests take permissions away; give them back so that the folder can be removed.
  void TearDown() override {
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }

  std::string path(const std::string& name) const { return (root_ / name).string(); }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // The names in a folder, sorted.
  static std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  kelvarn::test::TempDir folder_;
  const std::filesystem::path root_ = folder_.path();
};
