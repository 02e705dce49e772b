#pragma once

// Permission bits as a user meets them: root ignores them, and the tests run
// as root in CI. While an AsUser lives, the process runs as the unprivileged
// user and group 65534 (real and effective ids, no supplementary groups);
// root stays the saved id, which its destructor takes back.

#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

#include <grp.h>
#include <unistd.h>

namespace fixtures {

inline constexpr uid_t UserId = 65534;

class AsUser
{
public:
    AsUser()
    {
        if (::geteuid() != 0)
            return;  // already a user
        mGroups.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(int(mGroups.size()), mGroups.data()) < 0)
            mGroups.clear();
        mActive = ::setgroups(0, nullptr) == 0 && ::setresgid(UserId, UserId, 0) == 0
                  && ::setresuid(UserId, UserId, 0) == 0;
    }
    ~AsUser()
    {
        if (!mActive)
            return;
        if (::setresuid(0, 0, 0) == 0) {
            (void)!::setresgid(0, 0, 0);
            (void)!::setgroups(mGroups.size(), mGroups.data());
        }
    }
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;

    // Whether the process now is a user whom permission bits bind.
    bool isUser() const { return ::geteuid() != 0; }

    // Gives `path` to the user the tests run as, so that it may write there.
    static bool give(const QString &path)
    {
        return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), UserId, UserId) == 0;
    }

private:
    std::vector<gid_t> mGroups;
    bool mActive = false;
};

} // namespace fixtures
