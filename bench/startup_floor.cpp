// The floor of the start-up benchmark: a program that links only
// libveqkernel (and the C++ runtime it needs), calls it once and exits.
#include "veq/kernel/base.h"

int main() { return veq::kernel::err_text(veq::kernel::err::ok) ? 0 : 1; }
