// clip_op (veq/bas_data.h): texts, buffers and links on the clipboard,
// through the clipboard transfer (veq/ddc.h). The private formats
// "TLVBuffer" (a buffer as one 0xB456 item, as in a buffer file) and "Link"
// (application, topic and item, each with its terminator, and one more)
// are registered on first use.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/ddc.h"
#include "veq/pm_ctl.h"
#include "veq/tlv_levl.h"

namespace {

using basst::Operands;
using basst::storeText;
using basst::Value;

constexpr uint32_t kText = 1;
uint32_t g_tlvAtom = 0, g_linkAtom = 0;

bool registerAtoms() {
  if (g_tlvAtom == 0) g_tlvAtom = pm_clipRegisterFormat("TLVBuffer");
  if (g_linkAtom == 0) g_linkAtom = pm_clipRegisterFormat("Link");
  return g_tlvAtom != 0 && g_linkAtom != 0;
}

enum Format { kNone, kTextFormat, kTlv, kLink };
Format formatOf(const std::string &name) {
  if (strcasecmp(name.c_str(), "Text") == 0) return kTextFormat;
  if (strcasecmp(name.c_str(), "TLVBuffer") == 0 || strcasecmp(name.c_str(), "TLV") == 0) return kTlv;
  if (strcasecmp(name.c_str(), "Link") == 0) return kLink;
  return kNone;
}

int ptxt(const Value &v) {
  if (v.bufferRef()) return 4;
  return ddc_CopyClip(kText, v.c_str(), v.text.size() + 1) != 0 ? 0 : 2;
}

int ptlv(const Value &v) {
  if (!v.bufferRef()) return 4;
  TLV_ADM *h = v.text.empty() ? nullptr : com_gbid(v.c_str(), 0, nullptr);
  if (h == nullptr) return 3;
  const std::vector<uint8_t> block = basst::imageOf(h);
  if (block.empty()) return -4;
  return ddc_CopyClip(g_tlvAtom, block.data(), block.size()) != 0 ? 0 : 2;
}

int plnk(const std::string &app, const std::string &topic, const std::string &item) {
  std::string data = app;
  data += '\0';
  data += topic;
  data += '\0';
  data += item;
  data += '\0';
  data += '\0';
  return ddc_CopyClip(g_linkAtom, data.data(), data.size()) != 0 ? 0 : 2;
}

int gtlv(BAS_STATE *state, const Value &v, const Value &pattern, uint8_t *data, size_t size) {
  if (!v.bufferRef()) return 4;
  TLV_ADM *target = v.text.empty() ? nullptr : com_gbid(v.c_str(), 0, nullptr);
  basst::Image image;
  if (target == nullptr || !image.open(data, size)) return 3;
  bs_cpbuf(state, image.items, target, nullptr, pattern.present && !pattern.text.empty() ? pattern.c_str() : nullptr);
  return 0;
}

// The three texts of a link; false when a terminator is missing.
bool linkTexts(const uint8_t *data, size_t size, std::string out[3]) {
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const void *nul = pos < size ? std::memchr(data + pos, 0, size - pos) : nullptr;
    if (nul == nullptr) return false;
    const size_t end = static_cast<size_t>(static_cast<const uint8_t *>(nul) - data);
    out[i].assign(reinterpret_cast<const char *>(data + pos), end - pos);
    pos = end + 1;
  }
  return pos < size && data[pos] == 0;
}

int glnk(BAS_STATE *state, const uint8_t *data, size_t size, const Value vars[3]) {
  std::string t[3];
  if (!linkTexts(data, size, t)) return 2;
  if (t[0].size() >= 40 || t[1].size() >= 40 || t[2].size() >= 50) return 2;
  for (int i = 0; i < 3; ++i)
    if (vars[i].present && !vars[i].text.empty()) storeText(state, vars[i].text, t[i]);
  return 0;
}

}  // namespace

extern "C" {

int bas_clipop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  if (!registerAtoms()) return BAS_E_CODE;
  int rc = 0;
  switch (code) {
    case 0: rc = ddc_OpenClip() != 0 ? 0 : 2; break;
    case 1: rc = ddc_EmptyClip() != 0 ? 0 : 2; break;
    case 2: rc = ddc_CloseClip() != 0 ? 0 : 2; break;
    case 3:
    case 4: {
      Operands ops(state);
      Value name, v[3];
      if (!ops.next(name) || !ops.next(v[0]) || !ops.next(v[1]) || !ops.next(v[2])) return ops.err();
      const Format f = formatOf(name.text.substr(0, 19));
      if (code == 3) {
        if (f == kTextFormat)
          rc = ptxt(v[0]);
        else if (f == kTlv)
          rc = ptlv(v[0]);
        else if (f == kLink)
          rc = plnk(v[0].text, v[1].text, v[2].text);
        break;
      }
      if (f == kNone) return BAS_E_NOTFOUND;
      if ((f == kTextFormat && v[0].bufferRef()) || (f == kTlv && !v[0].bufferRef())) {
        rc = 4;
        break;
      }
      size_t size = 0;
      void *data = ddc_PasteClip(f == kTextFormat ? kText : f == kTlv ? g_tlvAtom : g_linkAtom, &size);
      if (data == nullptr) {
        rc = 1;
        break;
      }
      auto *bytes = static_cast<uint8_t *>(data);
      if (f == kTextFormat)
        storeText(state, v[0].text, static_cast<const char *>(data));
      else if (f == kTlv)
        rc = gtlv(state, v[0], v[1], bytes, size);
      else
        rc = glnk(state, bytes, size, v);
      std::free(data);
      break;
    }
    default: return BAS_E_NOTIMPL;
  }
  state->kind = BAS_KIND_EVAL;
  bas_sbasrc(rc);
  return 0;
}

}  // extern "C"
