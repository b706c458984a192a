#include "convert/conversion.h"

#include "core/paths.h"
#include "platform/file_system.h"

void conversion::set_out_dir(const char* folder) {
  out_dir.assign(folder);
  // A folder that ends in a separator already (or, on Windows, in a drive's colon) takes none.
  char separator = platform::folder_separator();
  end_folder(out_dir, separator, separator == '\\');
}
