#include "support/working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

inside_folder::inside_folder(const std::string& folder)
    : old_(std::filesystem::current_path().string()),
      entered_(platform::change_directory(folder.c_str()) == 0) {
  EXPECT_TRUE(entered_) << folder;
}

inside_folder::~inside_folder() {
  if (entered_) platform::change_directory(old_.c_str());
}

in_temp_folder::in_temp_folder() : inside_(folder.path()) {
  cwd = std::filesystem::current_path().string();
}
