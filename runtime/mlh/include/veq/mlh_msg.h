// Messages on the message line (veq/mlh.h).
#pragma once

#include "veq/mlh.h"
