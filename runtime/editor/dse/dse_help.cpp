// Data section editor: soft keys of sections and fields, help and the help
// texts of the debugger (veq/dse.h).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hth.h"
#include "veq/skh.h"
#include "veq/ssm.h"
#include "veq/vth.h"

namespace {

uint32_t helpRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }

DSE_SR *helpRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

constexpr uint16_t kHelpRequest = 0xC706;
constexpr size_t kTildeMost = 100;  // characters after '~'

// The option's kind byte and its text (offset 4 to the end or the first
// zero), or false when the option is shorter than its header.
bool optionText(const uint8_t *opt, char *kind, std::string *text) {
  if (opt == nullptr) return false;
  const uint32_t len = helpRd16(opt, 0);
  if (len < 4) return false;
  *kind = static_cast<char>(opt[3]);
  const char *t = reinterpret_cast<const char *>(opt + 4);
  text->assign(t, strnlen(t, len - 4));
  return true;
}

// The zero-terminated texts of an option's data, at most count.
std::vector<std::string> optionTexts(const uint8_t *opt, size_t count) {
  std::vector<std::string> out;
  const uint32_t len = helpRd16(opt, 0);
  uint32_t at = 4;
  while (at < len && out.size() < count) {
    const char *t = reinterpret_cast<const char *>(opt + at);
    const size_t n = strnlen(t, len - at);
    out.emplace_back(t, n);
    at += static_cast<uint32_t>(n) + 1;
  }
  return out;
}

// A text beginning with '%' resolved through the values and dialogue
// buffers; others as they are.
std::string resolved(const std::string &text) {
  if (text.empty() || text[0] != '%' || dse_cur == nullptr) return text;
  const char *r = com_gfid(text.c_str(), dse_cur->values, dse_cur->values, dse_cur->dial_buf);
  return r != nullptr ? std::string(r) : std::string();
}

// An object file given by a reference: its ending is cut before resolving,
// and a resolved name without one gets ".koz".
std::string fileName(const std::string &given) {
  std::string f = given;
  if (!f.empty() && f[0] == '%') {
    if (const size_t dot = f.find('.'); dot != std::string::npos) f.resize(dot);
    f = resolved(f);
  }
  if (!f.empty() && f.find('.') == std::string::npos) f += ".koz";
  return f;
}

int dialogueNumber() {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr && root->cur != nullptr ? root->cur->dialNo : 0;
}

int formNumber(SSM_SD *sd) {
  return sd != nullptr && sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->form_no : dse_cur->form_no;
}

// The current field's descriptor offset, 0 without one.
uint32_t helpCurrentField(SSM_SD *sd) {
  uint32_t fd = 0;
  if (dse_cur->cur_no == 0 || dse_dfp_g(sd, dse_cur->cur_no, &fd, nullptr, nullptr) != 0) return 0;
  return fd;
}

void removeSet(SKH_BAR *&bar, uint8_t &act) {
  if (bar != nullptr) skh_qdel(bar);
  bar = nullptr;
  act = 0;
}

// Installs the set an option 9 names into bar.
void install(SSM_SD *sd, const uint8_t *opt, SKH_BAR *&bar, uint8_t &act) {
  char kind = 0;
  std::string text;
  if (!optionText(opt, &kind, &text)) {
    removeSet(bar, act);
    return;
  }
  const DSE_SR *sr = helpRecord(sd);
  const std::string objFile = sr != nullptr && sr->obj_file != nullptr ? sr->obj_file : "";
  std::string name, file;
  int number = 1;
  if (kind == '1') {
    const std::vector<std::string> parts = optionTexts(opt, 3);
    name = parts.size() > 0 ? resolved(parts[0]) : std::string();
    const std::string no = parts.size() > 1 ? resolved(parts[1]) : std::string();
    number = std::atoi(no.c_str());
    if (number <= 0) number = 1;
    file = parts.size() > 2 && !parts[2].empty() ? fileName(parts[2]) : objFile;
  } else if (!text.empty() && text[0] == '~') {
    char n[128] = {}, f[512] = {};
    if (dse_sksplit(text.c_str(), objFile.c_str(), n, sizeof n, &number, f, sizeof f) != 0) {
      removeSet(bar, act);
      return;
    }
    name = n;
    file = f;
  } else {
    // An action list of the window handler's soft keys.
    const std::string list = text.empty() || text[0] != '%' ? text : resolved(text);
    if (list.empty()) {
      removeSet(bar, act);
      return;
    }
    if (bar != nullptr && act == 0) removeSet(bar, act);
    skh_gact(nullptr, formNumber(sd), 0, dialogueNumber(), objFile.c_str(), list.c_str(), &bar);
    act = 1;
    return;
  }
  if (name.empty()) {
    removeSet(bar, act);
    return;
  }
  if (bar != nullptr && act != 0) removeSet(bar, act);
  if (bar != nullptr) {
    if (skh_qrepl(number, name.c_str(), file.c_str(), bar) != 0) removeSet(bar, act);
  } else {
    skh_qins(number, name.c_str(), file.c_str(), &bar);
  }
  act = 0;
}

