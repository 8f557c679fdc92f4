// The theory classes live with the preprocessing they drive.
#pragma once

#include "solver/preprocess/Theory.h"
