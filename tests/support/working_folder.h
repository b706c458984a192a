#pragma once
// The process's current directory moved for the length of a test, for what starts from it:
// relative names, the directory listing, the current-directory queries.

#include <string>

#include "support/temp_folder.h"

// Makes `folder` the current directory (failing the test when it cannot) and moves back to the
// one before on destruction.
class inside_folder {
 public:
  explicit inside_folder(const std::string& folder);
  ~inside_folder();
  inside_folder(const inside_folder&) = delete;
  inside_folder& operator=(const inside_folder&) = delete;

  bool entered() const { return entered_; }

 private:
  std::string old_;
  bool entered_;
};

// A fresh temporary folder, the current directory for the object's life.
class in_temp_folder {
 public:
  in_temp_folder();

  temp_folder folder;
  std::string cwd;  // the folder as the system reports it from inside

 private:
  inside_folder inside_;
};
