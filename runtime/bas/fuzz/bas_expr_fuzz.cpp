// Fuzz target of the evaluator: arbitrary expression code through bas_expr,
// also with the first operand run as an assignment target or for attr, and
// as the expression of the assignments and the if-then of a short program.
// The first byte picks the form, whether the code is the input itself or
// the arithmetic built from it (arithmeticOf), the evaluator's block
// ("ba1") and its decimals ("ba2"). Every input must end with 0 or one of the evaluator's
// error codes, a value within its length, and a value stack that stays
// usable.
//
// Each input runs twice from the same items: with the fast decimal
// arithmetic and the quick statements on, then with both off (every
// operation digit by digit, every statement the long way). The error codes,
// values, cursors, end states, exceptions raised and the items of every
// buffer (their bytes and the current item) must be the same; a difference
// is printed with both outcomes before the abort.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_fuzz_env.h"
#include "veq/bas_ip.h"
#include "veq/stk_except.h"

namespace {

enum Form { kEval, kStore, kAttr, kProgram };
// The first byte's choices: the four forms on the input's code, then the
// evaluation and the program on the arithmetic built from it.
constexpr int kChoices = 6;

// The "ba2" decimals an input may pick: the default of the environment,
// those programs use, none, and the edges of the exact numbers (38 digits).
constexpr const char *kDecimals[] = {"3", "20", "2", "0", "38", "40"};

// The longest code the program form takes: each of its statements and
// lines stays within the byte that holds its length.
constexpr size_t kProgramCode = 230;

bool knownError(int e) { return e == 0 || e == 1 || e == 2 || e == 4 || e == 5 || e == 7; }

std::string runProgram(BasEnv &e, const std::vector<uint8_t> &program);

// The first program of the process sets the evaluator's block up (reading
// "ba1"): done here, so that every input's runs start alike.
BasEnv &env() {
  static BasEnv *e = [] {
    BasEnv *made = bas_fuzzEnv();
    runProgram(*made, {14, 0, 1, 0, 0, 10, 40, '+', '5', 0, 1, 37, 'z', 0});  // 1 z = 5
    tlv_ditem(made->sect, TLV_BYTES, "z");
    return made;
  }();
  return *e;
}

// The block and decimals the evaluator starts each run with: 300 bytes (the
// value stack grows) or 4096 (room for the quick statements, which step
// aside where the value stack would have to grow).
struct Settings {
  bool smallBlock = true;
  const char *decimals = kDecimals[0];
};
Settings g_settings;

void writeSettings(BasEnv &e) {
  tlv_witem(e.customizing, TLV_TEXT, "ba1", 0, g_settings.smallBlock ? "300" : "4096");
  tlv_witem(e.customizing, TLV_TEXT, "ba2", 0, g_settings.decimals);
}

TLV_ADM *userBuffer() {
  static TLV_ADM *b = tlv_gbid("b", 0, 0);
  return b;
}

// The same items as at the start in buffers of their first size, no
// exception records, and a new block of the evaluator: a run may leave a
// buffer or the block grown, and how much room is left decides whether a
// later store compacts a buffer or where an evaluation runs out of room.
void freshState(BasEnv &e) {
  for (TLV_ADM *h : {e.customizing, e.curr, e.dial, e.sect, e.local, userBuffer()}) tlv_admResizeToOrg(tlv_dall(h));
  writeSettings(e);
  bas_fuzzItems(e);
  while (stk_except_popExcept(nullptr) == 1) {
  }
  bas_xpinit();
  bs_all();
}

// Every item of h byte for byte, behind the offset of its current item.
void appendItems(std::string &out, TLV_ADM *h) {
  const auto start = reinterpret_cast<uintptr_t>(tlv_admBufStart(h));
  const TLV_ITEM *cur = tlv_cur(h);
  out += cur != nullptr ? std::to_string(reinterpret_cast<uintptr_t>(cur) - start) : "-";
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    out += ' ';
    out.append(reinterpret_cast<const char *>(r->item), static_cast<size_t>((r->item[2] << 8) | r->item[3]));
  }
  out += '\n';
}

// What a run leaves besides its own outcome: the exception records raised
// and the items of every buffer.
void appendState(std::string &out, BasEnv &e) {
  int records = 0;
  for (STK_EXCEPT_RECORD *r = stk_except_topExcept(nullptr); r != nullptr; r = stk_except_nextExcept(nullptr, r))
    ++records;
  out += "exceptions " + std::to_string(records) + "\n";
  for (TLV_ADM *h : {e.customizing, e.curr, e.dial, e.sect, e.local, userBuffer()}) appendItems(out, h);
}

std::string textOf(const char *t) { return t != nullptr ? t : "(null)"; }

