#pragma once
// Windows-style paths taken apart and put together. A component ends at a slash, a colon or a
// backslash; a built or normalised path always uses the backslash. Paths that are measured are
// validated first (chk_len_3). Positions are 32-bit; no_pos means "not there".

#include <cstdint>

#include "core/sstring.h"

constexpr int32_t no_pos = INT32_MIN;

// Index just after the last separator; 0 without one; no_pos for an empty path.
int32_t name_start(const sstring& path);
// Index of the last '.' anywhere in the path, directory included; no_pos without one.
int32_t last_dot(const sstring& path);
// out := the path up to and including its last separator; "" without one.
void dir_part(const sstring& path, sstring& out);
// The three routines below are the library's, not called by the command (which names outputs
// with change_name_ext). dir keeps its separator; name has neither directory nor extension;
// ext has no dot.
void split_path(const sstring& path, sstring& dir, sstring& name, sstring& ext);
// out := the path cut before its last '.'; returns that index or no_pos.
int32_t strip_ext(const sstring& path, sstring& out);
// The path cut before its last '.', then ".xy".
void change_ext(sstring& path);
// The same within the file's own name, with the extension ext (no dot): a '.' of a folder is
// left alone, and a name without one just gets it (my.data\run1 becomes my.data\run1.xy).
void change_name_ext(sstring& path, const char* ext = "xy");
// out := source[from..to], both included; "" when to < from.
void substring(sstring& out, const sstring& source, int32_t from, int32_t to);
// The two rules for double quotes, for two uses. A name's quoting: a leading double quote
// removed, and a trailing one with it; a lone quote stays.
void strip_quotes(sstring& text);
// A pattern's: every double quote removed, as no Windows path holds one, and in the listing
// command one could only end the pattern's quoting.
void remove_double_quotes(const sstring& pattern, sstring& out);
// Every slash becomes a backslash, in place.
void dos_separators(sstring& text);
// Every separator, slash or backslash, becomes this system's own, in place: names in messages
// are the ones a user can paste into the system's shell.
void system_separators(sstring& text);
// The current directory as the system reports it; raises " getcwd error" when it cannot.
void current_dir(sstring& out);
// From here on current_dir answers what the system answered it first, on every thread: for a
// process that no longer changes its folder, one call of the system rather than one per name.
void keep_current_dir();
// current_dir with a backslash appended unless it already ends with a separator.
void current_dir_sep(sstring& out);
// Appends `separator` to a folder that does not end in a slash or backslash already (nor, with
// `colon_ends`, in a drive's colon), so that a name can follow it.
void end_folder(sstring& folder, char separator, bool colon_ends);

// The calling thread's one-character text buffer (second byte NUL), made on first use.
char* path_char_buffer();
// c as a one-character text in that buffer; valid until the thread asks again.
const char* path_char(char c);
