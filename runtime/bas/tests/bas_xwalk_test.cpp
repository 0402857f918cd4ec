// What the statement loop and the item operators keep between uses, against
// the plain walks: the places of plain item names (read from the default or
// the dialogue buffer, stored into the default one) and the lines jumps
// led to in a frame. The same programs run with both kept and with both
// off, on the quick and on the general path, from the same buffers, with
// the buffers changed between runs of the same code at the same place; a
// table of programs and random ones (printed seed): the end state, the
// error place, every byte of every item of both buffers and their current
// items are the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_seed.h"
#include "bas_run.h"
#include "veq/bind.h"
#include "veq/tlv.h"

namespace {

using namespace bastest;

class Kept : public Interp {
 protected:
  void TearDown() override {
    basx::setNamedPlaces(true);
    basx::setKeptJumps(true);
    basx::setQuickStatements(true);
    Interp::TearDown();
  }

  // Every item of h in its order, every byte of it, and h's current item.
  static std::string dump(TLV_ADM *h) {
    std::string out;
    static const char kHex[] = "0123456789abcdef";
    for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
      const int len = (r->item[2] << 8) | r->item[3];
      for (int i = 0; i < len; ++i) {
        out += kHex[r->item[i] >> 4];
        out += kHex[r->item[i] & 15];
      }
      out += ' ';
    }
    TLV_ITEM *cur = tlv_cur(h);
    out += "cur ";
    out += cur != nullptr && (cur[0] & 0x08) != 0 ? reinterpret_cast<const char *>(cur + 4) : "-";
    return out;
  }

  using Setup = std::function<void(TLV_ADM *sect, TLV_ADM *dial)>;

  // Runs code from the buffers setup fills (both emptied first), then
  // changes them with change and runs the same code again: both outcomes.
  std::string outcome(const Bytes &code, const Setup &setup, const Setup &change, bool kept, bool quick) {
    basx::setNamedPlaces(kept);
    basx::setKeptJumps(kept);
    basx::setQuickStatements(quick);
    EXPECT_EQ(tlv_reopen(env.sect, nullptr, 0, 0), 0);
    EXPECT_EQ(tlv_reopen(env.dial, nullptr, 0, 0), 0);
    if (setup) setup(env.sect, env.dial);
    std::string out;
    for (int pass = 0; pass < 2; ++pass) {
      resetBlock();
      const int state = run(code);
      out += "state " + std::to_string(state) + " err " + std::to_string(pb.basicErr) + " at " +
             std::to_string(pb.errLine) + "/" + std::to_string(pb.errStmt) + "\n  sect " + dump(env.sect) +
             "\n  dial " + dump(env.dial) + "\n";
      if (pass == 0 && change) change(env.sect, env.dial);
    }
    basx::setNamedPlaces(true);
    basx::setKeptJumps(true);
    basx::setQuickStatements(true);
    return out;
  }

  void expectSame(const Bytes &code, const Setup &setup, const Setup &change, const std::string &what) {
    for (const bool quick : {false, true}) {
      const std::string plain = outcome(code, setup, change, false, quick);
      const std::string kept = outcome(code, setup, change, true, quick);
      EXPECT_EQ(kept, plain) << what << (quick ? " (quick path)" : " (general path)");
    }
  }
};

void put(TLV_ADM *h, const char *name, const char *value) {
  ASSERT_NE(tlv_witem(h, TLV_TEXT, name, 0, value), nullptr) << name << " = " << value;
}

