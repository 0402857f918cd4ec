// Fuzz target of the readers of 0xB456 images (buffer files, customizing
// objects and clipboard blocks): any bytes as a buffer file read with
// buf_op fread and tested with ftest, and as a "TLVBuffer" clipboard block
// got with clip_op. A stated length that passes the image, or lies below
// its header, must give 2 (3 for a block) and never a read past it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_fuzz_env.h"
#include "veq/bas_ip.h"
#include "veq/ddc.h"
#include "veq/pm_ctl.h"

namespace {

struct Setup {
  BasEnv *env;
  std::string file;
  std::vector<uint8_t> code;
};

Setup &setup() {
  static Setup *s = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    auto *made = new Setup{bas_fuzzEnv(), {}, {}};
    const char *tmp = std::getenv("TMPDIR");
    made->file = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/bas_b456_fuzz." +
                 std::to_string(getpid());
    const std::string src = "10 buf_op fread, \"" + made->file + "\", buf_ref(b)\n20 r1 = !basrc\n" +
                            "30 buf_op ftest, \"" + made->file + "\"\n40 r2 = !basrc\n" +
                            "50 clip_op get, \"TLVBuffer\", buf_ref(b)\n60 r3 = !basrc\n";
    BAS_FUZZ_CHECK(bas_clines(src.c_str(), made->code) == 0);
    std::atexit([] { std::remove(setup().file.c_str()); });
    return made;
  }();
  return *s;
}

std::string item(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name, 0);
  return r != nullptr ? reinterpret_cast<const char *>(r->value) : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Setup &s = setup();
  FILE *f = std::fopen(s.file.c_str(), "wb");
  BAS_FUZZ_CHECK(f != nullptr);
  if (size > 0) BAS_FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
  // The clipboard holds the bytes as a block of at most 65,535 bytes.
  const size_t block = size > 0xFFFF ? 0xFFFF : size;
  ddc_CopyClip(pm_clipRegisterFormat("TLVBuffer"), data, block);
  BasicParamBlock pb;
  uint8_t keyType, keyValue;
  s.env->block(pb, &keyType, &keyValue, s.code.data(), s.code.size());
  bas_ip(&pb);
  BAS_FUZZ_CHECK(pb.state == BAS_ST_END);
  const bool whole = size >= 4 && data[0] == 0xB4 && data[1] == 0x56 &&
                     static_cast<size_t>(data[2] << 8 | data[3]) >= 4 &&
                     static_cast<size_t>(data[2] << 8 | data[3]) <= size;
  if (!whole) {
    BAS_FUZZ_CHECK(item(s.env->sect, "r1") == "+2");
    if (size <= 0xFFFF) BAS_FUZZ_CHECK(item(s.env->sect, "r3") == "+3" || item(s.env->sect, "r3") == "+1");
  }
  BAS_FUZZ_CHECK(item(s.env->sect, "r2") == (size >= 4 && data[0] == 0xB4 && data[1] == 0x56 ? "+0" : "+2"));
  return 0;
}
