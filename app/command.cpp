#include "app/command.h"

#include <cstdlib>

#include "app/convert_file.h"
#include "app/list_files.h"
#include "core/dyn_array.h"
#include "core/except_3.h"
#include "core/sstring.h"
#include "output/text_out.h"

command_line read_command_line(int argc, char** argv) {
  sstring usage(
      "\n*** Error ***\n\nUsage:\n\n   ravelmap #wavelength \\some-directory\\*.xy\n\n"
      " -correct -remove-old-ext");
  if (argc < 3) {
    current_out().write_string(usage);
    std::exit(1);
  }
  command_line command;
  command.wavelength = argv[1];
  command.pattern = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (c_str_equal(argv[i], "-correct")) {
      command.correct = true;
    } else if (c_str_equal(argv[i], "-remove-old-ext")) {
      command.remove_old_ext = true;
    } else {
      current_out().write_string(usage).write_text("\n\nUnknown switch ").write_text(argv[i]);
      current_out().end_line();
      std::exit(1);
    }
  }
  return command;
}

void run_conversions(const command_line& command, void (*after_listing)()) {
  sstring pattern(command.pattern);
  dyn_array<sstring> names;
  sstring dir;
  list_files(pattern, names, dir);
  if (after_listing != nullptr) after_listing();
  current_out().write_text("Processing\n");
  // Read only now, after the listing, and not validated: text that is no number gives 0.
  run_values run(std::atof(command.wavelength), command.correct, command.remove_old_ext);
  columns work;
  for (int32_t i = 0; i < names.count; ++i) convert_file(dir, names[i], run, work);
}

int run_command(int argc, char** argv, void (*after_listing)()) {
  // Exit status 1 after any error, so that a script can tell a failed run from a good one.
  try {
    run_conversions(read_command_line(argc, argv), after_listing);
    return 0;
  } catch (except_3* e) {
    current_out().write_text(e->text.data).end_line();
    delete e;
    return 1;
  } catch (...) {
    current_out().write_text("Error\n");
    return 1;
  }
}
