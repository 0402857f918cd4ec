// Sends a signal from a process of its own: osd_sigsend <pid> <number>.
// Exits with the result of osd_signal (0, or 1 for -1).
#include <cstdlib>

#include "veq/osd.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  return osd_signal(std::atoi(argv[1]), std::atoi(argv[2])) == 0 ? 0 : 1;
}
