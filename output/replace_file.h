#pragma once
// Replacing an existing file by a new one without ever leaving it half written: the new bytes
// go to a side file in the same folder, which takes the old file's permissions and group and
// is renamed over it only once complete and closed.

#include <functional>

#include "core/sstring.h"
#include "output/file_writer.h"

// Replaces the file `name` (or, when it is a symbolic link, the file the link points to: the
// link stays a link) by what `write` puts into the writer, which is open on the side file and
// finished afterwards. The side file has a short name of its own, made exclusively, so that two
// runs on one file, an existing file or a long name cannot spoil it. A failure removes the side
// file, leaves the old file as it was and raises " Cannot open file NAME" (it could not be
// made) or " Cannot write file NAME", NAME with backslashes as every error shows it.
void replace_file(const sstring& name, const std::function<void(file_writer&)>& write);
