// Print-step pieces: the names of unfiled documents filed for printing and
// the private print files (veq/eui.h).
#include <unistd.h>

#include <cstdint>
#include <string>

#include "veq/eui.h"
#include "veq/kernel/base.h"

namespace {
uint32_t g_count = 0;  // prints of unfiled documents in this process
}  // namespace

std::string eui_tmpdoc(void) {
  // Thirty-two bits: a one-byte counter came round after 256 prints and the
  // next "force" store overwrote a document still waiting to be printed.
  ++g_count;
  return std::to_string(static_cast<long>(getpid())) + "e" + std::to_string(g_count);
}

std::string eui_prfile(void) {
  // A file of its own in the private run directory, made with a random name,
  // instead of a guessable name that others could make first.
  veq::kernel::unique_fd fd;
  std::string path;
  if (veq::kernel::temp_file("fprfile", fd, path) != veq::kernel::err{}) return {};
  return path;
}
