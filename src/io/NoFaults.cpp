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

void beforeCheck(int) {}

} // namespace mirolan::io::faults
