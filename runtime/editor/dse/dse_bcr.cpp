// Data section editor: a card read into fields (veq/dse.h dse_reBCR).
//
// The card-reader library "RUDURE" is loaded for each card on the window
// handler's worker (operation VTH_TWIN_BCR) while the window thread keeps
// dispatching; the worker touches only its request. The name of a failing
// step travels back in the request and goes into the parameter block's
// cf_id on the window thread once the worker has ended.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/dse_bhook.h"
#include "veq/hoi_pb.h"
#include "veq/osd.h"
#include "veq/ssm.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_twin.h"

namespace {

uint32_t bcrRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *bcrRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

constexpr int kCardBytes = 256;

struct CardRequest {
  int track = 0;
  uint8_t data[kCardBytes] = {};
  int size = kCardBytes;
  int none = -1;
  int textMode = 0;
  const char *failed = nullptr;  // the step that failed, for cf_id
};

using BcrOpen = uint32_t (*)(int textMode);
using BcrClose = void (*)(uint32_t handle);
using BcrSelTrack = int (*)(uint32_t handle, int track);
using BcrRead = int (*)(uint32_t handle, uint8_t *buffer, int size);

// On the worker: one card through the library, loaded for it and freed.
int readCard(void *arg, void *) {
  auto *rq = static_cast<CardRequest *>(arg);
  OSD_HMODULE lib = osd_lib_load("RUDURE");
  if (lib == nullptr) {
    rq->failed = "DosLoadModule";
    return 42;
  }
  auto fail = [&](const char *step) {
    rq->failed = step;
    osd_lib_free(lib);
    return 42;
  };
  const auto open = reinterpret_cast<BcrOpen>(osd_lib_getFunc(lib, "BcrOpen"));
  const auto close = reinterpret_cast<BcrClose>(osd_lib_getFunc(lib, "BcrClose"));
  const auto select = reinterpret_cast<BcrSelTrack>(osd_lib_getFunc(lib, "BcrSelTrack"));
  const auto read = reinterpret_cast<BcrRead>(osd_lib_getFunc(lib, "BcrRead"));
  if (open == nullptr || close == nullptr || select == nullptr || read == nullptr) return fail("DosQueryProcAddr");
  const uint32_t handle = open(rq->textMode);
  if (handle == 0) return fail("BcrOpen");
  if (select(handle, rq->track) < 0) {
    close(handle);
    return fail("BcrSelTrack");
  }
  if (read(handle, rq->data, rq->size) < 0) {
    close(handle);
    return fail("BcrRead");
  }
  close(handle);
  osd_lib_free(lib);
  return 0;
}

// The names of the current field's origin text (option 5 from offset 6):
// zero-separated, ended by an empty name or by the option's end.
std::vector<std::string> cardNames(SSM_SD *sd) {
  std::vector<std::string> names;
  uint32_t fd = 0;
  if (dse_cur->cur_no == 0 || dse_dfp_g(sd, dse_cur->cur_no, &fd, nullptr, nullptr) != 0) return names;
  const uint8_t *opt = dse_dfo_g(sd, fd, 5);
  if (opt == nullptr) return names;
  const uint32_t len = bcrRd16(opt, 0);
  if (len < 6 || opt[5] != '%') return names;
  for (uint32_t at = 6; at < len;) {
    const char *t = reinterpret_cast<const char *>(opt + at);
    const size_t n = strnlen(t, len - at);
    if (n == 0) break;
    names.emplace_back(t, n);
    at += static_cast<uint32_t>(n) + 1;
  }
  return names;
}

void putText(const char *name, const std::string &text) {
  tlv_witem(dse_cur->values, TLV_TEXT, name, static_cast<int32_t>(text.size() + 1), text.c_str());
}

}  // namespace

extern "C" {

int dse_xrebcr(void *request, void *unused) { return readCard(request, unused); }

int dse_reBCR(int track, const char *) {
  if (dse_cur == nullptr) return 42;
  SSM_SD *sd = dse_cur->sect;
  DSE_SR *sr = bcrRecord(sd);
  if (sr == nullptr || sr->obj == nullptr) return 42;
  uint8_t *fa = nullptr;
  if (dse_cur->cur_no != 0 && dse_dfp_g(sd, dse_cur->cur_no, nullptr, nullptr, &fa) == 0 && fa != nullptr) {
    const int col = static_cast<int>(bcrRd16(fa, DSE_FA_COL));
    ssm_viwi(sd, static_cast<int>(bcrRd16(fa, DSE_FA_ROW)), col, col + static_cast<int>(bcrRd16(fa, DSE_FA_WIDTH)) - 1);
  }
  CardRequest rq;
  rq.track = track;
  const char *format = std::getenv("BCRFORMAT");
  rq.textMode = format != nullptr && (format[0] | 0x20) == 't' ? 1 : 0;
  vth_twin_setOperation(VTH_TWIN_BCR, dse_xrebcr);
  const int rc = vth_twin(VTH_TWIN_BCR, &rq, nullptr);
  vth_kbclr();
  if (rc != 0) {
    if (rq.failed != nullptr && dse_cur->pb != nullptr) {
      char *id = reinterpret_cast<char *>(dse_cur->pb->bytes + HOI_CF_ID);
      std::memset(id, 0, HOI_CF_ID_SIZE);
      std::memcpy(id, rq.failed, std::min<size_t>(std::strlen(rq.failed), HOI_CF_ID_SIZE - 1));
    }
    return rc;
  }
  const std::vector<std::string> names = cardNames(sd);
  std::string data(reinterpret_cast<const char *>(rq.data), strnlen(reinterpret_cast<const char *>(rq.data), kCardBytes));
  if (rq.textMode == 0) {
    // Between the start sentinel 'B' and the end sentinel 'F'; nothing
    // when either is missing.
    const size_t b = data.find('B');
    const size_t f = b != std::string::npos ? data.find('F', b + 1) : std::string::npos;
    data = f != std::string::npos ? data.substr(b + 1, f - b - 1) : std::string();
  }
  putText("#bcrdata", data);
  if (rq.textMode == 0) {
    // The pieces between the separators 'D' go to the names in order.
    size_t at = 0;
    for (const std::string &name : names) {
      const size_t d = data.find('D', at);
      const std::string piece = at <= data.size() ? data.substr(at, d == std::string::npos ? std::string::npos : d - at) : "";
      at = d == std::string::npos ? data.size() + 1 : d + 1;
      const int no = dse_dfi_g(sd, name.c_str());
      if (no > 0) dse_scopy(sd, no, piece.c_str(), static_cast<int>(piece.size()));
      else putText(name.c_str(), piece);
    }
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i > 0 ? "," : "") + names[i];
  putText("#bcrlist", list);
  dse_refa();
  return 0;
}

}  // extern "C"
