// Builders of the object header, the section option list and fix table
// entries from attribute values, and the objects of a new section.
#include <cstring>

#include "veq/dscobj.h"

namespace dsc {

namespace {

void setBit(uint8_t *o, uint32_t off, uint32_t bit, bool on) {
  uint32_t v = rd32(o, off);
  wr32(o, off, on ? v | bit : v & ~bit);
}

void raiseVersion(uint8_t *o, int version) {
  if ((o[H_VERSION] >> 3) < version) o[H_VERSION] = uint8_t(version << 3 | (o[H_VERSION] & 7));
}

// Appends section item n (form byte, text with its NUL); false when the
// object would grow too large.
bool addSectItem(Object &obj, int n, uint8_t form, const std::string &text, bool commaToNul) {
  uint32_t len = uint32_t(text.size()) + 5;
  uint32_t at = move_bas_rem(obj, (len + 1) & ~1u);
  if (!at) return false;
  uint8_t *o = obj.data();
  wr16(o, at, len);
  o[at + 2] = uint8_t(n);
  o[at + 3] = form;
  memcpy(o + at + 4, text.c_str(), text.size() + 1);
  if (commaToNul)
    if (void *comma = memchr(o + at + 4, ',', text.size())) *static_cast<uint8_t *>(comma) = 0;
  setBit(o, H_SECTMASK, 1u << (n - 1), true);
  return true;
}

}  // namespace

uint32_t move_bas_rem(Object &obj, uint32_t size) {
  uint8_t *o = obj.data();
  uint32_t total = rd16(o, H_LENGTH), list = rd16(o, H_SECTOPTS), area = rd16(o, H_CODEAREA);
  if (!list) total = (total + 1) & ~1u;
  uint32_t place = area ? area : total;
  uint32_t room = list ? size : size + 2;
  if (total + room > kMaxObject) return 0;
  if (obj.size() < total + room) obj.resize(total + room);
  o = obj.data();
  if (area) {
    memmove(o + area + room, o + area, total - area);
    wr16(o, H_CODEAREA, area + room);
  }
  wr16(o, H_LENGTH, total + room);
  if (!list) {
    wr16(o, H_SECTOPTS, place);
    wr16(o, place, 2 + size);
    return place + 2;
  }
  wr16(o, list, rd16(o, list) + size);
  return place;
}

Error dsr_08_make_sect_head(Object &obj, const Sattr &sa) {
  Object work = obj;
  uint8_t *o = work.data();
  o[H_FLAGS] = uint8_t((o[H_FLAGS] & ~0x0Bu) | (sa.ae ? 1 : 0) | (sa.dp ? 2 : 0) | (sa.ea ? 8 : 0));
  o[H_PL] = uint8_t(sa.pl);
  o[H_ROWS] = uint8_t(sa.ml);
  o[H_COLS] = uint8_t(sa.mc);
  const std::pair<int, uint32_t> deco[] = {
      {sa.ddsbl, 1u << 15}, {sa.ddsto, 1u << 12}, {sa.ddsri, 1u << 14}, {sa.ddsul, 1u << 13},
      {sa.dddbl, 1u << 31}, {sa.dddto, 1u << 28}, {sa.dddri, 1u << 30}, {sa.dddul, 1u << 29}};
  for (auto [on, bit] : deco) setBit(o, H_DISPLAY, bit, on != 0);
  if (uint32_t list = rd16(o, H_SECTOPTS)) {
    uint32_t len = rd16(o, list), total = rd16(o, H_LENGTH), area = rd16(o, H_CODEAREA);
    memmove(o + list, o + list + len, total - list - len);
    if (area > list) wr16(o, H_CODEAREA, area - len);
    wr16(o, H_LENGTH, total - len);
    wr16(o, H_SECTOPTS, 0);
    wr32(o, H_SECTMASK, 0);
  }
  if (!sa.secskref.empty()) {
    if (!addSectItem(work, 9, '\'', sa.secskref, false)) return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"};
    raiseVersion(work.data(), 22);
  }
  if (!sa.sechtext.empty() && !addSectItem(work, 15, uint8_t(sa.sechm), sa.sechtext, sa.sechm == '1'))
    return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"};
  obj = std::move(work);
  return {};
}

void dsr_05_make_fix_table_element(uint8_t *e, Fattr &fa) {
  uint32_t mask = 0;
  auto item = [&mask](int n, bool on) { if (on) mask |= 1u << (n - 1); };
  item(6, fa.def_type != 0);
  item(15, fa.help_type != 0);
  item(4, !fa.guid_mess.empty());
  item(3, fa.dup_type != 0);
  item(9, !fa.menu_ref.empty());
  item(5, fa.origin != 1);
  item(2, fa.pre);
  item(1, fa.post);
  item(7, fa.print_row != 0 || fa.print_column != 0);
  item(8, (rd16(e, F_DECO) & 0x80) != 0);
  item(17, !fa.prompt.empty());
  item(18, fa.pro_deco != 0);
  item(19, !fa.comment.empty());
  item(20, !fa.klass.empty());
  item(22, !fa.templ.empty());
  item(23, !fa.updated.empty());
  wr32(e, F_MASK, mask);

  uint32_t f = rd32(e, F_FLAGS);
  f = (f & ~(3u << 20)) | uint32_t(fa.decimal_enter & 3) << 20;
  f &= ~(FL_SCOPE | FL_SCOPE2 | FL_PROTECT | FL_AUTOEOI | FL_POSTEXEC | FL_MUSTENTER | FL_LRADJ | FL_SDB1 |
         FL_SDB2 | FL_SDB3 | FL_SHOWN);
  if (fa.scope >= 1) f |= FL_SCOPE;
  if (fa.scope == 2) f |= FL_SCOPE2;
  if (fa.protection) f |= FL_PROTECT;
  if (fa.auto_eoi) f |= FL_AUTOEOI;
  if (fa.post_basic_exec) f |= FL_POSTEXEC;
  if (fa.must_enter) f |= FL_MUSTENTER;
  if (fa.lr_adjust) f |= FL_LRADJ;
  if (fa.auto_sdb == 1) f |= FL_SDB1;
  if (fa.auto_sdb == 2) f |= FL_SDB2;
  if (fa.auto_sdb == 3) f |= FL_SDB3;
  if (!fa.hidden) f |= FL_SHOWN;  // stored inverted: set means shown
  wr32(e, F_FLAGS, f);

  if ((f & 3) != FL_ALPHA && fa.min_in_len) ++fa.min_in_len;
  if (fa.min_in_len >= 0 && rd16(e, F_MAXIN) >= uint32_t(fa.min_in_len)) wr16(e, F_MININ, uint32_t(fa.min_in_len));
}

Error rez_i5_default_values(const Sattr &sa, const Fattr &fa, Object &obj, Prototypes &proto) {
  Object head(kHeadLen + 1, 0);
  wr16(head.data(), H_LENGTH, kHeadLen + 1);
  head[H_VERSION] = 18 << 3;
  wr16(head.data(), H_STREAM, kHeadLen);
  head[kHeadLen] = 0x9F;
  if (Error e = dsr_08_make_sect_head(head, sa)) return e;
  proto = Prototypes{};
  Fattr numeric = fa, alpha = fa;
  dsr_05_make_fix_table_element(proto.ndf.data(), numeric);
  proto.adf[F_FLAGS] = FL_ALPHA;
  alpha.lr_adjust = 0;
  dsr_05_make_fix_table_element(proto.adf.data(), alpha);
  head.resize(rd16(head.data(), H_LENGTH));
  obj = std::move(head);
  return {};
}

}  // namespace dsc
