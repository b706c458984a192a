// ravelmap WAVELENGTH PATTERN [-correct] [-remove-old-ext]: converts every file that matches
// the pattern from the Q axis to 2θ.

#include <cstdlib>

#include "app/convert_file.h"
#include "app/list_files.h"
#include "core/dyn_array.h"
#include "core/sstring.h"
#include "output/except_3.h"
#include "output/text_out.h"

int main(int argc, char** argv) {
  try {
    sstring usage(
        "\n*** Error ***\n\nUsage:\n\n   ravelmap #wavelength \\some-directory\\*.xy\n\n"
        " -correct -remove-old-ext");
    if (argc < 3) {
      current_out().write_string(usage);
      std::exit(1);
    }
    bool correct = false;
    bool remove_old_ext = false;
    for (int i = 3; i < argc; ++i) {
      if (c_str_equal(argv[i], "-correct")) {
        correct = true;
      } else if (c_str_equal(argv[i], "-remove-old-ext")) {
        remove_old_ext = true;
      } else {
        current_out().write_string(usage).write_text("\n\nUnknown switch ").write_text(argv[i]);
        current_out().end_line();
        std::exit(1);
      }
    }

    sstring pattern(argv[2]);
    dyn_array<sstring> names;
    sstring dir;
    list_files(pattern, names, dir);
    current_out().write_text("Processing\n");
    run_values run(std::atof(argv[1]), correct, remove_old_ext);
    columns work;
    for (int32_t i = 0; i < names.count; ++i) convert_file(dir, names[i], run, work);
    return 0;
  } catch (except_3* e) {
    current_out().write_text(e->text.data).end_line();
    delete e;
    return 0;
  } catch (...) {
    current_out().write_text("Error\n");
    return 0;
  }
}
