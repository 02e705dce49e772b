// A file's identity on Linux: read from the replaced file, given to the copy.

#include "io/linux/Ownership.h"
#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Posix.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mirolan::io {

namespace detail {

namespace {

constexpr char AccessAcl[] = "system.posix_acl_access";

engine::Error attributeError(const std::string &target, int code)
{
    return writeError(target, "не удалось прочитать расширенные атрибуты файла (" + systemReason(code)
                                  + "), файл не заменён");
}

// A list or a value read by the two calls of the xattr interface: the size,
// then the bytes; a list that grew in between is asked for again.
template <typename Call>
std::optional<std::string> readAttributeBytes(Call &&call)
{
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        if (size == 0)
            return std::string();
        std::string bytes(std::size_t(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(std::size_t(got));
            return bytes;
        }
        if (errno != ERANGE || attempt == 4)
            return std::nullopt;
    }
}

// Every extended attribute of the file at `name` (a link already followed).
// A file system without them has none; any other failure refuses the save,
// for a copy without them would quietly lose its ACL or its label.
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string &name,
                                                              const std::string &target)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    const std::optional<std::string> names = readAttributeBytes([&](char *list, size_t size) {
        return faults::step(faults::Point::AttributeList,
                            [&] { return ::listxattr(name.c_str(), list, size); });
    });
    if (!names) {
        if (errno == ENOTSUP)
            return attributes;
        throw attributeError(target, errno);
    }
    for (std::size_t at = 0; at < names->size();) {
        std::size_t end = names->find('\0', at);
        if (end == std::string::npos)
            end = names->size();
        const std::string attribute = names->substr(at, end - at);
        at = end + 1;
        if (attribute.empty())
            continue;
        const std::optional<std::string> value = readAttributeBytes([&](char *bytes, size_t size) {
            return ::getxattr(name.c_str(), attribute.c_str(), bytes, size);
        });
        if (!value && errno == ENODATA)
            continue;  // removed since it was listed
        if (!value)
            throw attributeError(target, errno);
        attributes.emplace_back(attribute, *value);
    }
    return attributes;
}

} // namespace

std::optional<FileIdentity> identityOf(const PatchedCopy &job)
{
    struct stat status{};
    if (::stat(job.target.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_mode & 07777, status.st_uid, status.st_gid,
                        attributesOf(job.target, job.target)};
}

void applyIdentity(int fd, const FileIdentity &identity, const std::string &target)
{
    bool acl = false;
    for (const auto &[name, value] : identity.attributes) {
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            throw writeError(target, "не удалось перенести расширенный атрибут " + name + " ("
                                         + systemReason(errno) + "), файл не заменён");
        }
        acl = acl || name == AccessAcl;
    }
    if (!acl && ::fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        throw writeError(target, systemReason(errno));
    if (::fchown(fd, identity.owner, identity.group) != 0 && errno != EPERM)
        throw writeError(target, systemReason(errno));
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, identity.mode) != 0)
        throw writeError(target, systemReason(errno));
}

} // namespace detail

namespace platform {

std::filesystem::perms newFilePermissions()
{
    return std::filesystem::perms(detail::newFileMode());
}

} // namespace platform

} // namespace mirolan::io
