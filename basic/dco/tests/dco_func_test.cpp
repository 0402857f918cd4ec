// The call builder: the parameter image and its size classes, the status
// of refused calls, and calls of the test library's functions compared
// with direct C calls of the same functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "dco_int.h"
#include "dco_test_util.h"
#include "dco_testlib.h"

namespace {

using dcot::Descs;

void *fn(auto *f) { return reinterpret_cast<void *>(f); }

// ---- parameter image and size classes ------------------------------------

TEST(DcoImage, SlotsOfFourBytes) {
  Descs ds;
  DCO_DESC *params = Descs::list({ds.c('x'), ds.d(2.5), ds.s(-7)});
  EXPECT_EQ(paramListSize(params, 4), 16u);
  EXPECT_EQ(dco::bucket(16), 16u);
  unsigned char image[32];
  std::memset(image, 0xEE, sizeof image);
  void *places[3];
  EXPECT_EQ(paramListWrite(image, params, 4, places), 16u);
  EXPECT_EQ(places[0], image + 0);
  EXPECT_EQ(places[1], image + 4);
  EXPECT_EQ(places[2], image + 12);
  EXPECT_EQ(image[0], 'x');
  double d;
  std::memcpy(&d, image + 4, 8);
  EXPECT_EQ(d, 2.5);
  int16_t s;
  std::memcpy(&s, image + 12, 2);
  EXPECT_EQ(s, -7);
  EXPECT_EQ(image[1], 0xEE);  // the rest of a slot is not written

  // One double: image 8, yet bucket 16 (there is no 8-byte class).
  Descs d2;
  EXPECT_EQ(paramListSize(d2.d(1.0), 4), 8u);
  EXPECT_EQ(dco::bucket(8), 16u);
  // A pointer takes two slots; an empty list nothing.
  Descs d3;
  EXPECT_EQ(paramListSize(Descs::list({d3.c(1), d3.p(nullptr), d3.c(2)}), 4), 16u);
  EXPECT_EQ(paramListSize(nullptr, 4), 0u);
  // A 5-byte structure packed with 1 takes 8 bytes; the pack value never
  // moves the slots themselves.
  Descs d4;
  DCO_DESC *st = d4.stru({d4.i(1), d4.c(2)});
  EXPECT_EQ(dco_stru_size(st, 1), 5u);
  EXPECT_EQ(paramListSize(st, 1), 8u);
  Descs d5;
  EXPECT_EQ(paramListSize(Descs::list({d5.c(1), d5.stru({d5.c(2)}), d5.c(3)}), 1), 12u);
}

TEST(DcoImage, Buckets) {
  const uint32_t cases[][2] = {{0, 4},      {4, 4},       {5, 16},      {16, 16},   {17, 32},
                               {64, 64},    {65, 128},    {513, 1024},  {2048, 2048},
                               {2049, 4096}, {4096, 4096}, {4097, 0},    {100000, 0}};
  for (const auto &c : cases) EXPECT_EQ(dco::bucket(c[0]), c[1]) << c[0];
}

// ---- status ----------------------------------------------------------------

TEST(DcoStatus, NoParametersNoResultIsCalled) {
  const int32_t before = t_calls();
  EXPECT_EQ(dco_func(fn(t_none), DCO_CDECL, 4, nullptr, nullptr), DCO_CALLED);
  EXPECT_EQ(t_calls(), before + 1);
  // "pascal" is called the same way.
  EXPECT_EQ(dco_func(fn(t_none), DCO_PASCAL, 4, nullptr, nullptr), DCO_CALLED);
  EXPECT_EQ(t_calls(), before + 2);
}

// A structure of 512 ints by value: an image of exactly 2,048 bytes.
DCO_DESC *bigStruct(Descs &ds, std::vector<int32_t> *vals) {
  DCO_DESC *first = nullptr, *last = nullptr;
  for (int k = 0; k < 512; ++k) {
    const int32_t v = (k * 37) % 101 - 50;
    if (vals) vals->push_back(v);
    DCO_DESC *m = ds.i(v);
    (last ? last->next : first) = m;
    last = m;
  }
  DCO_DESC *s = ds.add(DCO_STRUCT);
  s->value.members = first;
  return s;
}

TEST(DcoStatus, SizeLimits) {
  Descs ds;
  std::vector<int32_t> vals;
  DCO_DESC *big = bigStruct(ds, &vals);
  ASSERT_EQ(paramListSize(big, 4), 2048u);
  t_big direct;
  std::memcpy(direct.v, vals.data(), sizeof direct.v);
  const int32_t expect = t_big_sum(direct);

  int32_t before = t_calls();
  DCO_DESC *res = ds.i(0);
  EXPECT_EQ(dco_func(fn(t_big_sum), DCO_CDECL, 4, res, big), DCO_CALLED);
  EXPECT_EQ(res->value.i, expect);
  EXPECT_EQ(t_calls(), before + 1);

  // One more int: 2,052 bytes, refused before the call.
  big->next = ds.i(1);
  ASSERT_EQ(paramListSize(big, 4), 2052u);
  res->value.i = 12345;
  before = t_calls();
  EXPECT_EQ(dco_func(fn(t_big_sum), DCO_CDECL, 4, res, big), DCO_TOOBIG);
  EXPECT_EQ(t_calls(), before);
  EXPECT_EQ(res->value.i, 12345);

  // A result of 4,097 bytes: refused before any parameter is laid out;
  // 4,096 bytes would still fit its class.
  Descs d2;
  DCO_DESC *bigResult = d2.add(DCO_STRUCT);
  DCO_DESC **link = &bigResult->value.members;
  for (int k = 0; k < 4097; ++k) {
    *link = d2.c('r');
    link = &(*link)->next;
  }
  ASSERT_EQ(dco_stru_size(bigResult, 4), 4097u);
  EXPECT_EQ(dco_func(fn(t_none), DCO_CDECL, 4, bigResult, nullptr), DCO_TOOBIG);
  EXPECT_EQ(t_calls(), before);
  EXPECT_EQ(bigResult->value.members->value.c, 'r');
}

TEST(DcoStatus, OnlyConventionsOneAndTwo) {
  for (int16_t conv : {int16_t(0), int16_t(3), int16_t(-1)}) {
    Descs ds;
    DCO_DESC *res = ds.i(4711);
    const int32_t before = t_calls();
    EXPECT_EQ(dco_func(fn(t_none), conv, 4, res, nullptr), DCO_BADCONV) << conv;
    EXPECT_EQ(t_calls(), before);
    EXPECT_EQ(res->value.i, 4711);
  }
}

TEST(DcoStatus, NullFunctionIsRefused) {
  Descs ds;
  DCO_DESC *res = ds.i(5);
  EXPECT_EQ(dco_func(nullptr, DCO_CDECL, 4, res, ds.i(1)), DCO_REFUSED);
  EXPECT_EQ(res->value.i, 5);
}

// A packed structure with a misaligned member cannot be passed by value as
// the compiler passes it: refused, nothing called, result unchanged.
TEST(DcoStatus, MisalignedStructureByValueIsRefused) {
  Descs ds;
  DCO_DESC *mix = ds.stru({ds.d(1.0), ds.c(2)});
  DCO_DESC *res = ds.d(-1);
  // {double, char} is aligned under every pack; {char, double} under 4 not.
  EXPECT_EQ(dco_func(fn(t_mx_sum), DCO_CDECL, 1, res, Descs::list({mix, ds.i(3)})), DCO_CALLED);
  Descs d2;
  DCO_DESC *cd = d2.stru({d2.c(1), d2.d(2.0)});
  DCO_DESC *r2 = d2.d(-1);
  EXPECT_EQ(dco_func(fn(t_mx_sum), DCO_CDECL, 4, r2, cd), DCO_REFUSED);
  EXPECT_EQ(r2->value.d, -1);
  // As a result too.
  Descs d3;
  DCO_DESC *r3 = d3.stru({d3.c(1), d3.d(2.0)});
  EXPECT_EQ(dco_func(fn(t_mx), DCO_CDECL, 2, r3, Descs::list({d3.d(1), d3.c(2)})), DCO_REFUSED);
  EXPECT_EQ(r3->value.members->value.c, 1);
}

// ---- results -----------------------------------------------------------------

TEST(DcoResult, WritesOnlyTheKindsBytes) {
  struct Case {
    const char *name;
    int16_t kind;
    uint32_t bytes;
    std::function<int16_t(DCO_DESC *)> call;
    std::string expect;  // the result's bytes from a direct call
  };
  auto bytesOf = [](const auto &v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); };
  std::vector<Case> cases;
  {
    const float f = t_float(1.25f, 3.5, 'B');
    cases.push_back({"float", DCO_FLOAT, 4,
                     [](DCO_DESC *r) {
                       Descs ds;
                       return dco_func(fn(t_float), 1, 4, r, Descs::list({ds.f(1.25f), ds.d(3.5), ds.c('B')}));
                     },
                     bytesOf(f)});
  }
  {
    const double d = t_cds('q', -0.125, 300);
    cases.push_back({"double", DCO_DOUBLE, 8,
                     [](DCO_DESC *r) {
                       Descs ds;
                       return dco_func(fn(t_cds), 1, 4, r, Descs::list({ds.c('q'), ds.d(-0.125), ds.s(300)}));
                     },
                     bytesOf(d)});
  }
  {
    const char c = t_char(5, -2, 9);
    cases.push_back({"char", DCO_CHAR, 1,
                     [](DCO_DESC *r) {
                       Descs ds;
                       return dco_func(fn(t_char), 1, 4, r, Descs::list({ds.c(5), ds.s(-2), ds.i(9)}));
                     },
                     bytesOf(c)});
  }
  {
    const short s = t_short(-300, 7, 2.5);
    cases.push_back({"short", DCO_SHORT, 2,
                     [](DCO_DESC *r) {
                       Descs ds;
                       return dco_func(fn(t_short), 1, 4, r, Descs::list({ds.s(-300), ds.c(7), ds.d(2.5)}));
                     },
                     bytesOf(s)});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Descs ds;
    DCO_DESC *r = ds.add(c.kind);
    std::memset(r->value.bytes, 0x5A, 8);
    ASSERT_EQ(c.call(r), DCO_CALLED);
    EXPECT_EQ(dcot::valueBytes(r, c.bytes), c.expect);
    for (uint32_t b = c.bytes; b < 8; ++b) EXPECT_EQ(r->value.bytes[b], 0x5A);
  }
}

