#include "Firmware.h"
