#pragma once

// A file's identity on Linux, for a copy that replaces it: its mode, owner,
// group and extended attributes (its access ACL exactly, security labels).

#include "io/Copy.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace mirolan::io::detail {

// What the replaced file was, for the new one to be again.
struct FileIdentity
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The identity of the file at the job's target, or none when there is no
// file yet. Refuses the save where its extended attributes cannot be read.
std::optional<FileIdentity> identityOf(const PatchedCopy &job);

// Gives the copy open at `fd` the replaced file's identity. Owner and group
// only where this process may set them: a user's save cannot give away a
// file, and need not. A copy the folder's default ACL gave an access ACL
// loses it again where the replaced file had none.
void applyIdentity(int fd, const FileIdentity &identity, const std::string &target);

} // namespace mirolan::io::detail
