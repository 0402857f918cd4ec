// buf_op: the operations on named buffers (veq/bas_data.h). The statement
// reads its sub-operation and the buffer name (file path, object reference
// or dialogue for some operations); each operation reads its own further
// operands and publishes its outcome in "!basrc".
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bas_files.h"
#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_stmt.h"
#include "veq/bas_var.h"
#include "veq/bh.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/env.h"
#include "veq/hoi_dd.h"
#include "veq/osd.h"
#include "veq/stk_except.h"
#include "veq/stk_veq.h"
#include "veq/str.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

using basst::Image;
using basst::imageOf;
using basst::ObjBuf;
using basst::Operands;
using basst::publish;
using basst::storeText;
using basst::Value;

constexpr uint16_t kNoRemove = 0x0002;
constexpr uint16_t kBufopNamedField = 0x0010;
constexpr uint16_t kBufopFieldBuffer = 0x0100;
constexpr uint16_t kReadOnly = 0x0200;
constexpr int kObjectKind = 70;  // customizing objects
constexpr size_t kBufopPart = 100;

bool fieldBuffer(TLV_ADM *h) { return tlv_admBufType(h, kBufopFieldBuffer) != 0; }
bool readOnly(TLV_ADM *h) { return tlv_admBufType(h, kReadOnly) != 0; }

TLV_ADM *named(const std::string &name) { return name.empty() ? nullptr : com_gbid(name.c_str(), 0, nullptr); }

BAS_FIELDWRITE fieldHook(BAS_STATE *state) { return basx::hookAs<BAS_FIELDWRITE>(state->hook[1]); }

// A pattern operand: null for none or empty.
const char *patternOf(const Value &v) { return v.present && !v.text.empty() ? v.c_str() : nullptr; }

// Calls fn(name, item) for every live named item of h whose name matches
// pattern (all without one); the names are copied first, so fn may write.
template <typename Fn>
void eachNamed(TLV_ADM *h, const char *pattern, Fn fn) {
  struct Entry {
    std::string name;
    uint16_t type;
    std::string data;
  };
  std::vector<Entry> entries;
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    if (tlv_typeData(r->item) == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    const char *name = tlv_dataFid(r->item);
    if (pattern != nullptr && strwcmp(name, pattern) != 0) continue;
    const ptrdiff_t len = r->item + tlv_length(r->item) - r->value;
    entries.push_back({name, tlv_typeGet(r->item),
                       std::string(reinterpret_cast<const char *>(r->value), len > 0 ? static_cast<size_t>(len) : 0)});
  }
  for (const Entry &e : entries) fn(e.name, e.type, e.data);
}

// ---------------------------------------------------------------------------
// Buffer files and customizing objects.

using basst::cleanPath;

