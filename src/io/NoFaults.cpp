// The fault points as the product has them: no faults. Alone in this file so
// that a test's own definitions take their place at link time.

#include "io/Faults.h"

#include <cstdint>
#include <limits>
#include <string>

namespace mirolan::io::faults {

std::int64_t writeAllowance(std::int64_t)
{
    return std::numeric_limits<std::int64_t>::max();
}

bool kernelCopyRefused()
{
    return false;
}

bool portableCopyChosen()
{
    return false;
}

bool unnamedCopyRefused()
{
    return false;
}

void beforeCheck(int) {}

void beforeSourceCheck(const std::string &) {}

int folderSyncFailure()
{
    return 0;
}

int attributeListFailure()
{
    return 0;
}

int lockPatience()
{
    return 2000;
}

} // namespace mirolan::io::faults