// Structure results are copied into their member descriptors: in
// registers (integer, float, mixed) and through the hidden address.
TEST(DcoResult, StructuresIntoTheirMembers) {
  {
    const t_point e = t_pt(21, -4);
    Descs ds;
    DCO_DESC *x = ds.i(0), *y = ds.i(0);
    ASSERT_EQ(dco_func(fn(t_pt), 1, 4, ds.stru({x, y}), Descs::list({ds.i(21), ds.i(-4)})), DCO_CALLED);
    EXPECT_EQ(x->value.i, e.x);
    EXPECT_EQ(y->value.i, e.y);
  }
  {
    const t_mix e = t_mx(0.75, 'k');
    Descs ds;
    DCO_DESC *d = ds.d(0), *c = ds.c(0);
    ASSERT_EQ(dco_func(fn(t_mx), 1, 8, ds.stru({d, c}), Descs::list({ds.d(0.75), ds.c('k')})), DCO_CALLED);
    EXPECT_EQ(d->value.d, e.d);
    EXPECT_EQ(c->value.c, e.c);
  }
  {
    const t_fpair e = t_fp(2.5f, 0.25f);
    Descs ds;
    DCO_DESC *a = ds.f(0), *b = ds.f(0);
    ASSERT_EQ(dco_func(fn(t_fp), 1, 4, ds.stru({a, b}), Descs::list({ds.f(2.5f), ds.f(0.25f)})), DCO_CALLED);
    EXPECT_EQ(a->value.f, e.a);
    EXPECT_EQ(b->value.f, e.b);
  }
  {
    const t_large e = t_lg(-6);
    Descs ds;
    DCO_DESC *a = ds.d(0), *b = ds.d(0), *c = ds.d(0), *k = ds.l(0);
    ASSERT_EQ(dco_func(fn(t_lg), 1, 8, ds.stru({a, b, c, k}), ds.i(-6)), DCO_CALLED);
    EXPECT_EQ(a->value.d, e.a);
    EXPECT_EQ(b->value.d, e.b);
    EXPECT_EQ(c->value.d, e.c);
    EXPECT_EQ(k->value.i, e.k);
  }
}

