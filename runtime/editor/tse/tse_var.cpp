// Text section editor: text variables. A reference is the code 11, the
// variable's name and the code 12 in one run of the reference list; an
// expansion replaces it by the variable's formatted value, a run of its own
// that remembers the declaration, and unexpanding brings the reference
// back. Both forms are written and read back through the stored text.
#include <cstdlib>
#include <string>

#include "veq/dse.h"
#include "veq/tse.h"

namespace veq::tse {

namespace {

// Deletes a run's codes; with keep_ref unset an expanded value does not
// turn back into its reference.
void remove_run(int32_t a, int32_t b, bool keep_ref) {
  const uint8_t ascii = D->ascii_mode;
  if (!keep_ref) D->ascii_mode = 1;
  del_text(a, b);
  D->ascii_mode = ascii;
}

}  // namespace

Element *find_ref(int32_t pos) {
  if (pos < 0 || pos > E->text_len - 1) return nullptr;
  for (Element *r = get_element(E->ref, pos); r != &E->ref.sent; r = r->next)
    if (r->dcl != nullptr) return r;
  return nullptr;
}

void del_ref(Element *run) {
  if (run == nullptr || run == &E->ref.sent) return;
  const int32_t a = run->start;
  del_text(a, run->end);
  if ((E->type_att & 0x10000) != 0 && a < E->text_len - 2) rplatt(a, 1, getatt(a) | 0x10000);
}

std::string tse_var_value(const char *value) {
  std::string v = value != nullptr ? value : "";
  // Line ends and the stored text's own escape codes are blanks in a value.
  for (char &c : v) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 10 || b == 0x1A || (b >= 0x1D && b <= 0x1F)) c = ' ';
  }
  return v;
}

int exp_ref(Element *run, int status, const char *value) {
  if (run == nullptr || run == &E->ref.sent || run->dcl == nullptr) return 0;
  const int32_t a = run->start, b = run->end;
  const std::string name = run->dcl->name;
  std::string v;
  if (status == 2) v = tse_var_value(value);
  else if (status == 0 || v.empty()) v = " ";
  if (status == 1) v = "  ";  // the codes 11 and 12 go in below
  int16_t l = 0, c = 0;
  ret_line(a, &l, &c);
  E->cur_line = l;
  E->cur_col = c;
  upd_curatt();
  const std::string mark = "\x1f" "1" + name + "\x1f=";
  std::string stored;
  w_at_diff(0, E->type_att & TSE_ATT_MASK & ~0x100000u, stored);
  stored += "\x1fM" + mark + v + mark + "\x1fQ";
  E->offs[TSE_OFFS_END].pos[0] = b + 1;
  remove_run(a, b, false);
  tse_read_text(a, stored);
  E->offs[TSE_OFFS_END].pos[0] = -1;
  if (status == 1) {
    // An unknown variable keeps the reference's first and last code alone.
    const Element *now = get_element(E->ref, a);
    if (now != &E->ref.sent && now->start == a && now->end == a + 1) {
      _rplchar(TSE_REF_START, 1, l, c, getatt(a));
      _rplchar(TSE_REF_END, 1, l, static_cast<int16_t>(c + 1), getatt(a + 1));
    }
  }
  return 1;
}

int unexp_ref(Element *run) {
  if (run == nullptr || run == &E->ref.sent || (run->ref_flags & 0x02) != 0) return 0;
  E->offs[TSE_OFFS_END].pos[0] = run->end + 1;
  remove_run(run->start, run->end, true);
  E->offs[TSE_OFFS_END].pos[0] = -1;
  return 1;
}

int tse_expand(int32_t from, bool only_one) {
  int n = 0;
  for (Element *r = find_ref(from); r != nullptr; r = find_ref(from)) {
    if (only_one && r->start > from) break;
    int status = 1;
    char *value = fet_gttv(r->dcl->name.c_str(), &status);
    const int32_t at = r->start;
    exp_ref(r, status, value);
    std::free(value);
    ++n;
    const Element *now = get_element(E->ref, at);
    if (now == &E->ref.sent || only_one) break;
    from = now->end + 1;
  }
  return n;
}

int tse_unexpand(int32_t from, bool only_one) {
  int n = 0;
  for (Element *r = find_ref(from); r != nullptr; r = find_ref(from)) {
    if (only_one && r->start > from) break;
    const int32_t at = r->start;
    unexp_ref(r);
    ++n;
    const Element *now = get_element(E->ref, at);
    if (now == &E->ref.sent || only_one) break;
    from = now->end + 1;
  }
  return n;
}

}  // namespace veq::tse
