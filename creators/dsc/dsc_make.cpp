// The make step: a data section object from the edit grid. Steps in order:
// header, fix table, var table, screen stream and picture pool, section
// options; then the cross-reference table. The new object is built aside
// and installed only when complete, so a failure changes nothing. Every
// offset and the total stay within 64,512 bytes (16-bit offsets would wrap
// past 65,535).
#include <cstring>
#include <optional>

#include "veq/dscobj.h"

namespace dsc {

namespace {

bool isField(const Cell &c) { return c.field >= 1 && c.field <= 127; }
bool isDigitPlace(uint8_t c) { return strchr("Z90$#*", c) && c; }
bool isSign(uint8_t c) { return c == '+' || c == '-' || c == '_' || c == '~'; }

struct Run {
  int row, col, len;
  uint8_t oldNo;
};

class Maker {
 public:
  Maker(const Object &old, const Ses &ses, const Xrf &xrf, const Prototypes &proto)
      : old_(old), ses_(ses), xrf_(xrf), proto_(proto) {}

  Error run(Object &out, Ses &grid, Xrf &xrfOut) {
    head();
    if (Error e = fixTable()) return e;
    if (Error e = varTable()) return e;
    if (Error e = stream()) return e;
    if (Error e = sectOpts()) return e;
    wr16(o_.data(), H_LENGTH, uint32_t(o_.size()));
    grid_ = ses_;
    for (size_t k = 0; k < runs_.size(); ++k)
      for (int c = 0; c < runs_[k].len; ++c) grid_.at(runs_[k].row, runs_[k].col + c).field = uint8_t(k + 1);
    crossRef();
    out = std::move(o_);
    grid = std::move(grid_);
    xrfOut = std::move(newXrf_);
    return {};
  }

