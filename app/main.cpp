// ravelmap WAVELENGTH PATTERN [-correct] [-remove-old-ext]: converts every file that matches
// the pattern from the Q axis to 2θ.

#include "app/command.h"
#include "core/except_3.h"
#include "output/text_out.h"

int main(int argc, char** argv) {
  // The one handler of the run: a raised error is shown and the run ends normally.
  try {
    run_conversions(read_command_line(argc, argv));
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