// ---- against direct calls ------------------------------------------------------

struct CallCase {
  const char *name;
  std::function<void(Descs &, DCO_DESC **params, DCO_DESC **result, int16_t *pack)> build;
  void *function;
  std::function<double()> direct;  // the direct call's result
  std::function<double(const DCO_DESC *)> got;
};

class DcoCall : public testing::TestWithParam<CallCase> {};

TEST_P(DcoCall, GivesWhatADirectCallGives) {
  const CallCase &c = GetParam();
  Descs ds;
  DCO_DESC *params = nullptr, *result = nullptr;
  int16_t pack = 4;
  c.build(ds, &params, &result, &pack);
  ASSERT_EQ(dco_func(c.function, DCO_CDECL, pack, result, params), DCO_CALLED);
  EXPECT_EQ(c.got(result), c.direct());
}

double asInt(const DCO_DESC *r) { return r->value.i; }
double asDouble(const DCO_DESC *r) { return r->value.d; }

const CallCase kCalls[] = {
    {"char",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.c(-3), ds.s(1000), ds.i(-77)});
       *r = ds.c(0);
     },
     fn(t_char), [] { return double(t_char(-3, 1000, -77)); }, [](const DCO_DESC *r) { return double(r->value.c); }},
    {"short",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.s(12000), ds.c('z'), ds.d(-9.75)});
       *r = ds.s(0);
     },
     fn(t_short), [] { return double(t_short(12000, 'z', -9.75)); }, [](const DCO_DESC *r) { return double(r->value.s); }},
    {"int_eight_on_the_stack_too",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.i(1), ds.i(-2), ds.i(3), ds.i(-4), ds.i(5), ds.i(-6), ds.i(7), ds.i(-8)});
       *r = ds.i(0);
     },
     fn(t_int), [] { return double(t_int(1, -2, 3, -4, 5, -6, 7, -8)); }, asInt},
    {"long",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.l(-123456), ds.c(9), ds.f(0.5f)});
       *r = ds.l(0);
     },
     fn(t_long), [] { return double(t_long(-123456, 9, 0.5f)); }, asInt},
    {"float",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.f(-1.5f), ds.d(1e10), ds.c(-8)});
       *r = ds.f(0);
     },
     fn(t_float), [] { return double(t_float(-1.5f, 1e10, -8)); }, [](const DCO_DESC *r) { return double(r->value.f); }},
    {"char_double_short",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.c('A'), ds.d(0.0625), ds.s(-40)});
       *r = ds.d(0);
     },
     fn(t_cds), [] { return t_cds('A', 0.0625, -40); }, asDouble},
    {"parameters_of_size_0_pass_nothing",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.c('B'), ds.stru({}), ds.d(-0.5), ds.add(12), ds.s(16)});
       *r = ds.d(0);
     },
     fn(t_cds), [] { return t_cds('B', -0.5, 16); }, asDouble},
    {"ten_doubles",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.d(1.5), ds.d(-2), ds.d(3.25), ds.d(4), ds.d(-5), ds.d(6.5), ds.d(7), ds.d(8),
                         ds.d(-9.125), ds.d(10)});
       *r = ds.d(0);
     },
     fn(t_dbl10), [] { return t_dbl10(1.5, -2, 3.25, 4, -5, 6.5, 7, 8, -9.125, 10); }, asDouble},
    {"fourteen_mixed",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.c(1), ds.f(2.5f), ds.i(-3), ds.d(4.25), ds.s(-5), ds.i(6), ds.f(-7.5f),
                         ds.d(8.125), ds.c(-9), ds.i(10), ds.d(-11.5), ds.s(12), ds.l(-13), ds.f(14.25f)});
       *r = ds.d(0);
     },
     fn(t_mixed),
     [] { return t_mixed(1, 2.5f, -3, 4.25, -5, 6, -7.5f, 8.125, -9, 10, -11.5, 12, -13, 14.25f); }, asDouble},
    {"two_points_by_value",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *) {
       *p = Descs::list({ds.stru({ds.i(1), ds.i(2)}), ds.stru({ds.i(3), ds.i(4)})});
       *r = ds.i(0);
     },
     fn(t_pt_sum), [] { return double(t_pt_sum({1, 2}, {3, 4})); }, asInt},
    {"mixed_structure_by_value",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *pack) {
       *p = Descs::list({ds.stru({ds.d(2.5), ds.c('c')}), ds.i(-17)});
       *r = ds.d(0);
       *pack = 8;
     },
     fn(t_mx_sum), [] { return t_mx_sum({2.5, 'c'}, -17); }, asDouble},
    {"nested_structure_by_value",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *pack) {
       *p = ds.stru({ds.c(3), ds.stru({ds.s(-2), ds.d(0.5)}), ds.i(1000)});
       *r = ds.d(0);
       *pack = 8;
     },
     fn(t_nest_sum), [] { return t_nest_sum({3, {-2, 0.5}, 1000}); }, asDouble},
    {"large_structure_by_value_after_a_char",
     [](Descs &ds, DCO_DESC **p, DCO_DESC **r, int16_t *pack) {
       *p = Descs::list({ds.c(7), ds.stru({ds.d(1), ds.d(2), ds.d(3), ds.l(4)})});
       *r = ds.d(0);
       *pack = 8;
     },
     fn(t_lg_sum), [] { return t_lg_sum(7, {1, 2, 3, 4}); }, asDouble},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DcoCall, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<CallCase> &i) { return std::string(i.param.name); });

