// The status line's section type (veq/slh.h).
#pragma once

#include "veq/slh.h"
