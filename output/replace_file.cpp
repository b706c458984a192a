#include "output/replace_file.h"

#include "core/except_3.h"
#include "core/paths.h"
#include "platform/file_system.h"
#include "platform/signals.h"

void replace_file(const sstring& name, const std::function<void(file_writer&)>& write) {
  sstring shown(name);
  system_separators(shown);
  // A link another user planted is not followed: it could point anywhere this user may write.
  if (platform::foreign_link(name.data)) raise_error("Cannot open file", &shown);
  char target[4096];
  sstring replaced(platform::link_target(name.data, target, sizeof target) ? target : name.data);
  if (!platform::is_writable(replaced.data)) raise_error("Cannot open file", &shown);
  sstring aside;
  dir_part(replaced, aside);
  aside.append("~rvm-XXXXXX");
  if (!platform::create_unique_file(aside.data)) raise_error("Cannot open file", &shown);
  // Removed if an interrupt ends the run before the rename.
  platform::held_side_file held(aside.data);
  file_writer writer;
  bool opened = false;
  try {
    writer.open_for_write(aside.range());
    opened = true;
    write(writer);
    writer.finish();
  } catch (except_3* e) {
    delete e;
    writer.close();
    platform::remove_file(aside.data);
    raise_error(opened ? "Cannot write file" : "Cannot open file", &shown);
  }
  platform::copy_permissions(replaced.data, aside.data);
  if (platform::rename_file(aside.data, replaced.data) != 0) {
    platform::remove_file(aside.data);
    raise_error("Cannot write file", &shown);
  }
}
