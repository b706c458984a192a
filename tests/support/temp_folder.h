#pragma once
// What every suite needs: a fresh temporary folder, files in it, and the built command (or a
// helper program) run there as a separate process with its output bytes and exit code.

#include <string>
#include <vector>

#include "support/process.h"

class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::string& path() const { return path_; }
  // path()/relative
  std::string at(const std::string& relative) const;
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // The names in the folder (not recursive), sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// The built ravelmap with these arguments, run in `folder`.
platform::process_result run_ravelmap(const std::vector<std::string>& args,
                                      const std::string& folder,
                                      const std::vector<std::string>& env = {});
// A program of tests/helpers, by name.
platform::process_result run_helper(const std::string& name, const std::vector<std::string>& args,
                                    const std::string& folder,
                                    const std::vector<std::string>& env = {});
// The usage text, byte for byte.
extern const char* const usage_text;
// The line that ends the usage shown after a mistake.
extern const char* const usage_hint;
