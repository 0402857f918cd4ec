// Animation descriptions come from application objects: any text is parsed
// into the sequence of a headless parent window, whose bitmaps (a small
// BMP file in a temporary folder, other names not found) are then painted
// and removed. The parse must end in a code, never read outside the text,
// and leave no window behind once the sequence is removed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bam_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/pm.h"

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

PM_HWND g_parent = 0;
std::string g_dir;

PM_MR parentProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_defWindowProc(hwnd, msg, mp1, mp2); }

void removeDir() {
  std::remove((g_dir + "/a.bmp").c_str());
  rmdir(g_dir.c_str());
}

// A 2 x 2 BMP of 8 bits with two colours.
void writeBitmap() {
  uint8_t b[54 + 8 + 8] = {'B', 'M'};
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(2, sizeof b, 4);
  put(10, 62, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(46, 2, 4);
  put(58, 0xFF0000, 4);
  for (int i = 62; i < 70; ++i) b[i] = 1;
  std::FILE *f = std::fopen((g_dir + "/a.bmp").c_str(), "wb");
  if (!f || std::fwrite(b, 1, sizeof b, f) != sizeof b) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VEQ_DISPLAY", "headless", 1);
  std::string tmpl = (std::filesystem::temp_directory_path() / "bamfuzz.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  g_dir = tmpl;
  std::atexit(removeDir);
  writeBitmap();
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) std::abort();
  com_penv("VEQ_EXTPATH", g_dir.c_str());
  pm_registerClass(hab, "FuzzParent", parentProc, 0, 0);
  g_parent = pm_createWindow(PM_HWND_DESKTOP, "FuzzParent", "", 0, 0, 0, 200, 100, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  if (!g_parent) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  bam_loadAnimation(text.c_str(), g_parent, comGetDllHandle());
  bam_paint(g_parent);
  bam_removeAll(g_parent);
  if (pm_queryWindow(g_parent, QW_TOP)) std::abort();  // a bitmap window was left
  return 0;
}
