// The fault points as the product has them: no faults. Alone in this file so
// that a test's own definitions take their place at link time.

#include "io/Faults.h"

#include <limits>

namespace mirolan::io::faults {

qint64 writeAllowance(qint64)
{
    return std::numeric_limits<qint64>::max();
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

void beforeSourceCheck(const QString &) {}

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