 private:
  static Error tooLarge() { return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"}; }
  bool fits(size_t extra) const { return o_.size() + extra <= kMaxObject; }
  void pad() {
    if (o_.size() & 1) o_.push_back(0);
  }

  void head() {
    o_.assign(old_.begin(), old_.begin() + kHeadLen);
    int lastRow = -1, lastCol = -1;
    for (int r = 0; r < ses_.rows; ++r)
      for (int c = 0; c < ses_.cols; ++c)
        if (!ses_.at(r, c).empty()) lastRow = r;
    for (int r = 0; r <= lastRow; ++r)
      for (int c = 0; c < ses_.cols; ++c)
        if (!ses_.at(r, c).empty() && c > lastCol) lastCol = c;
    usedRows_ = lastRow + 1;
    usedCols_ = lastCol + 1;
    o_[H_USEDROWS] = uint8_t(usedRows_);
    o_[H_USEDCOLS] = uint8_t(usedCols_);
    for (uint32_t off : {H_STREAM, H_PICTURES, H_SECTOPTS, H_CODEAREA, H_FIELDS}) wr16(o_.data(), off, 0);
    wr32(o_.data(), H_SECTMASK, 0);
  }

  Error fixTable() {
    const uint8_t sep = old_[H_FLAGS] & 2 ? '.' : ',';
    uint32_t oldCount = rd16(old_.data(), H_FIELDS);
    for (int r = 0; r < usedRows_; ++r)
      for (int c = 0; c < usedCols_;) {
        const Cell &first = ses_.at(r, c);
        if (!isField(first)) {
          ++c;
          continue;
        }
        int len = 1;
        while (c + len < usedCols_ && ses_.at(r, c + len).field == first.field) ++len;
        runs_.push_back(Run{r, c, len, first.field});
        std::string pic;
        for (int k = 0; k < len; ++k) pic += char(ses_.at(r, c + k).ch);
        if (!fits(kEntryLen)) return tooLarge();
        if (Error e = entry(pic, runs_.back(), oldCount, sep, ses_.at(r, c + len - 1).deco)) return e;
        c += len;
      }
    wr16(o_.data(), H_FIELDS, uint32_t(runs_.size()));
    return {};
  }

  Error entry(const std::string &pic, const Run &run, uint32_t oldCount, uint8_t sep, uint32_t lastDeco) {
    bool alpha = pic.find_first_not_of('X') == std::string::npos || pic.find_first_not_of('*') == std::string::npos;
    uint8_t e[kEntryLen];
    bool isOld = run.oldNo <= oldCount;
    if (isOld) memcpy(e, old_.data() + kHeadLen + kEntryLen * (run.oldNo - 1u), kEntryLen);
    else memcpy(e, (alpha ? proto_.adf : proto_.ndf).data(), kEntryLen);
    uint32_t f = rd32(e, F_FLAGS);
    uint32_t oldMode = f >> 20 & 3;
    uint32_t count = 0, places = 0;
    bool hasSep = false;
    for (char ch : pic) {
      uint8_t u = uint8_t(ch);
      if (u == sep) hasSep = true, ++count, places = 0;
      else if (isDigitPlace(u)) ++count, ++places;
    }
    if (!hasSep) places = 0;
    f &= ~((3u << 20) | FL_SIGNED | FL_STAR | (0xFu << 16) | 3u | (0x3FFu << 22));
    f |= (places & 0xF) << 16;
    uint32_t len = uint32_t(pic.size());
    wr16(e, F_PICLEN, len);
    wr16(e, F_DECO, dsc_is_long(lastDeco) ? 128 : dsc_word_to_short(lastDeco));
    wr16(e, F_ROW, uint32_t(run.row));
    wr16(e, F_COL, uint32_t(run.col));
    uint32_t minIn = rd16(e, F_MININ);
    if (alpha) {
      f |= FL_ALPHA;
      if (pic[0] == '*') f |= FL_STAR;
      wr16(e, F_MAXIN, len);
      wr16(e, F_MININ, std::min(minIn, len));
    } else {
      uint32_t maxIn = count + 1;
      wr16(e, F_MAXIN, maxIn);
      wr16(e, F_MININ, std::min(minIn, hasSep ? maxIn - 1 : maxIn));
      if (isSign(uint8_t(pic.front())) || isSign(uint8_t(pic.back()))) f |= FL_SIGNED;
      size_t at = pic.rfind(char(sep));
      bool mode2 = false;
      if (at != std::string::npos) {
        std::string tail = pic.substr(at + 1);
        mode2 = tail.empty() || tail == "+" || tail == "-" ||
                tail.find_first_not_of('_') == std::string::npos || tail.find_first_not_of('~') == std::string::npos;
      }
      if (mode2) f |= 2u << 20;
      else if (places) f |= (isOld && oldMode == 3 ? 3u : 1u) << 20;
      size_t where = pool_.find(pic);
      if (where == std::string::npos) {
        where = pool_.size();
        pool_ += pic;
      }
      if (where > 0x3FF) return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"};  // 10 bits of picture offset
      f |= uint32_t(where) << 22;
    }
    wr32(e, F_FLAGS, f);
    if (!isOld) wr16(e, F_NAME, 0), wr16(e, F_OPTS, 0);
    o_.insert(o_.end(), e, e + kEntryLen);
    oldOf_.push_back(isOld ? run.oldNo : 0);
    return {};
  }

  // The highest "?f" + digits name of the old table, plus 1.
  int nextFree() const {
    std::string best;
    for (const XrfEntry &x : xrf_.entries)
      if (x.name.size() > 2 && x.name.compare(0, 2, "?f") == 0 &&
          x.name.find_first_not_of("0123456789", 2) == std::string::npos && x.name.substr(2) > best)
        best = x.name.substr(2);
    return best.empty() ? 0 : std::stoi(best.substr(0, 9)) + 1;
  }

  // An old field's item copied, a '#' operand of items 3 and 6 rewritten.
  std::vector<uint8_t> copyItem(uint32_t at) const {
    const uint8_t *o = old_.data();
    uint32_t len = rd16(o, at);
    std::vector<uint8_t> item(o + at, o + at + len);
    ValueProgram vp;
    if ((o[at + 2] == 3 || o[at + 2] == 6) && dsc_read_value(o, at, vp) && vp.token == T_FIELD) {
      uint8_t to = 0;
      for (size_t k = 0; k < oldOf_.size() && !to; ++k)
        if (oldOf_[k] == vp.field) to = uint8_t(k + 1);
      if (to) vp.field = to;
      else if (vp.field >= 1 && vp.field <= xrf_.entries.size()) vp = {T_NAME, xrf_.entries[vp.field - 1u].name, 0};
      else vp = {T_NAME, "", 0};
      item = dsc_value_item(o[at + 2], vp);
    }
    return item;
  }

  Error varTable() {
    int next = nextFree();
    for (size_t k = 0; k < runs_.size(); ++k) {
      uint32_t e = uint32_t(kHeadLen + kEntryLen * k);
      std::string name;
      std::vector<std::vector<uint8_t>> items;
      uint32_t mask = rd32(o_.data(), e + F_MASK);
      bool longDeco = rd16(o_.data(), e + F_DECO) == 128;
      if (uint8_t oldNo = oldOf_[k]) {
        const uint8_t *o = old_.data();
        uint32_t oe = kHeadLen + kEntryLen * (oldNo - 1u);
        name = reinterpret_cast<const char *>(o) + rd16(o, oe + F_NAME);
        uint32_t list = rd16(o, oe + F_OPTS);
        if (list && (rd32(o, oe + F_MASK) & 0x7FFFFCu))
          for (uint32_t at = list + 2, end = list + rd16(o, list); at + 4 <= end; at += (rd16(o, at) + 1) & ~1u)
            if (o[at + 2] != 8) items.push_back(copyItem(at));
      } else {
        char buf[16];
        snprintf(buf, sizeof buf, "?f%03d", next++);
        name = buf;
      }
      if (longDeco) {
        std::vector<uint8_t> it8 = {8, 0, 8, '2', 0, 0, 0, 0};
        wr32(it8.data(), 4, ses_.at(runs_[k].row, runs_[k].col).deco);
        size_t pos = 0;
        while (pos < items.size() && items[pos][2] <= 7) ++pos;
        items.insert(items.begin() + long(pos), it8);
        mask |= 1u << 7;
      } else {
        mask &= ~(1u << 7);
      }
      size_t need = name.size() + 2;
      for (const auto &it : items) need += it.size() + 1;
      if (!fits(need + 2)) return tooLarge();
      wr16(o_.data(), e + F_NAME, uint32_t(o_.size()));
      o_.insert(o_.end(), name.c_str(), name.c_str() + name.size() + 1);
      pad();
      wr32(o_.data(), e + F_MASK, mask);
      if (items.empty()) {
        wr16(o_.data(), e + F_OPTS, 0);
        continue;
      }
      uint32_t list = uint32_t(o_.size());
      wr16(o_.data(), e + F_OPTS, list);
      o_.resize(o_.size() + 2);
      for (const auto &it : items) {
        o_.insert(o_.end(), it.begin(), it.end());
        pad();
      }
      wr16(o_.data(), list, uint32_t(o_.size()) - list);
    }
    return {};
  }

  void decoCode(std::vector<uint8_t> &s, uint32_t w) {
    if (dsc_is_long(w)) s.insert(s.end(), {0x15, uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    else s.push_back(uint8_t(dsc_word_to_short(w)));
  }

  bool trailingEmpty(int r, int c) const {
    while (c < usedCols_ && ses_.at(r, c).empty()) ++c;
    return c == usedCols_;
  }

  Error stream() {
    std::vector<uint8_t> s;
    size_t field = 0;
    for (int r = 0; r < usedRows_; ++r) {
      std::optional<uint32_t> cur;
      for (int c = 0; c < usedCols_;) {
        const Cell &cell = ses_.at(r, c);
        if (c > 0 && cell.empty() && trailingEmpty(r, c)) break;  // a row's empty end writes nothing
        if (cur != cell.deco) {
          decoCode(s, cell.deco);
          cur = cell.deco;
        }
        if (isField(cell)) {
          const Run &run = runs_[field];
          s.insert(s.end(), {0x9C, uint8_t(++field)});
          decoCode(s, *cur);
          c += run.len;
        } else if (cell.empty()) {
          int n = 0;
          while (c + n < usedCols_ && ses_.at(r, c + n).empty()) ++n;
          if (c + n < usedCols_) s.insert(s.end(), {0x81, uint8_t(n), 0x00});
          c += n;
        } else if (cell.ch < 0x20 || (cell.ch >= 0x80 && cell.ch < 0xA0)) {
          return Error{DSC_EBAD, uint32_t(r) << 8 | uint32_t(c), "character that cannot be stored"};
        } else if (cell.ch == ' ') {
          int n = 0;
          while (c + n < usedCols_ && ses_.at(r, c + n).ch == ' ' && !isField(ses_.at(r, c + n)) &&
                 !ses_.at(r, c + n).empty() && ses_.at(r, c + n).deco == *cur)
            ++n;
          c += n;
          if (n == 1) { s.push_back(' '); continue; }
          for (; n >= 27; n -= 27) s.push_back(0x9B);
          if (n >= 2) s.push_back(uint8_t(0x80 + n));
          else if (n == 1) s.push_back(' ');
        } else {
          auto same = [&](int k) {
            const Cell &o = ses_.at(r, k);
            return o.ch == cell.ch && o.field == 0 && o.deco == cell.deco;
          };
          if (c + 3 < usedCols_ && same(c + 1) && same(c + 2)) {
            int n = 3;
            while (c + n < usedCols_ && n < 255 && same(c + n)) ++n;
            s.insert(s.end(), {0x81, uint8_t(n), cell.ch});
            c += n;
          } else {
            s.push_back(cell.ch);
            ++c;
          }
        }
      }
      s.push_back(0x9E);
    }
    if (s.empty()) s.push_back(0x9F);
    else s.back() = 0x9F;
    size_t poolAt = o_.size() + s.size() + ((o_.size() + s.size()) & 1);
    if (!fits(poolAt - o_.size() + pool_.size() + 2)) return tooLarge();
    wr16(o_.data(), H_STREAM, uint32_t(o_.size()));
    o_.insert(o_.end(), s.begin(), s.end());
    pad();
    wr16(o_.data(), H_PICTURES, uint32_t(o_.size()));
    o_.insert(o_.end(), pool_.c_str(), pool_.c_str() + pool_.size() + 1);
    pad();
    return {};
  }

  Error sectOpts() {
    uint32_t list = rd16(old_.data(), H_SECTOPTS);
    if (!list) return {};
    uint32_t len = rd16(old_.data(), list);
    if (!fits(len + 1)) return tooLarge();
    pad();
    wr16(o_.data(), H_SECTOPTS, uint32_t(o_.size()));
    wr32(o_.data(), H_SECTMASK, rd32(old_.data(), H_SECTMASK));
    o_.insert(o_.end(), old_.begin() + list, old_.begin() + list + len);
    pad();
    return {};
  }

  void crossRef() {
    newXrf_.firstName = uint32_t(runs_.size()) + 1;
    newXrf_.entries.assign(runs_.size(), XrfEntry{});
    std::vector<bool> named(runs_.size(), false);
    for (size_t k = 0; k < runs_.size(); ++k)
      if (uint8_t oldNo = oldOf_[k]; oldNo && oldNo <= xrf_.entries.size()) {
        newXrf_.entries[k] = xrf_.entries[oldNo - 1u];
        named[k] = true;
      }
    const uint8_t *o = o_.data();
    for (size_t k = 0; k < runs_.size(); ++k) {
      XrfEntry &x = newXrf_.entries[k];
      uint32_t e = uint32_t(kHeadLen + kEntryLen * k);
      x.kind = uint8_t(rd32(o, e + F_FLAGS) & 3);
      x.newNo = uint8_t(k + 1);
      if (!named[k]) x.name = reinterpret_cast<const char *>(o) + rd16(o, e + F_NAME);
    }
    dsr_22_adjust_cross_ref(o, newXrf_);
    for (XrfEntry &x : newXrf_.entries) x.savedNo = x.newNo, x.savedKind = x.kind;
  }

  const Object &old_;
  const Ses &ses_;
  const Xrf &xrf_;
  const Prototypes &proto_;
  Object o_;
  Ses grid_;
  Xrf newXrf_;
  int usedRows_ = 0, usedCols_ = 0;
  std::vector<Run> runs_;
  std::vector<uint8_t> oldOf_;  // old field number of each new field, 0: new
  std::string pool_;
};

}  // namespace

Error dsm_c0_make_obj(Object &obj, Ses &ses, Xrf &xrf, const Prototypes &proto) {
  if (obj.size() < kHeadLen) return Error{DSC_EBAD, 0, "object shorter than its header"};
  return Maker(obj, ses, xrf, proto).run(obj, ses, xrf);
}

}  // namespace dsc