// The expression forms: the error, the value (flags, type, text) and where
// the cursor stopped.
std::string runExpression(BasEnv &e, Form form, const std::vector<uint8_t> &code) {
  int err;
  const uint8_t *stop;
  if (form == kEval || code.empty()) {
    err = e.eval(code.data(), code.size());
    stop = e.state.cursor;
  } else {
    // A value to store, then the code's first operand as the target.
    static const uint8_t value[] = {40, '+', '4', '2', 0};
    BAS_FUZZ_CHECK(e.eval(value, sizeof value) == 0);
    BAS_STATE &st = e.state;
    BAS_STATE *prev = bas_xpbSetErr(&st);
    st.kind = form == kStore ? 0 : BAS_KIND_ATTR;
    st.cursor = code.data();
    st.end = code.data() + code.size();
    const uint8_t *p = code.data();
    if (code[0] < BAS_OPCOUNT) bas_bo_tab[code[0]](&p, st.result, 1, 0, nullptr);
    BAS_FUZZ_CHECK(p >= code.data() && p <= code.data() + code.size());
    err = st.error;
    stop = p;
    st.kind = BAS_KIND_EVAL;
    bas_xpbSetPB(prev);
  }
  BAS_FUZZ_CHECK(knownError(err));
  std::string out = "error " + std::to_string(err) + " at " + std::to_string(stop - code.data());
  if (form == kEval && err == 0) {
    const BAS_VALUE *v = e.state.result;
    BAS_FUZZ_CHECK(v != nullptr && v->text != nullptr);
    BAS_FUZZ_CHECK(std::memchr(v->text, 0, v->length + 1u) == v->text + v->length);
    BAS_FUZZ_CHECK(e.state.cursor >= code.data() && e.state.cursor <= code.data() + code.size());
    out += " value " + std::to_string(v->flags) + "/" + std::to_string(v->type) + " ";
    out.append(v->text, v->length);
  }
  return out + "\n";
}

void appendLine(std::vector<uint8_t> &program, uint16_t no, std::initializer_list<std::vector<uint8_t>> stmts) {
  const size_t at = program.size();
  program.insert(program.end(), {0, 0, static_cast<uint8_t>(no & 0xFF), static_cast<uint8_t>(no >> 8)});
  for (const std::vector<uint8_t> &s : stmts) program.insert(program.end(), s.begin(), s.end());
  program[at] = static_cast<uint8_t>(program.size() - at);
  if ((program.size() - at) % 2 != 0) program.push_back(0);
}

// A statement of opcode op: the expression, its end and what follows it.
std::vector<uint8_t> statement(uint8_t op, const std::vector<uint8_t> &expr, std::initializer_list<uint8_t> behind) {
  std::vector<uint8_t> s{op, 0};
  s.insert(s.end(), expr.begin(), expr.end());
  s.push_back(1);
  s.insert(s.end(), behind);
  s[1] = static_cast<uint8_t>(s.size());
  return s;
}

// An expression of the arithmetic the fast decimals and the quick
// statements take, built from the input's bytes so that most inputs are
// one: each byte picks a number (its length, decimals, sign, separator and
// digits from the bytes behind it), an item, one of + - * /, a comparison
// or a unary operator; operators only where they find their operands, and
// what is left on the stack added up at the end.
std::vector<uint8_t> arithmeticOf(const uint8_t *p, const uint8_t *end) {
  static const char *const kNames[] = {"a", "n", "r", "c"};
  static const uint8_t kUnary[] = {18, 17, 23, 24};  // minus, plus, abs, int
  auto next = [&p, end]() -> uint8_t { return p < end ? *p++ : 0; };
  std::vector<uint8_t> code;
  int depth = 0;
  while (p < end && code.size() < kProgramCode - 64) {
    const uint8_t t = *p++;
    const int kind = t % 8, which = t / 8;
    if (kind <= 2) {
      // Up to 40 digits, each byte behind giving one to four of a digit
      // (runs of nines and zeros carry and borrow).
      const uint8_t shape = next();
      const int digits = 1 + shape % 40, decimals = next() % (digits + 1);
      code.push_back(40);
      code.push_back((shape & 0x80) != 0 ? '-' : '+');
      for (int i = 0; i < digits;) {
        const uint8_t d = next();
        for (int k = 0; k <= d / 10 % 4 && i < digits; ++k, ++i) {
          if (decimals > 0 && i == digits - decimals) code.push_back((shape & 0x40) != 0 ? ',' : '.');
          code.push_back(static_cast<uint8_t>('0' + d % 10));
        }
      }
      code.push_back(0);
      ++depth;
    } else if (kind == 3) {
      code.push_back(37);
      const char *name = kNames[which % std::size(kNames)];
      code.insert(code.end(), name, name + std::strlen(name) + 1);
      ++depth;
    } else if (kind <= 5 && depth >= 2) {
      code.push_back(static_cast<uint8_t>(19 + which % 4));  // + - / *
      --depth;
    } else if (kind == 6 && depth >= 2) {
      code.push_back(static_cast<uint8_t>(8 + which % 6));  // the numeric comparisons
      --depth;
    } else if (kind == 7 && depth >= 1) {
      code.push_back(kUnary[which % std::size(kUnary)]);
    }
  }
  for (; depth > 1; --depth) code.push_back(19);
  return code;
}

