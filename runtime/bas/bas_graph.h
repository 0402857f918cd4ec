// Internal services shared by the exception routines, the graph-program
// interpreter and the calls of declared functions.
#pragma once

#include <cstdint>
#include <string>

#include "veq/bas_ip.h"

namespace basx {

// The stop data of a stop statement's operand forms other than '#' c (and
// of resume stop with an operand); sets *error for a malformed operand.
std::string stopData(BAS_STATE *state, int *error);

}  // namespace basx
