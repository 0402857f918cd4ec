// The string builder of the SQL server: one text under construction in a
// pool (generated statements, formatted output). The buffer grows in steps of
// 2,000 characters until the new length plus 2 fits, in place when it ends
// the pool's last block, else by copying into a new block.
#include <cstring>

#include "sql_int.h"

namespace veq::sql {

namespace {
constexpr std::size_t kStep = 2000;
}

SqlStr str_init(Pool &pool, std::string_view start) {
  SqlStr s;
  s.pool = &pool;
  s.cap = kStep;
  s.buf = static_cast<char *>(mem_alloc(pool, s.cap));
  s.buf[0] = 0;
  str_cat(s, start);
  return s;
}

void str_enlarge(SqlStr &s, std::size_t need) {
  if (s.len + need + 2 <= s.cap) return;
  std::size_t cap = s.cap;
  while (s.len + need + 2 > cap) cap += kStep;
  if (s.pool->extend(s.buf, s.cap, cap)) {
    s.cap = cap;
    return;
  }
  // A new block sized for the text and one more block's worth, so that the
  // next growth fits in place.
  const std::size_t room = std::max(cap, s.pool->lastCapacity()) + Pool::kBlock;
  char *n = static_cast<char *>(mem_alloc(*s.pool, room));
  std::memcpy(n, s.buf, s.len + 1);
  s.buf = n;
  s.cap = room;
}

void str_ncat(SqlStr &s, const char *text, std::size_t n) {
  str_enlarge(s, n);
  std::memcpy(s.buf + s.len, text, n);
  s.len += n;
  s.buf[s.len] = 0;
}

void str_cat(SqlStr &s, std::string_view text) { str_ncat(s, text.data(), text.size()); }

void str_fill(SqlStr &s, char c, std::size_t n) {
  str_enlarge(s, n);
  std::memset(s.buf + s.len, c, n);
  s.len += n;
  s.buf[s.len] = 0;
}

const char *str_string(const SqlStr &s) { return s.buf ? s.buf : ""; }

}  // namespace veq::sql