// The program form, E the code (as an expression without its end): items
// stored, then read again by the same code at other places, the last
// lines three times over (their statements then also run in place behind
// the quick if of line 60). E is cut before its first byte 1: an end of its
// own would make the bytes behind it the assignments' target, and one that
// names k sets the loop's count back on every pass, so that the program
// would never end. Items are only written through targets (the evaluation
// writes none), so without an end of its own E leaves k to line 50.
//   10 r = E
//   20 n = E
//   30 if E then c = 1
//   40 r = E
//   50 k = k + 1
//   60 if k < 3 then goto 30
std::vector<uint8_t> programOf(const std::vector<uint8_t> &code) {
  const auto cut = std::find(code.begin(), code.begin() + static_cast<ptrdiff_t>(std::min(code.size(), kProgramCode)),
                             uint8_t{1});
  const std::vector<uint8_t> e(code.begin(), cut);
  const std::vector<uint8_t> one{40, '+', '1', 0};
  std::vector<uint8_t> program;
  appendLine(program, 10, {statement(0, e, {37, 'r', 0})});
  appendLine(program, 20, {statement(0, e, {37, 'n', 0})});
  appendLine(program, 30, {statement(8, e, {}), statement(0, one, {37, 'c', 0})});
  appendLine(program, 40, {statement(0, e, {37, 'r', 0})});
  appendLine(program, 50, {statement(0, {37, 'k', 0, 40, '+', '1', 0, 19}, {37, 'k', 0})});
  appendLine(program, 60, {statement(8, {37, 'k', 0, 40, '+', '3', 0, 12}, {}), {4, 4, 0, 30}});
  return program;
}

// The program form: the end state and what the block reports.
std::string runProgram(BasEnv &e, const std::vector<uint8_t> &program) {
  uint8_t keyType, keyValue;
  BasicParamBlock pb;
  e.block(pb, &keyType, &keyValue, program.data(), program.size());
  const int state = bas_ip(&pb);
  BAS_FUZZ_CHECK(state == pb.state);
  return "state " + std::to_string(state) + " error " + std::to_string(pb.basicErr) + " at " +
         std::to_string(pb.errLine) + "/" + std::to_string(pb.errStmt) + " exit " + std::to_string(pb.exitCode) +
         " stop " + std::to_string(pb.stopCode) + " " + textOf(pb.stopData) + " message " +
         std::to_string(pb.msgAttr) + "/" + std::to_string(pb.msgColor) + " " + textOf(pb.msgText) + " key " +
         std::to_string(keyType) + "/" + std::to_string(keyValue) + "\n";
}

// One run from fresh state, the shortcuts on or off.
std::string outcome(BasEnv &e, Form form, const std::vector<uint8_t> &code, const std::vector<uint8_t> &program,
                    bool shortcuts) {
  basx::setFastArithmetic(shortcuts);
  basx::setQuickStatements(shortcuts);
  freshState(e);
  std::string out = form == kProgram ? runProgram(e, program) : runExpression(e, form, code);
  appendState(out, e);
  bs_sres();
  basx::setFastArithmetic(true);
  basx::setQuickStatements(true);
  return out;
}

std::string printable(const std::string &s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 32 && u < 127 && c != '\\') || c == '\n') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  BasEnv &e = env();
  const int choice = data[0] % kChoices;
  const Form form = choice == 4 ? kEval : (choice == 5 ? kProgram : static_cast<Form>(choice));
  // The program form always has room for the quick statements.
  g_settings = Settings{form != kProgram && (data[0] / kChoices) % 2 == 0,
                        kDecimals[data[0] / (2 * kChoices) % std::size(kDecimals)]};
  // An exact copy, so that any read beyond the code is seen.
  std::vector<uint8_t> code =
      choice >= 4 ? arithmeticOf(data + 1, data + size) : std::vector<uint8_t>(data + 1, data + size);
  code.shrink_to_fit();
  std::vector<uint8_t> program;
  if (form == kProgram) {
    program = programOf(code);
    program.shrink_to_fit();
  }
  // tim and day read the clock's seconds: both runs are compared only when
  // they ran within the same second.
  for (int tries = 0; tries < 3; ++tries) {
    const std::time_t before = std::time(nullptr);
    const std::string fast = outcome(e, form, code, program, true);
    const std::string plain = outcome(e, form, code, program, false);
    if (std::time(nullptr) != before) continue;
    if (fast != plain) {
      std::fprintf(stderr, "the shortcuts give\n%s\nthe plain paths give\n%s\n", printable(fast).c_str(),
                   printable(plain).c_str());
      std::abort();
    }
    break;
  }
  return 0;
}
