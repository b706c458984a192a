// ravelmap WAVELENGTH PATTERN [-correct] [-remove-old-ext]: converts every file that matches
// the pattern from the Q axis to 2θ.

#include "app/command.h"

int main(int argc, char** argv) { return run_command(argc, argv); }
