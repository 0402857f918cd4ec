// Fuzz target: the text codes of a text block drawn by dpf_a2pc on the
// recording back end (attribute marks, control codes cut anywhere,
// line-drawing codes). The first byte picks keep-together and the number
// of lines. Every block ends, and nothing is read past the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dpf.h"
#include "tdp_prt.h"
#include "veq/bind.h"
#include "veq/bind_mbox.h"

using namespace veq::tdp;

namespace {

bool start() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dpftext-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "queues") << "lab;Lab;;1\n";
  setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
  setenv("VEQ_PRINT_DIR", dir.c_str(), 1);
  setenv("VEQ_PRINT", "record", 1);
  com_boxtext(1);
  if (!comOpenDll()) return false;
  TdpNewParm(statParm);
  return true;
}

bool openJob() {
  pReq = PrintRequest{};
  return CreatePrintDC(nullptr) == 0 && TdpInitPrinting() == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = start();
  static int blocks = 0;
  if (!ready || size == 0) return 0;
  // A new job every few hundred blocks, so that the record stays small.
  if (blocks++ % 200 == 0) {
    if (statParm.job) TdpCancelPrinting();
    if (!openJob()) return 0;
    DpfInitFmt("fuzz");
  }
  DpfState &st = dpf_state();
  st.bodyTop = 300;
  DpfFrame frame;
  frame.kind = 4;
  frame.x = 144;
  frame.y = 300;
  frame.right = 2000;
  frame.bottom = 3300;
  DpfBlock block;
  block.font = &st.defaultRuler.font;
  block.keep = data[0] & 1;
  block.lines = data[0] >> 1;
  block.text.assign(reinterpret_cast<const char *>(data + 1), size - 1);
  dpf_a2pc(frame, block);
  return 0;
}