// By reference: the function writes through the addresses into memory the
// caller owns; the parameter descriptors are not changed.
TEST(DcoByReference, OutParametersAndStrings) {
  int32_t n = 7, dn = 7;
  double d = 3.0, dd = 3.0;
  short s = 50, ds_ = 50;
  char c = 'a', dc = 'a';
  t_out(&dn, &dd, &ds_, &dc, 4);
  Descs ds;
  DCO_DESC *params = Descs::list({ds.p(&n), ds.p(&d), ds.p(&s), ds.p(&c), ds.i(4)});
  ASSERT_EQ(dco_func(fn(t_out), DCO_CDECL, 4, nullptr, params), DCO_CALLED);
  EXPECT_EQ(n, dn);
  EXPECT_EQ(d, dd);
  EXPECT_EQ(s, ds_);
  EXPECT_EQ(c, dc);
  EXPECT_EQ(params->value.p, &n);

  char text[] = "call builder";
  DCO_DESC *len = ds.i(0);
  ASSERT_EQ(dco_func(fn(t_strlen), DCO_CDECL, 4, len, ds.p(text)), DCO_CALLED);
  EXPECT_EQ(len->value.i, 12);
  ASSERT_EQ(dco_func(fn(t_upper), DCO_CDECL, 4, nullptr, ds.p(text)), DCO_CALLED);
  EXPECT_STREQ(text, "CALL BUILDER");

  // A pointer result takes all 8 bytes of the value field.
  DCO_DESC *ptr = ds.p(nullptr);
  ASSERT_EQ(dco_func(fn(t_pointer), DCO_CDECL, 4, ptr, Descs::list({ds.p(text), ds.i(5)})), DCO_CALLED);
  EXPECT_EQ(ptr->value.p, t_pointer(text, 5));
}