// Programs that read items of both buffers and missing ones, store new
// items that move others, and jump backwards, forwards between lines and
// past the end; each with every change between its two runs.
TEST_F(Kept, ProgramsGiveThePlainWalksItemsAndEndState) {
  const char *programs[] = {
      "10 i = 0\n20 i = i + 1\n30 s = s + i * 7\n40 if i < 30 then goto 20\n50 r = s / 7\n",
      "10 r = d + 1\n20 d = d + 1\n30 x = d & r\n40 q = e\n",
      "10 a = 1\n20 b = a + 1\n30 c = b + a\n40 a = c & \"x\"\n50 r = a & b\n60 a = 7\n70 r = a + b\n",
      "10 goto 25\n20 r = 1\n30 r = r + 2\n40 if r < 9 then goto 25\n45 if r > 8 then goto 47\n46 q = 5\n50 q = r\n",
      "10 r = 1\n20 goto 99\n30 r = 2\n",
      "10 s = \"\"\n20 s = s & \"ab\"\n30 n = n + 1\n40 if n < 20 then goto 20\n50 s = \"z\"\n60 if n < 25 then goto 30\n",
      "10 #l = 3\n20 r = #l + d\n30 !x = r\n40 t = !x & #l\n",
      "10 on v goto 20, 40, 60\n20 r = 20\n30 goto 70\n40 r = 40\n50 goto 70\n60 r = 60\n70 v = v + 1\n80 if v < 4 then goto 10\n",
  };
  const Setup setup = [](TLV_ADM *s, TLV_ADM *d) {
    put(s, "a", "+3");
    put(s, "b", "+40");
    put(s, "v", "+1");
    put(d, "d", "+5");
    put(d, "e", "dial");
    put(d, "a", "+11");
  };
  struct Change {
    const char *what;
    Setup change;
  };
  const Change changes[] = {
      {"nothing", nullptr},
      {"delete and compaction",
       [](TLV_ADM *s, TLV_ADM *) {
         tlv_ditem(s, TLV_BYTES, "a");
         tlv_ditem(s, TLV_BYTES, "r");
         ASSERT_GE(tlv_opt(s), 0);
       }},
      {"delete in the dialogue buffer", [](TLV_ADM *, TLV_ADM *d) { tlv_ditem(d, TLV_BYTES, "d"); }},
      {"values written over from outside",
       [](TLV_ADM *s, TLV_ADM *d) {
         put(s, "i", "+123456789");
         put(s, "s", "x");
         put(d, "d", "+77777777777");
       }},
      {"reopen with the items in another order",
       [](TLV_ADM *s, TLV_ADM *) {
         ASSERT_EQ(tlv_reopen(s, nullptr, 0, 0), 0);
         for (const char *n : {"z", "s", "r", "i", "d", "b", "a", "v"}) put(s, n, "+2");
       }},
      {"buffer reallocation", [](TLV_ADM *s, TLV_ADM *) { ASSERT_EQ(tlv_lexp(s, 8000, 0), 0); }},
      {"an item of the default buffer moved to the protected front",
       [](TLV_ADM *s, TLV_ADM *) { ASSERT_EQ(tlv_prot(s, TLV_BYTES, "b"), 0); }},
  };
  for (const char *source : programs) {
    const Bytes code = lines(source);
    for (const Change &c : changes) expectSame(code, setup, c.change, std::string(source) + "with " + c.what);
  }
}

// A routine of its own frame jumps to line numbers its caller has too: each
// frame's jumps lead into its own code.
TEST_F(Kept, JumpsOfEachFrameLeadIntoItsOwnCode) {
  g_local = {{"sub", lines("10 k = k + 1\n20 if k < 3 then goto 10\n30 goto 50\n40 k = 99\n50 t = t & k\n")}};
  pb.gosubHook = hook(lookupLocal);
  const Bytes code =
      lines("10 n = n + 1\n20 gosub sub\n30 if n < 4 then goto 10\n40 goto 60\n50 r = \"wrong\"\n60 r = t\n");
  for (const bool kept : {false, true}) {
    basx::setKeptJumps(kept);
    basx::setNamedPlaces(kept);
    tlv_dall(env.sect);
    resetBlock();
    pb.gosubHook = hook(lookupLocal);
    EXPECT_EQ(run(code), BAS_ST_END) << (kept ? "kept" : "plain");
    EXPECT_EQ(var("r"), "+3+4+5+6") << (kept ? "kept" : "plain");
  }
}

// Two programs of the same size run one after the other at the same place:
// the jumps of the second lead to its own lines.
TEST_F(Kept, OtherCodeAtTheSamePlaceJumpsToItsOwnLines) {
  const Bytes first = lines("10 n = n + 1\n20 if n < 5 then goto 10\n30 r = n\n");
  const Bytes second = lines("10 n = n + 2\n20 if n < 5 then goto 30\n30 r = n\n");
  ASSERT_EQ(first.size(), second.size());
  std::string seen[2];
  for (const bool kept : {false, true}) {
    basx::setKeptJumps(kept);
    for (const Bytes *code : {&first, &second}) {
      tlv_dall(env.sect);
      resetBlock();
      held.assign(code->begin(), code->end());  // the same memory
      pb.codeStart = held.data();
      pb.codeEnd = held.data() + held.size();
      bas_ip(&pb);
      seen[kept] += dump(env.sect) + "|";
    }
  }
  EXPECT_EQ(seen[1], seen[0]);
}