// Reads the whole regular file into data: 0, 1 missing, 2 any other failure
// (or larger than limit).
int readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data) {
  struct stat st {};
  if (osd_file_stat(path.c_str(), &st) != 0) return 1;
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) return 2;
  const int fd = osd_file_open(path.c_str(), 4);
  if (fd < 0) return 2;
  data.assign(static_cast<size_t>(st.st_size), 0);
  size_t got = 0;
  while (got < data.size()) {
    const int n = osd_file_read(fd, data.data() + got, static_cast<unsigned>(data.size() - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  osd_file_close(fd);
  if (got != data.size()) return 2;
  return 0;
}

int fread_(BAS_STATE *state, const std::string &path, Operands &ops) {
  Value buf, pattern;
  if (!ops.next(buf) || !ops.next(pattern)) return ops.err();
  TLV_ADM *target = named(buf.text);
  if (target == nullptr) return publish(3);
  std::vector<uint8_t> data;
  const int rc = readFile(cleanPath(path), 0xFFFF, data);
  if (rc != 0) return publish(rc);
  Image image;
  if (!image.open(data.data(), data.size())) return publish(2);
  bs_cpbuf(state, image.items, target, nullptr, patternOf(pattern));
  return publish(0);
}

int fwrite_(const std::string &path, Operands &ops) {
  Value buf;
  if (!ops.next(buf)) return ops.err();
  TLV_ADM *source = named(buf.text);
  if (source == nullptr) return publish(3);
  const std::vector<uint8_t> image = imageOf(source);
  if (image.empty()) return publish(2);
  const int fd = basst::openWrite(cleanPath(path), false);
  if (fd < 0) return publish(2);
  const int n = osd_file_write(fd, image.data(), static_cast<unsigned>(image.size()));
  const int closed = osd_file_close(fd);
  return publish(n == static_cast<int>(image.size()) && closed == 0 ? 0 : 2);
}

int ftest(const std::string &path) {
  const std::string p = cleanPath(path);
  struct stat st {};
  if (osd_file_stat(p.c_str(), &st) != 0) return publish(1);
  if (!S_ISREG(st.st_mode)) return publish(2);
  const int fd = osd_file_open(p.c_str(), 4);
  if (fd < 0) return publish(2);
  uint8_t head[4] = {};
  const int n = osd_file_read(fd, head, sizeof head);
  osd_file_close(fd);
  return publish(n == 4 && head[0] == 0xB4 && head[1] == 0x56 ? 0 : 2);
}

int fremove(const std::string &path) {
  const std::string p = cleanPath(path);
  struct stat st {};
  if (osd_file_stat(p.c_str(), &st) != 0) return publish(1);
  return publish(osd_file_remove(p.c_str()) == 0 ? 0 : 2);
}

struct ObjectRef {
  char dir[kBufopPart] = {}, object[kBufopPart] = {};
};
ObjectRef splitRef(BAS_STATE *state, const std::string &ref) {
  ObjectRef r;
  bs_sobref(state, ref.c_str(), r.dir, r.object, nullptr);
  return r;
}

int wread(BAS_STATE *state, const std::string &ref, Operands &ops) {
  Value buf, pattern;
  if (!ops.next(buf) || !ops.next(pattern)) return ops.err();
  TLV_ADM *target = named(buf.text);
  if (target == nullptr) return publish(3);
  const ObjectRef r = splitRef(state, ref);
  ObjBuf ob(1024);
  if (ob.p == nullptr) return publish(2);
  int32_t *st = nullptr;
  const int rc = fih_Read(&st, kObjectKind, r.object, r.dir, &ob.p);
  if (rc != 0) return publish(rc == 20 ? 1 : 2);
  Image image;
  if (!image.open(ob.p, ob.size())) return publish(2);
  bs_cpbuf(state, image.items, target, nullptr, patternOf(pattern));
  return publish(0);
}

int wwrite(BAS_STATE *state, const std::string &ref, Operands &ops) {
  Value buf;
  if (!ops.next(buf)) return ops.err();
  TLV_ADM *source = named(buf.text);
  if (source == nullptr) return publish(3);
  const std::vector<uint8_t> image = imageOf(source);
  if (image.empty()) return publish(2);
  const ObjectRef r = splitRef(state, ref);
  ObjBuf ob(static_cast<uint16_t>(image.size()));
  if (ob.p == nullptr) return publish(2);
  std::memcpy(ob.p, image.data(), image.size());
  int32_t *st = nullptr;
  return publish(fih_Write(&st, kObjectKind, r.object, r.dir, &ob.p) == 0 ? 0 : 2);
}

int wremove(BAS_STATE *state, const std::string &ref) {
  const ObjectRef r = splitRef(state, ref);
  int32_t *st = nullptr;
  return publish(fih_Delete(&st, kObjectKind, r.object, r.dir) == 0 ? 0 : 2);
}

int wtest(BAS_STATE *state, const std::string &ref) {
  const ObjectRef r = splitRef(state, ref);
  int32_t *st = nullptr;
  const int rc = fih_TestObject(&st, kObjectKind, r.object, r.dir);
  return publish(rc == 0 ? 0 : rc == 20 ? 1 : 2);
}

// ---------------------------------------------------------------------------
// Buffers.

int create(BAS_STATE *state, std::string name, int scope, Operands &ops) {
  Value size;
  if (!ops.next(size)) return ops.err();
  if (!name.empty() && name[0] == '%') {
    name = basx::resolve(name.c_str(), basx::buffers(state));
    if (name.empty() || name[0] == '%') return publish(3);
  }
  int32_t bytes = 512;
  if (size.present) {
    bytes = bas_intValue(size.c_str(), static_cast<uint16_t>(size.text.size())) & 0xFF00;
    if (bytes < 512) bytes = 512;
  }
  if (name.empty() || named(name) != nullptr) return publish(3);
  return publish(tbh_obuf(name.c_str(), scope, bytes) != nullptr ? 0 : 3);
}

int remove(BAS_STATE *state, const std::string &name) {
  TLV_ADM *h = name.empty() ? nullptr : com_gbidAlias(comGetDllHandle(), name.c_str(), 0, 0, nullptr, 1);
  if (h == nullptr || (fieldBuffer(h) && tlv_admIsAlias(h) == 0)) {
    auto hook = basx::hookAs<int (*)(const char *)>(bas_hook(3));
    (void)state;
    return publish(hook != nullptr && hook(name.c_str()) == 0 ? 0 : 3);
  }
  if (tlv_admBufType(h, kNoRemove) != 0 || tlv_adm_lockCount(h) > 0) return publish(3);
  return publish(tbh_cbuf(h) == 0 ? 0 : 3);
}

int itemList(BAS_STATE *state, const std::string &name, Operands &ops, bool commas) {
  Value pattern, var;
  if (!ops.next(pattern) || !ops.next(var)) return ops.err();
  TLV_ADM *h = named(name);
  if (h == nullptr) return publish(3);
  std::string text;
  eachNamed(h, patternOf(pattern), [&](const std::string &n, uint16_t, const std::string &) {
    if (commas) {
      text += n;
      text += ',';
    } else {
      text += "<li>";
      text += n;
    }
  });
  if (commas && !text.empty()) text.pop_back();
  storeText(state, var.text, text);
  return publish(0);
}

// The index text of a value: "[" value "]", a number without its sign.
std::string indexText(const Value &v) {
  std::string t = v.text;
  if (v.type == BAS_VT_NUMBER && !t.empty()) t.erase(0, 1);
  return "[" + t + "]";
}

int index(BAS_STATE *state, const std::string &name, Operands &ops, bool un) {
  Value src, value, pattern;
  if (!ops.next(src) || !ops.next(value) || !ops.next(pattern)) return ops.err();
  TLV_ADM *target = named(name), *source = named(src.text);
  if (target == nullptr || source == nullptr) return publish(3);
  const std::string idx = indexText(value);
  const bool field = fieldBuffer(target);
  if (!field && readOnly(target)) return publish(0);
  const BAS_FIELDWRITE hook = field ? fieldHook(state) : nullptr;
  const char *hookIndex = tlv_admBufType(target, kBufopNamedField) != 0 ? tlv_admBufName(target) : nullptr;
  eachNamed(source, patternOf(pattern), [&](const std::string &n, uint16_t type, const std::string &data) {
    std::string to;
    if (!un) {
      to = n + idx;
    } else {
      const size_t open = n.find('[');
      if (open == std::string::npos || n.compare(open, std::string::npos, idx) != 0) return;
      to = n.substr(0, open);
    }
    if (field) {
      if (hook != nullptr) hook(hookIndex, nullptr, to.c_str(), std::string(data).c_str());
      return;
    }
    tlv_witem(target, type, to.c_str(), static_cast<int32_t>(data.size()), data.data());
  });
  return publish(0);
}

int copy(BAS_STATE *state, const std::string &name, Operands &ops) {
  Value src, pattern;
  if (!ops.next(src) || !ops.next(pattern)) return ops.err();
  TLV_ADM *target = named(name), *source = named(src.text);
  if (target == nullptr || source == nullptr) return publish(3);
  const char *filter = patternOf(pattern);
  if (fieldBuffer(target)) {
    bs_cpbuf(state, source, target, nullptr, filter);
    return publish(0);
  }
  if (readOnly(target)) return publish(0);
  if (source == target) return publish(0);
  if (filter == nullptr && (source->flags & TLV_F_INDEXED) != 0 && tlv_hcpbuf(source, target) == 0)
    return publish(0);
  tlv_dall(target);
  bs_cpbuf(state, source, target, nullptr, filter);
  return publish(0);
}

int access(BAS_STATE *state, const std::string &dialogue, Operands &ops) {
  Value buf, alias;
  if (!ops.next(buf) || !ops.next(alias)) return ops.err();
  HOI_DD *dd = nullptr;
  if (!dialogue.empty() && dialogue[0] == '+')
    dd = hoi_ddget(bas_intValue(dialogue.c_str(), static_cast<uint16_t>(dialogue.size())), nullptr);
  else
    dd = hoi_ddge_refName(dialogue.c_str());
  std::string bufName = buf.text, aliasName = alias.text;
  const basx::Buffers b = basx::buffers(state);
  if (!aliasName.empty() && aliasName[0] == '%') aliasName = basx::resolve(aliasName.c_str(), b);
  if (dd == nullptr || bufName.empty() || aliasName.empty() || aliasName[0] == '%') return publish(3);
  TLV_ADM *h = com_gbidExt(bufName.c_str(), 0, dd->dialNo, nullptr);
  if (h == nullptr || named(aliasName) != nullptr) return publish(3);
  TLV_ADM *a = tlv_openAlias(aliasName.c_str(), h);
  if (a == nullptr) return publish(3);
  if (fieldBuffer(h) && com_gbid_packRef(a, dd->dialNo, bufName.c_str()) != 0) {
    tlv_close(a);
    return publish(3);
  }
  if (auto hook = basx::hookAs<int (*)(TLV_ADM *, int)>(bas_hook(12))) hook(a, tlv_admScope(a));
  return 0;
}

// ---------------------------------------------------------------------------
// Tagged texts.

int raiseOverflow() {
  if (stk_except_pushExceptBasrc(nullptr, "nusk", 256, 1506, "VEQ buffer memory overflow", 5, nullptr) != 0) {
    bas_sbasrc(5);
    return BAS_E_EXCEPT;
  }
  return publish(-5);
}

int ascii2buf(BAS_STATE *state, const std::string &name, Operands &ops) {
  Value text;
  if (!ops.next(text)) return ops.err();
  TLV_ADM *h = named(name);
  if (h == nullptr) return publish(3);
  if (readOnly(h)) return publish(0);
  const basx::Buffers b = basx::buffers(state);
  const bool field = fieldBuffer(h);
  bool failed = false;
  bas_walkTagged(text.text.data(), text.text.size(), [&](const std::string &item, const std::string &value) {
    if (failed || item.empty()) return;
    bool ok;
    if (field) {
      const std::string ref = name + "." + item;
      ok = bassputText(ref.c_str(), b.local, b.deflt, b.dial, value.c_str()) != 0;
    } else {
      ok = tlv_witem(h, TLV_TEXT, item.c_str(), static_cast<int32_t>(value.size() + 1), value.c_str()) != nullptr;
    }
    failed = !ok;
  });
  if (failed) return raiseOverflow();
  if (!field) {
    tlv_opt(h);
  }
  return publish(0);
}

int buf2ascii(BAS_STATE *state, const std::string &name, Operands &ops) {
  Value var, pattern;
  if (!ops.next(var) || !ops.next(pattern)) return ops.err();
  TLV_ADM *h = named(name);
  if (h == nullptr || readOnly(h)) return publish(3);
  std::string text;
  bool tooLong = false;
  eachNamed(h, patternOf(pattern), [&](const std::string &n, uint16_t type, const std::string &data) {
    const int dt = (type >> 8) & 7;
    if (tooLong || (dt != TLV_DT_TEXT && dt != TLV_DT_NUMTEXT)) return;
    const std::string value(data.c_str());  // up to its terminator
    bas_tagEntry(text, n, value);
    if (text.size() > kTaggedMax) tooLong = true;
  });
  if (tooLong) return publish(-5);
  storeText(state, var.text, text);
  return publish(0);
}

int defaultOrLocal(const std::string &name, int code) {
  switch (code) {
    case 23:
    case 25: {
      TLV_ADM *h = named(name);
      if (h == nullptr) return publish(3);
      if (code == 23)
        stk_veq_setCurrDefaultId(nullptr, h);
      else
        stk_veq_setCurrLocalId(nullptr, h);
      return publish(0);
    }
    case 24: stk_veq_setCurrDefaultId(nullptr, stk_veq_defaultId(nullptr)); return publish(0);
    default: stk_veq_setCurrLocalId(nullptr, stk_veq_localId(nullptr)); return publish(0);
  }
}

}  // namespace

void bas_tagEntry(std::string &text, const std::string &name, const std::string &value) {
  text += '<';
  text += name;
  text += '>';
  if (value.find_first_of("<>") != std::string::npos) {
    text += "[{";
    text += value;
    text += "}]";
  } else {
    text += value;
  }
}

extern "C" {

int bas_bufop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  Operands ops(state);
  Value first;
  if (!ops.next(first)) return ops.err();
  const std::string &name = first.text;
  switch (code) {
    case 0: return publish(named(name) != nullptr ? 0 : 3);
    case 1: {
      Value src, pattern;
      if (!ops.next(src) || !ops.next(pattern)) return ops.err();
      TLV_ADM *target = named(name), *source = named(src.text);
      if (target == nullptr || source == nullptr) return publish(3);
      bs_cpbuf(state, source, target, nullptr, patternOf(pattern));
      return publish(0);
    }
    case 2: {
      Value pattern;
      if (!ops.next(pattern)) return ops.err();
      TLV_ADM *target = named(name);
      if (target == nullptr) return publish(3);
      bs_cpbuf(state, nullptr, target, nullptr, patternOf(pattern));
      return publish(0);
    }
    case 3: return create(state, name, 1, ops);
    case 18: return create(state, name, 2, ops);
    case 20: return create(state, name, 3, ops);
    case 4: return remove(state, name);
    case 5: return fread_(state, name, ops);
    case 6: return fwrite_(name, ops);
    case 7: return fremove(name);
    case 8: return ftest(name);
    case 9:
    case 14: return 0;
    case 10: return wread(state, name, ops);
    case 11: return wwrite(state, name, ops);
    case 12: return wremove(state, name);
    case 13: return wtest(state, name);
    case 15: return itemList(state, name, ops, true);
    case 27: return itemList(state, name, ops, false);
    case 16: return index(state, name, ops, false);
    case 17: return index(state, name, ops, true);
    case 21: return copy(state, name, ops);
    case 22: return access(state, name, ops);
    case 23:
    case 24:
    case 25:
    case 26: return defaultOrLocal(name, code);
    case 28: return ascii2buf(state, name, ops);
    case 29: return buf2ascii(state, name, ops);
    default: return BAS_E_NOTIMPL;
  }
}

}  // extern "C"