// The debugger's text of a help option of the section's object file.
std::string helpText(const uint8_t *opt, const std::string &objFile) {
  char kind = 0;
  std::string text;
  if (!optionText(opt, &kind, &text)) return std::string();
  if (kind == '1') {
    std::string file = optionTexts(opt, 2).size() > 1 ? optionTexts(opt, 2)[1] : objFile;
    if (const size_t k = file.find(".koz"); k != std::string::npos) file.resize(k);
    return file.empty() ? "r:" + text : "r:" + file + "." + text;
  }
  if (kind == '2') return "u:" + text;
  return "t:" + text;
}

void writeCurr(const char *name, const std::string &text) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, TLV_TEXT, name, static_cast<int32_t>(text.size() + 1), text.c_str());
}

// Draws the current field's frame again.
void helpRedrawFrame(SSM_SD *sd, uint32_t fd) {
  uint8_t *fa = nullptr;
  if (fd == 0 || dse_dfp_g(sd, dse_cur->cur_no, nullptr, nullptr, &fa) != 0 || fa == nullptr) return;
  VTH_LS *ls = sd->pd != nullptr && sd->pd->fd != nullptr ? sd->pd->fd->lwin : nullptr;
  const int row = static_cast<int>(helpRd16(fa, DSE_FA_ROW));
  if (ls == nullptr || row >= sd->rows) return;
  const int line = ssm_vtr(0, nullptr, nullptr, sd, row);
  if (line < 0) return;
  vth_frame(ls, 2, line + (ls == vth_prls() ? vth_guir() : 0), static_cast<int32_t>(helpRd16(fa, DSE_FA_COL)) + sd->col, 1,
            static_cast<int32_t>(helpRd16(fa, DSE_FA_WIDTH)));
}

}  // namespace