// Random programs over a few names, some only in the dialogue buffer, of
// assignments, text joins and conditional jumps anywhere (every jump counts
// n, so each run ends), with a random change between the two runs.
TEST_F(Kept, RandomProgramsGiveThePlainWalksItemsAndEndState) {
  std::mt19937_64 rng(bastest::testSeed());
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  const char *names[] = {"a", "b", "c", "d", "e"};
  const char *constants[] = {"1", "7", "0", "3", "2.5", "100000"};
  auto operand = [&]() -> std::string {
    return pick(3) == 0 ? std::string(constants[pick(6)]) : std::string(names[pick(5)]);
  };
  for (int round = 0; round < 150; ++round) {
    std::string source;
    const int count = 3 + pick(10);
    for (int l = 1; l <= count; ++l) {
      const std::string no = std::to_string(l * 10);
      switch (pick(4)) {
        case 0:
        case 1: {
          static const char *ops[] = {" + ", " - ", " * "};
          std::string e = names[pick(5)];
          if (pick(4) == 0)
            e += std::string(" & ") + names[pick(5)];
          else
            for (int k = pick(3); k > 0; --k) e += ops[pick(3)] + operand();
          source += no + " " + names[pick(5)] + " = " + e + "\n";
          break;
        }
        case 2: source += no + " n = n + 1\n"; break;
        default: {
          // Targets: the lines that count n (a jump onto itself would
          // never end), lines between them, past the end.
          const int target = 10 * (1 + pick(count + 1)) + (pick(2) == 0 ? 0 : 8);
          source += no + " n = n + 1\n";
          source += std::to_string(l * 10 + 5) + " if n < 25 then goto " + std::to_string(target) + "\n";
          break;
        }
      }
    }
    const Bytes code = lines(source.c_str());
    const uint64_t values = rng();
    const Setup setup = [&, values](TLV_ADM *s, TLV_ADM *d) {
      for (int i = 0; i < 5; ++i) {
        const uint64_t where = (values >> (2 * i)) & 3;  // none, default, dialogue, both
        const std::string v = "+" + std::to_string((values >> (10 + 3 * i)) & 7);
        if ((where & 1) != 0) put(s, names[i], v.c_str());
        if ((where & 2) != 0) put(d, names[i], (v + "1").c_str());
      }
    };
    const int kind = pick(4);
    const Setup change = [kind](TLV_ADM *s, TLV_ADM *d) {
      switch (kind) {
        case 0: tlv_ditem(s, TLV_BYTES, "a"); break;
        case 1:
          tlv_ditem(d, TLV_BYTES, "b");
          put(s, "z", "+1");
          break;
        case 2:
          ASSERT_EQ(tlv_reopen(s, nullptr, 0, 0), 0);
          put(s, "c", "+9");
          break;
        default: put(s, "d", "+123456789012345"); break;
      }
    };
    expectSame(code, setup, change, source);
    if (HasFailure()) return;
  }
}

// Item values of every length around the eight bytes the item operators
// look at at once, empty ones, ones with a NUL inside, and ones written
// without a terminator (which read on up to the next zero byte of their
// buffer, or up to its end when they are its last item), in the default
// buffer, the dialogue buffer or both: read, joined and stored again, the
// same bytes and current items as the plain walks.
TEST_F(Kept, ValuesOfEveryLengthAndEndReadAndStoreAsThePlainWalks) {
  const Bytes code = lines(
      "10 r = a\n20 q = b & a\n30 a = c\n40 t = a & d & \"-\"\n50 u = e\n60 b = u & r\n70 d = b\n80 v = d & e & a\n");
  std::string text;
  for (int len = 0; len <= 34; ++len) {
    text.assign(static_cast<size_t>(len), 'x');
    for (int i = 0; i < len; ++i) text[static_cast<size_t>(i)] = static_cast<char>('a' + (i * 7 + len) % 26);
    struct Form {
      const char *what;
      int32_t length;  // bytes written
    };
    const Form forms[] = {{"terminated", len + 1},
                          {"without terminator", len},
                          {"with a NUL inside", len > 2 ? len + 1 : -1}};
    for (const Form &f : forms) {
      if (f.length < 0) continue;
      std::string value = text;
      if (std::string(f.what) == "with a NUL inside") value[static_cast<size_t>(len / 2)] = '\0';
      for (int last = 0; last < 2; ++last) {
        const Setup setup = [&, last](TLV_ADM *s, TLV_ADM *d) {
          put(s, "c", "+1");
          put(d, "e", "dial");
          ASSERT_NE(tlv_witem(d, TLV_TEXT, "b", f.length, value.c_str()), nullptr);
          if (last == 0) put(s, "z", "+2");
          ASSERT_NE(tlv_witem(s, TLV_TEXT, "a", f.length, value.c_str()), nullptr);
          ASSERT_NE(tlv_witem(s, TLV_TEXT, "d", f.length, value.c_str()), nullptr);
          if (last == 0) put(s, "y", "+3");
        };
        const Setup change = [&](TLV_ADM *s, TLV_ADM *) {
          ASSERT_NE(tlv_witem(s, TLV_TEXT, "a", f.length, value.c_str()), nullptr);
        };
        expectSame(code, setup, change,
                   std::to_string(len) + " bytes " + f.what + (last != 0 ? " as the last items" : ""));
        if (HasFailure()) return;
      }
    }
  }
}

