// Fuzz target: the BMP and PCX readers over arbitrary file contents, as a
// damaged or hostile image file may hold them. A reader gives no image or a
// record whose bitmap can be made; nothing may read outside the file or
// allocate more than it can fill. The start of the input steers where a
// valid header's fields land, so both readers get past their first checks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bam_int.h"
#include "veq/pm_gpi.h"

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// One file in memory for the process, named through /proc so that the
// readers open it like any file; nothing is left behind.
int memoryFile() {
  static const int fd = [] {
    int f = memfd_create("bamfuzz", 0);
    if (f < 0) std::abort();
    return f;
  }();
  return fd;
}

const std::string &scratch() {
  static const std::string path = "/proc/self/fd/" + std::to_string(memoryFile());
  return path;
}

void writeScratch(const uint8_t *data, size_t size) {
  if (ftruncate(memoryFile(), 0) != 0 || (size && pwrite(memoryFile(), data, size, 0) != static_cast<ssize_t>(size)))
    std::abort();
}

void readBoth() {
  for (DIB *(*reader)(const char *) : {bmp_createDIB, pcx_createDIB}) {
    bam_dibPtr d(reader(scratch().c_str()));
    if (!d) continue;
    if (PM_HBM bmp = dib_createBitmap(d.get(), 0)) pm_gpiDeleteBitmap(bmp);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  writeScratch(data, size);
  readBoth();
  // The same bytes behind the fixed start of each layout, so that the
  // geometry, the colour tables and the coded lines come from the input.
  static const uint8_t kStarts[][4] = {{'B', 'M', 0xFF, 0x00}, {'B', 'A', 40, 0}, {10, 5, 1, 1}};
  for (const auto &start : kStarts) {
    std::string b(reinterpret_cast<const char *>(start), 4);
    b.append(reinterpret_cast<const char *>(data), size);
    writeScratch(reinterpret_cast<const uint8_t *>(b.data()), b.size());
    readBoth();
  }
  return 0;
}
