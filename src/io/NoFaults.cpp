// The fault points as the product has them: no faults. Alone in this file so
// that other definitions can take their place at link time.

#include "io/Faults.h"

#include <cstdint>
#include <limits>
#include <string>

namespace mirolan::io::faults {

int at(Point)
{
    return 0;
}

std::int64_t writeAllowance(std::int64_t)
{
    return std::numeric_limits<std::int64_t>::max();
}

void beforeCheck(int) {}

void beforeSourceCheck(const std::string &) {}

int lockPatience()
{
    return 2000;
}

} // namespace mirolan::io::faults
