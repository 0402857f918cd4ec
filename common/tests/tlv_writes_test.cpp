// The write count of TLV buffers (TLV_ADM::writes): every write of an
// item's bytes through the package, every change of the item structure and
// every pointer into the memory the package hands out (through which an
// item can be written) moves it on, for the handle and for the parents a
// nested level works in. A table of each such call, and random operations of
// a printed seed: whenever the bytes of the buffer changed, the count did.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tlv_fixture.h"
#include "veq/tlv_levl.h"

namespace tlv_writes_test {

using tlvtest::Bytes;
using tlvtest::item;
using tlvtest::text;

// An unnamed number item, number 1.
constexpr uint16_t kUnnamed = (TLV_NUMBER & ~TLV_T_FID) | 0x0001;

Bytes writesLayout() {
  Bytes b;
  for (const auto &[name, value] : {std::pair<const char *, const char *>{"b", "+12"}, {"a", "+345"}, {"t", "text"},
                                    {"zz", "z"}})
    item(b, TLV_TEXT, name, text(value));
  item(b, kUnnamed, "", text("+7"));
  return b;
}

class TlvWrites : public tlvtest::Ctx {
 protected:
  TLV_ADM *fresh() {
    TLV_ADM *h = open();
    const Bytes b = writesLayout();
    EXPECT_EQ(tlv_wall(h, static_cast<int32_t>(b.size()), b.data()), 1);
    return h;
  }
};

// What a call does to a buffer set up with writesLayout; ready runs first
// (its own moves of the count are not looked at).
struct Call {
  const char *what;
  std::function<void(TLV_ADM *)> ready, call;
};

std::vector<Call> calls(COM_DLL *ctx) {
  auto none = [](TLV_ADM *) {};
  auto toA = [](TLV_ADM *h) { tlv_sitem(h, TLV_TEXT, "a"); };
  static TLV_PLACE place;
  return {
      {"tlv_witem in place", none, [](TLV_ADM *h) { tlv_witem(h, TLV_TEXT, "a", 0, "+9"); }},
      {"tlv_witem growing", none, [](TLV_ADM *h) { tlv_witem(h, TLV_TEXT, "a", 0, "+123456789"); }},
      {"tlv_witem new", none, [](TLV_ADM *h) { tlv_witem(h, TLV_TEXT, "new", 0, "+1"); }},
      {"tlv_pwitem in place through its place", [](TLV_ADM *h) { place = {}; tlv_psitem(h, "a", &place); },
       [](TLV_ADM *h) { tlv_pwitem(h, TLV_TEXT, "a", 0, "+8", &place); }},
      {"tlv_wcur in place", toA, [](TLV_ADM *h) { tlv_wcur(h, 0, "+1"); }},
      {"tlv_wcur growing", toA, [](TLV_ADM *h) { tlv_wcur(h, 0, "+123456789"); }},
      {"tlv_wad", toA, [](TLV_ADM *h) { tlv_wad(h, 0, "5"); }},
      {"tlv_wapp", none, [](TLV_ADM *h) { tlv_wapp(h, TLV_TEXT, "a", 0, "+2"); }},
      {"tlv_wnid", none, [](TLV_ADM *h) { tlv_wnid(h, kUnnamed, 0, "+3"); }},
      {"tlv_iwitem", none, [](TLV_ADM *h) { tlv_iwitem(h, TLV_TEXT, "a", 0, "+4", 0); }},
      {"tlv_mvlast", toA, [](TLV_ADM *h) { tlv_mvlast(h); }},
      {"tlv_wall", none,
       [](TLV_ADM *h) {
         const Bytes b = writesLayout();
         tlv_wall(h, static_cast<int32_t>(b.size()), b.data());
       }},
      {"tlv_dcur", toA, [](TLV_ADM *h) { tlv_dcur(h); }},
      {"tlv_ditem", none, [](TLV_ADM *h) { tlv_ditem(h, TLV_TEXT, "t"); }},
      {"tlv_dall", none, [](TLV_ADM *h) { tlv_dall(h); }},
      {"tlv_dempty (the end handed out)", none, [](TLV_ADM *h) { tlv_dempty(h); }},
      {"tlv_dlst", none, [](TLV_ADM *h) { tlv_dlst(h); }},
      {"tlv_opt", [](TLV_ADM *h) { tlv_ditem(h, TLV_TEXT, "b"); }, [](TLV_ADM *h) { tlv_opt(h); }},
      {"tlv_lexp", none, [](TLV_ADM *h) { tlv_lexp(h, static_cast<int32_t>(h->limit - h->end) + 64, 0); }},
      {"tlv_prot", none, [](TLV_ADM *h) { tlv_prot(h, TLV_TEXT, "a"); }},
      {"tlv_admSetBufDynamic", none, [](TLV_ADM *h) { tlv_admSetBufDynamic(h, h->start); }},
      {"tlv_reopen", none, [](TLV_ADM *h) { tlv_reopen(h, nullptr, 0, 0); }},
      {"tlv_cpitem into it",
       none,
       [ctx](TLV_ADM *h) {
         TLV_ADM *from = tlvopen(ctx, nullptr, 0, 0, nullptr, 0, nullptr);
         tlv_witem(from, TLV_TEXT, "a", 0, "+6");
         tlv_cpitem(from, TLV_TEXT, "a", h);
         tlv_close(from);
       }},
      // Pointers handed out.
      {"tlv_sitem", none, [](TLV_ADM *h) { tlv_sitem(h, TLV_TEXT, "a"); }},
      {"tlv_hsitem", none, [](TLV_ADM *h) { tlv_hsitem(h, TLV_BYTES, "a", 0); }},
      {"tlv_psitem walking", [](TLV_ADM *) { place = {}; }, [](TLV_ADM *h) { tlv_psitem(h, "a", &place); }},
      {"tlv_psitem through its place", [](TLV_ADM *h) { place = {}; tlv_psitem(h, "a", &place); },
       [](TLV_ADM *h) { tlv_psitem(h, "a", &place); }},
      {"tlv_srch", none, [](TLV_ADM *h) { tlv_srch(h, nullptr, TLV_TEXT, "t"); }},
      {"tlv_sstart", none, [](TLV_ADM *h) { tlv_sstart(h); }},
      {"tlv_snext", [](TLV_ADM *h) { tlv_sstart(h); }, [](TLV_ADM *h) { tlv_snext(h); }},
      {"tlv_sprev", [](TLV_ADM *h) { tlv_send(h); }, [](TLV_ADM *h) { tlv_sprev(h); }},
      {"tlv_send", none, [](TLV_ADM *h) { tlv_send(h); }},
      {"tlv_six", none, [](TLV_ADM *h) { tlv_six(h, 2); }},
      {"tlv_sntlv",
       [](TLV_ADM *h) {
         tlv_wapp(h, TLV_TEXT, "a", 0, "+2");
         tlv_sitem(h, TLV_TEXT, "a");
       },
       [](TLV_ADM *h) { tlv_sntlv(h); }},
      {"tlv_newcur", none, [](TLV_ADM *h) { tlv_newcur(h, h->start); }},
      {"tlv_updcur", none, [](TLV_ADM *h) { tlv_updcur(h, h->start); }},
      {"tlv_cur", toA, [](TLV_ADM *h) { tlv_cur(h); }},
      {"tlv_sfval", none, [](TLV_ADM *h) { tlv_sfval(h, "a"); }},
      {"tlv_snval", none, [](TLV_ADM *h) { tlv_snval(h, kUnnamed); }},
      {"tlv_ritem (the item made current)", none,
       [](TLV_ADM *h) {
         char out[16];
         tlv_ritem(h, TLV_TEXT, "a", sizeof out, out);
       }},
      {"tlv_admBufStart", none, [](TLV_ADM *h) { tlv_admBufStart(h); }},
      {"tlv_admBufDynamic", none, [](TLV_ADM *h) { tlv_admBufDynamic(h); }},
      {"tlv_space", none,
       [](TLV_ADM *h) {
         uint8_t *value = nullptr, *limit = nullptr;
         tlv_space(h, &value, &limit);
       }},
      {"tlv_wrote", none, [](TLV_ADM *h) { tlv_wrote(h); }},
  };
}

// Each call moves the count of the buffer it is given.
TEST_F(TlvWrites, EveryWriteAndPointerHandedOutMovesTheCount) {
  for (const Call &c : calls(ctx)) {
    TLV_ADM *h = fresh();
    ASSERT_NE(h, nullptr) << c.what;
    c.ready(h);
    const uint64_t before = h->writes;
    c.call(h);
    EXPECT_NE(h->writes, before) << c.what;
    tlv_close(h);
  }
}

// The same calls on a nested level (opened on a constructor of a parent
// buffer, working in its memory) move the parent's count too; a level in a
// block of its own leaves the parent's as it is.
TEST_F(TlvWrites, ALevelsWritesAndPointersMoveItsParentsCount) {
  for (const Call &c : calls(ctx)) {
    // The calls that open, copy into or reopen buffers do not apply to a level.
    if (std::strcmp(c.what, "tlv_reopen") == 0 || std::strcmp(c.what, "tlv_lexp") == 0) continue;
    TLV_ADM *parent = fresh();
    ASSERT_NE(parent, nullptr);
    TLV_ADM *level = tlvloa(ctx, parent, TLV_NAMEDCONS, "k", nullptr);
    ASSERT_NE(level, nullptr) << c.what;
    const Bytes b = writesLayout();
    tlv_wall(level, static_cast<int32_t>(b.size()), b.data());
    c.ready(level);
    const uint64_t before = parent->writes, own = level->writes;
    c.call(level);
    EXPECT_NE(parent->writes, before) << c.what;
    EXPECT_NE(level->writes, own) << c.what;
    tlv_lcl(level);
    tlv_close(parent);
  }
}

// Random calls on a buffer and on a level of another, among them calls that
// only read sizes and names: while a buffer's count is the one seen last,
// its bytes are those seen then.
TEST_F(TlvWrites, RandomCallsLeaveTheBytesWhileTheCountStays) {
  const uint64_t seed = tlvtest::testSeed();
  std::mt19937_64 rng(seed);
  std::vector<Call> all = calls(ctx);
  auto none = [](TLV_ADM *) {};
  const Call reads[] = {
      {"tlv_admEffSize", none, [](TLV_ADM *h) { tlv_admEffSize(h); }},
      {"tlv_admBufSize", none, [](TLV_ADM *h) { tlv_admBufSize(h); }},
      {"tlv_mxesiz", none, [](TLV_ADM *h) { tlv_mxesiz(h); }},
      {"tlv_admItemEffSize", none, [](TLV_ADM *h) { tlv_admItemEffSize(h); }},
      {"tlv_gfidnm", none,
       [](TLV_ADM *h) {
         char name[64];
         tlv_gfidnm(h, name);
       }},
      {"a value written through the pointer tlv_hsitem handed out", none,
       [](TLV_ADM *h) {
         if (TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, "a", 0)) r->value[1] = static_cast<uint8_t>('1' + r->value[1] % 8);
       }},
  };
  for (int i = 0; i < 4; ++i) all.insert(all.end(), std::begin(reads), std::end(reads));
  TLV_ADM *h = fresh();
  TLV_ADM *parent = fresh();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Seen {
    uint64_t writes;
    Bytes bytes;
  } seen[2] = {{h->writes, tlvtest::used(h)}, {parent->writes, tlvtest::used(parent)}};
  for (int step = 0; step < 3000; ++step) {
    const Call &c = all[rng() % all.size()];
    const bool onLevel =
        rng() % 4 == 0 && std::strcmp(c.what, "tlv_reopen") != 0 && std::strcmp(c.what, "tlv_lexp") != 0;
    TLV_ADM *level = onLevel ? tlvloa(ctx, parent, TLV_NAMEDCONS, "k", nullptr) : nullptr;
    TLV_ADM *target = onLevel ? level : h;
    if (target == nullptr) continue;
    // Now and then the layout again, so that the buffers do not run empty.
    if (step % 50 == 0 || tlvtest::used(target).size() < 12) {
      const Bytes b = writesLayout();
      tlv_wall(target, static_cast<int32_t>(b.size()), b.data());
    }
    c.ready(target);
    c.call(target);
    if (level != nullptr) tlv_lcl(level);
    int i = 0;
    for (TLV_ADM *watched : {h, parent}) {
      Seen &s = seen[i++];
      if (watched->writes == s.writes) {
        EXPECT_EQ(tlvtest::used(watched), s.bytes) << "step " << step << ": " << c.what << (onLevel ? " on a level" : "");
      } else {
        s = Seen{watched->writes, tlvtest::used(watched)};
      }
    }
    if (HasFailure()) break;
  }
  tlv_close(h);
  tlv_close(parent);
}

}  // namespace tlv_writes_test
