#include "tallisk.h"