extern "C" {

int dse_sksplit(const char *text, const char *objFile, char *name, int nameRoom, int *number, char *file,
                int fileRoom) {
  if (text == nullptr || text[0] != '~' || name == nullptr || file == nullptr || nameRoom <= 0 || fileRoom <= 0)
    return 90;
  const std::string body(text + 1, strnlen(text + 1, kTildeMost));
  std::vector<std::string> parts;
  for (size_t at = 0; parts.size() < 4;) {
    const size_t dot = body.find('.', at);
    if (dot == std::string::npos || parts.size() == 3) {
      parts.push_back(body.substr(at));
      break;
    }
    parts.push_back(body.substr(at, dot - at));
    at = dot + 1;
  }
  int no = 1;
  if (parts.size() > 1 && !parts.back().empty() && std::isdigit(static_cast<unsigned char>(parts.back()[0]))) {
    no = std::atoi(resolved(parts.back()).c_str());
    parts.pop_back();
  } else if (!parts.empty() && !parts.back().empty() && parts.back()[0] == '%' && parts.size() > 2) {
    // A reference in the number's place.
    no = std::atoi(resolved(parts.back()).c_str());
    parts.pop_back();
  }
  if (no <= 0) no = 1;
  if (parts.empty()) return 90;
  const std::string n = resolved(parts.back());
  parts.pop_back();
  std::string f;
  for (size_t i = 0; i < parts.size(); ++i) f += (i > 0 ? "." : "") + parts[i];
  f = f.empty() ? std::string(objFile != nullptr ? objFile : "") : fileName(f);
  if (n.empty() || n.size() >= static_cast<size_t>(nameRoom) || f.size() >= static_cast<size_t>(fileRoom)) return 90;
  std::memcpy(name, n.c_str(), n.size() + 1);
  std::memcpy(file, f.c_str(), f.size() + 1);
  if (number != nullptr) *number = no;
  return 0;
}

int dse_skh(int what) {
  if (dse_cur == nullptr) return 0;
  if ((what & 4) != 0) removeSet(dse_cur->sect_keys, dse_cur->sect_keys_act);
  if ((what & 8) != 0) removeSet(dse_cur->field_keys, dse_cur->field_keys_act);
  SSM_SD *sd = dse_cur->sect;
  if (helpRecord(sd) == nullptr || helpRecord(sd)->obj == nullptr) return 0;
  if (what == 1) install(sd, dse_sho_g(sd, 9), dse_cur->sect_keys, dse_cur->sect_keys_act);
  if (what == 2) {
    const uint32_t fd = helpCurrentField(sd);
    install(sd, fd != 0 ? dse_dfo_g(sd, fd, 9) : nullptr, dse_cur->field_keys, dse_cur->field_keys_act);
  }
  return 0;
}

int dse_rehelp(int, uint8_t *ktype, uint8_t *kval) {
  uint8_t t = 0, v = 0;
  if (ktype == nullptr) ktype = &t;
  if (kval == nullptr) kval = &v;
  *ktype = 0;
  *kval = 0;
  if (dse_cur == nullptr) return 0;
  SSM_SD *sd = dse_cur->sect;
  const DSE_SR *sr = helpRecord(sd);
  if (sr == nullptr || sr->obj == nullptr) return 0;
  const uint32_t fd = helpCurrentField(sd);
  const uint8_t *opt = fd != 0 ? dse_dfo_g(sd, fd, 15) : nullptr;
  if (opt == nullptr) opt = dse_sho_g(sd, 15);
  char kind = 0;
  std::string text;
  const bool has = optionText(opt, &kind, &text);
  if (has && kind == '1') {
    if (dse_cur->in_help != 0) return 0;  // help sections do not nest
    const std::vector<std::string> parts = optionTexts(opt, 2);
    const std::string section = parts.empty() ? std::string() : parts[0];
    const std::string file = parts.size() > 1 && !parts[1].empty() ? parts[1] : (sr->obj_file != nullptr ? sr->obj_file : "");
    // The section stays loaded and interrupted while the help section runs
    // its own input in a dialogue of its own; the editor's state and the
    // values in hand come back afterwards whatever the help did.
    sd->sd_flags = static_cast<uint8_t>(sd->sd_flags | SSM_SDF_KEEP | SSM_SDF_KEEPOBJ);
    dse_skh(12);
    const DSE_CUR saved = *dse_cur;
    std::vector<uint8_t> values;
    if (dse_cur->values != nullptr && tlv_admEffSize(dse_cur->values) > 0) {
      const uint8_t *start = tlv_admBufStart(dse_cur->values);
      values.assign(start, start + tlv_admEffSize(dse_cur->values));
    }
    dse_cur->in_help = 1;
    HOI_ROOT *root = hoi_cddr();
    const int rc = hth_ddsec(root != nullptr ? root->cur : nullptr, section.c_str(), file.c_str(), ktype, kval);
    *dse_cur = saved;
    dse_cur->in_help = 0;
    if (dse_cur->values != nullptr) {
      tlv_wall(dse_cur->values, static_cast<int32_t>(values.size()), values.empty() ? nullptr : values.data());
      dse_refa();
    }
    sd->sd_flags = static_cast<uint8_t>(sd->sd_flags & ~(SSM_SDF_KEEP | SSM_SDF_KEEPOBJ));
    dse_msg(sd, fd, 4);
    dse_skh(1);
    helpRedrawFrame(sd, fd);
    return rc;
  }
  if (has && kind == '2') {
    // A help request for the caller: input ends with the help key.
    const uint32_t len = helpRd16(opt, 0);
    if (dse_cur->pb_buf != nullptr)
      tlv_wnid(dse_cur->pb_buf, kHelpRequest, static_cast<int32_t>(len - 4), opt + 4);
    *ktype = 8;
    *kval = 8;
    return 3;
  }
  const int rc = hth_dmlin(has && !text.empty() ? text.c_str() : nullptr, ktype, kval);
  helpRedrawFrame(sd, fd);
  return rc;
}

int dse_helpr(int) {
  std::string field, section;
  if (dse_cur != nullptr) {
    SSM_SD *sd = dse_cur->sect;
    const DSE_SR *sr = helpRecord(sd);
    const uint32_t fd = sr != nullptr && sr->obj != nullptr ? helpCurrentField(sd) : 0;
    if (fd != 0) {
      const std::string objFile = sr->obj_file != nullptr ? sr->obj_file : "";
      field = helpText(dse_dfo_g(sd, fd, 15), objFile);
      section = helpText(dse_sho_g(sd, 15), objFile);
    }
  }
  writeCurr("!helpfield", field);
  writeCurr("!helpsect", section);
  return 0;
}

}  // extern "C"
