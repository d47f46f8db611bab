// semume-setup: makes the system configuration file set kern.sysv.semume to
// at least 20. The logic takes the file's path so that tests can run it on
// temporary files; the program itself always passes /etc/sysctl.conf, and the
// messages name that file whatever path was given.
#pragma once

#include <ostream>
#include <string>

namespace semume {

// Exit codes of the program.
enum ExitCode {
    kNoChange = 0,      // in order (check-only) or rewritten unchanged
    kChanged = 1,       // a change is needed (check-only) or was made
    kCreateFailed = 2,  // cannot be read and cannot be created
    kWriteFailed = 3,   // was read but cannot be written
};

// Removes white space (POSIX locale: blank, \t \n \v \f \r) at both ends of
// `text`, in place.
void RemoveLeadingAndTrailingWhiteSpaces(std::string& text);

// Checks `path` and, unless `checkOnly`, rewrites it (or creates it when it
// does not exist) so that every key line holds a value of at least 20.
// Writes exactly one message line to `out` and returns the exit code.
// A file the caller cannot open for writing is refused and left untouched.
// The rewrite goes through a temporary file in the same folder that is
// renamed over the original when that keeps the file's owner, group and
// mode; otherwise the file is written in place, its space claimed first so
// that a full disk leaves it as it was.
int Run(const std::string& path, bool checkOnly, std::ostream& out);

}  // namespace semume
