// Relative paths named by others (the server's sound names, the web host's
// file list): one spelling per path, and a refusal of anything that could
// lead outside the folder they are taken relative to.
#ifndef OMBRITH_UTIL_RELATIVE_PATH_H
#define OMBRITH_UTIL_RELATIVE_PATH_H

#include <string>

// 1 when `name` is a relative path that stays inside its folder: no leading
// "/", no ".." component, no backslash, no control character (below 32, or
// 127). *out (when given) then receives the path in its one spelling: "."
// components and empty ones (doubled or trailing slashes) left out, so
// "./a//b/" and "a/b" are the same path. The result may be empty (a name
// made only of "." and "/"). 0 otherwise (*out untouched).
int vesk_normalise_relative_path(const char *name, std::string *out);

#endif