// A value that ends its buffer without a terminator reads up to the
// buffer's end, whatever the buffer's memory holds behind it (nothing, when
// the memory is full, or bytes that are no zero) and whether or not it is
// the buffer's only item: values of every length around the eight bytes
// looked at at once, read again and again at the same place in the code
// (through the name's place: the stores before it write in place, so the
// value stays the last item of the full memory) and through the walk.
TEST_F(Kept, ValuesEndingTheirBufferReadUpToItsEndWhateverItsMemoryHoldsBehind) {
  const Bytes code = lines("10 r = a & b\n20 n = n + 1\n30 if n < 4 then goto 10\n40 t = a\n");
  for (int len = 1; len <= 20; ++len) {
    std::string value(static_cast<size_t>(len), 'v');
    for (int i = 0; i < len; ++i) value[static_cast<size_t>(i)] = static_cast<char>('a' + (i * 5 + len) % 26);
    for (const int spare : {0, 2, 4, 6, 8, 10, 16}) {
      for (const bool alone : {true, false}) {
        const Setup setup = [&, spare, alone](TLV_ADM *s, TLV_ADM *d) {
          put(d, "b", "dial");
          // Room for the stores in place ahead of the value, which is the
          // last item; the memory just so much bigger than the items.
          auto fill = [&] {
            if (!alone) {
              put(s, "n", "+000");
              put(s, "r", std::string(static_cast<size_t>(len) + 8, '-').c_str());
            }
            ASSERT_NE(tlv_witem(s, TLV_TEXT, "a", len, value.c_str()), nullptr);
          };
          fill();
          const ptrdiff_t used = s->end - s->start;
          ASSERT_EQ(tlv_reopen(s, nullptr, static_cast<int32_t>(used) + spare, 0), 0);
          fill();
          ASSERT_EQ(s->end - s->start, used);
          ASSERT_EQ(s->limit - s->end, static_cast<ptrdiff_t>(spare));
          for (uint8_t *p = s->end; p < s->limit; ++p) *p = 'x';
        };
        expectSame(code, setup, nullptr,
                   std::to_string(len) + " bytes, " + std::to_string(spare) + " spare" + (alone ? ", alone" : ""));
        if (HasFailure()) return;
      }
    }
  }
}

// Random values (random length, random bytes, some without a terminator,
// some with a NUL inside) in random buffers, read and stored by random
// assignments of plain names and joins.
TEST_F(Kept, RandomValuesReadAndStoreAsThePlainWalks) {
  std::mt19937_64 rng(bastest::testSeed());
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  const char *names[] = {"a", "b", "c", "d", "e", "f"};
  for (int round = 0; round < 120; ++round) {
    std::string source;
    const int count = 2 + pick(8);
    for (int l = 1; l <= count; ++l) {
      std::string e = names[pick(6)];
      for (int k = pick(3); k > 0; --k) e += std::string(" & ") + names[pick(6)];
      source += std::to_string(l * 10) + " " + names[pick(6)] + " = " + e + "\n";
    }
    struct Value {
      std::string bytes;
      int where;  // 1 default, 2 dialogue, 3 both
      int32_t length;
    };
    std::vector<Value> values;
    for (int i = 0; i < 6; ++i) {
      Value v;
      const int len = pick(30);
      for (int k = 0; k < len; ++k) v.bytes += static_cast<char>(pick(5) == 0 ? '0' + pick(10) : 'a' + pick(26));
      if (len > 2 && pick(5) == 0) v.bytes[static_cast<size_t>(pick(len))] = '\0';
      v.where = pick(4);
      v.length = pick(4) == 0 ? len : len + 1;
      values.push_back(v);
    }
    const Setup setup = [&](TLV_ADM *s, TLV_ADM *d) {
      for (int i = 0; i < 6; ++i) {
        const Value &v = values[static_cast<size_t>(i)];
        if ((v.where & 1) != 0) {
          ASSERT_NE(tlv_witem(s, TLV_TEXT, names[i], v.length, v.bytes.c_str()), nullptr);
        }
        if ((v.where & 2) != 0) {
          ASSERT_NE(tlv_witem(d, TLV_TEXT, names[i], v.length, v.bytes.c_str()), nullptr);
        }
      }
    };
    const int which = pick(6);
    const Setup change = [&, which](TLV_ADM *s, TLV_ADM *) {
      const Value &v = values[static_cast<size_t>((which + 1) % 6)];
      ASSERT_NE(tlv_witem(s, TLV_TEXT, names[which], v.length, v.bytes.c_str()), nullptr);
    };
    expectSame(lines(source.c_str()), setup, change, source);
    if (HasFailure()) return;
  }
}

}  // namespace