// ---- no state of its own ---------------------------------------------------------

// A called function that calls back into code which itself calls through
// the call builder: the inner calls do not disturb the outer one.
int32_t throughTheBuilder(int32_t x) {
  Descs ds;
  DCO_DESC *r = ds.i(0);
  if (dco_func(fn(t_int), DCO_CDECL, 4, r,
               Descs::list({ds.i(x), ds.i(3), ds.i(0), ds.i(0), ds.i(0), ds.i(0), ds.i(0), ds.i(1)})) != DCO_CALLED)
    return -1;
  return r->value.i;
}
int32_t direct(int32_t x) { return t_int(x, 3, 0, 0, 0, 0, 0, 1); }

TEST(DcoState, CallsFromACalledFunction) {
  Descs ds;
  DCO_DESC *r = ds.i(0);
  ASSERT_EQ(dco_func(fn(t_twice), DCO_CDECL, 4, r, Descs::list({ds.p(fn(throughTheBuilder)), ds.i(-9)})),
            DCO_CALLED);
  EXPECT_EQ(r->value.i, t_twice(direct, -9));
}

TEST(DcoState, ThreadsCallAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      for (int k = 0; k < 2000; ++k) {
        Descs ds;
        DCO_DESC *r = ds.d(0);
        const char c = char(t * 10 + k % 7);
        const double d = k * 0.5;
        const short s = short(k - t);
        if (dco_func(fn(t_cds), DCO_CDECL, 4, r, Descs::list({ds.c(c), ds.d(d), ds.s(s)})) != DCO_CALLED ||
            r->value.d != t_cds(c, d, s))
          ++wrong;
      }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
