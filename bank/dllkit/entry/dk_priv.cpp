// The registry is shared among the processes that load the library unless
// the library defines dllkit_private_registry itself: this definition is
// linked only when it does not.
#include "veq/dllkit.h"

const bool dllkit_private_registry = false;
