// upx_pfld appends a field it has not seen in the request without looking
// for it; the request must hold the very bytes the plain writer (upi_papar)
// gives for the same puts. Each script runs twice on the same record, once
// through upx_pfld / upx_pstr and once through upi_papar alone, and the
// request's bytes and return codes are compared after every step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../upx_int.h"
#include "veq/bind.h"
#include "veq/tlv.h"
#include "veq/upi.h"
#include "veq/upx.h"

namespace {

// One put: a field (field set), a plain text (field empty), or a field put
// with upi_papar behind upx_pfld's back (outside set).
struct Put {
  int index;
  std::string field;
  std::string value;
  bool outside = false;
};

std::vector<uint8_t> requestBytes() {
  TLV_ADM *msg = upx::state().pb->msg;
  return std::vector<uint8_t>(msg->start, msg->end);
}

// The bytes of the request after each put, and the return codes; through
// upx_pfld / upx_pstr (fast) or upi_papar alone.
struct Trace {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<int> rc;
};

Trace run(const std::vector<Put> &puts, bool fast) {
  Trace t;
  EXPECT_EQ(upx_clr(), 0);
  EXPECT_EQ(upx_init(), 0);
  UPI_PB *pb = upx::state().pb;
  for (const Put &p : puts) {
    const char *field = p.field.empty() ? nullptr : p.field.c_str();
    int rc;
    if (fast && !p.outside)
      rc = field ? upx_pfld(p.index, field, p.value.c_str()) : upx_pstr(p.index, p.value.c_str());
    else
      rc = upi_papar(pb, field, p.value.c_str(), TLV_TEXT, 0, p.index) == 0 ? 0 : -4;
    t.rc.push_back(rc);
    t.bytes.push_back(requestBytes());
  }
  return t;
}

void expectSameAsPlain(const std::vector<Put> &puts) {
  Trace fast = run(puts, true);
  Trace plain = run(puts, false);
  ASSERT_EQ(fast.rc, plain.rc);
  for (size_t i = 0; i < puts.size(); ++i)
    ASSERT_EQ(fast.bytes[i], plain.bytes[i]) << "after put " << i << " (p" << puts[i].index << " "
                                             << puts[i].field << "=" << puts[i].value << ")";
}

class UpxFields : public ::testing::Test {
 protected:
  void SetUp() override {
    // No ambassador answers here: nothing is sent.
    setenv("TAM_PORT", ("\\t\\upxnotam" + std::to_string(getpid())).c_str(), 1);
    setenv("VEQ_DCTIMEOUT", ",0", 1);
  }
  void TearDown() override { upx_end(); }
};

TEST_F(UpxFields, ScriptedPutsGiveThePlainWritersBytes) {
  std::vector<Put> many;
  for (int i = 0; i < 500; ++i) many.push_back({2, "F" + std::to_string(i), std::to_string(i * 7)});
  many.push_back({2, "F250", "again"});
  many.push_back({2, "F501", "new"});
  const struct {
    const char *what;
    std::vector<Put> puts;
  } cases[] = {
      {"new fields only", {{2, "a", "1"}, {2, "b", "2"}, {2, "c", "3"}}},
      {"a field again, shorter then longer", {{2, "a", "long value"}, {2, "b", "x"}, {2, "a", "s"}, {2, "c", "y"},
                                             {2, "a", "longer than it ever was"}, {2, "d", "z"}}},
      {"empty values and odd lengths", {{1, "a", ""}, {1, "bb", "12"}, {1, "ccc", ""}, {1, "a", "xyz"}}},
      {"two field constructors in turn", {{2, "a", "1"}, {3, "a", "2"}, {2, "b", "3"}, {3, "b", "4"}, {2, "a", "5"},
                                          {3, "c", "6"}}},
      {"plain text replaces fields, then fields again", {{2, "a", "1"}, {2, "", "plain"}, {2, "a", "2"}, {2, "b", "3"}}},
      {"plain text of another parameter between fields", {{1, "", "noop"}, {2, "a", "1"}, {1, "", "other"}, {2, "a", "2"},
                                                          {2, "b", "3"}}},
      {"a field put behind upx_pfld's back", {{2, "g", "1"}, {2, "h", "2", true}, {2, "h", "3"}, {2, "i", "4"}}},
      {"a name that only differs in case", {{2, "name", "1"}, {2, "NAME", "2"}, {2, "name", "3"}}},
      {"500 fields and a repeated one", many},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    expectSameAsPlain(c.puts);
  }
}

// A buffer parameter put behind upx_pfld's back that leaves the request
// exactly as long as before: its names are new all the same.
TEST_F(UpxFields, ABufferPutOfTheSameLengthIsSeen) {
  // The image of one text item "b" = "1": as long as the field "a" = "1".
  TLV_ADM *h = tlvopen(comOpenDll(), nullptr, 64, 0, nullptr, 0, nullptr);
  ASSERT_NE(tlv_wapp(h, TLV_TEXT, "b", 0, "1"), nullptr);
  const int32_t n = tlv_admEffSize(h);
  std::vector<uint8_t> image = {0xB4, 0x56, static_cast<uint8_t>((n + 4) >> 8), static_cast<uint8_t>(n + 4)};
  image.insert(image.end(), tlv_admBufStart(h), tlv_admBufStart(h) + n);
  tlv_close(h);
  std::vector<uint8_t> got[2];
  for (bool fast : {true, false}) {
    ASSERT_EQ(upx_clr(), 0);
    ASSERT_EQ(upx_init(), 0);
    UPI_PB *pb = upx::state().pb;
    auto put = [&](const char *field, const char *value) {
      return fast ? upx_pfld(2, field, value) : (upi_papar(pb, field, value, TLV_TEXT, 0, 2) == 0 ? 0 : -4);
    };
    ASSERT_EQ(put("a", "1"), 0);
    const size_t before = requestBytes().size();
    ASSERT_EQ(upi_papar(pb, nullptr, image.data(), TLV_NAMEDCONS, 0, 2), 0);
    ASSERT_EQ(requestBytes().size(), before);
    ASSERT_EQ(put("b", "2"), 0);
    got[fast ? 0 : 1] = requestBytes();
  }
  EXPECT_EQ(got[0], got[1]);
}

TEST_F(UpxFields, RandomPutsGiveThePlainWritersBytes) {
  const unsigned seed = std::random_device{}();
  std::printf("UpxFields seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 30; ++round) {
    std::vector<Put> puts;
    const int names = 1 + static_cast<int>(rng() % 40);  // few names: many repeats
    const int count = 1 + static_cast<int>(rng() % 150);
    for (int i = 0; i < count; ++i) {
      Put p;
      p.index = 1 + static_cast<int>(rng() % 3);
      const unsigned kind = rng() % 20;
      if (kind > 0) p.field = "f" + std::to_string(rng() % names);
      p.outside = kind == 1;
      p.value.assign(rng() % 30, static_cast<char>('a' + rng() % 26));
      puts.push_back(p);
    }
    expectSameAsPlain(puts);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

// The first put after the library's end, or on a request just set up or
// cleared, sets up what is missing and writes what the plain writer writes
// after upx_init.
TEST_F(UpxFields, APutSetsUpWhatIsMissing) {
  const struct {
    const char *what;
    int (*before)();
  } cases[] = {
      {"after upx_end", [] { return upx_end(); }},
      {"after upx_init", [] { return upx_init(); }},
      {"after upx_clr", [] { return upx_clr(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(upx_clr(), 0);
    ASSERT_EQ(c.before(), 0);
    ASSERT_EQ(upx_pfld(2, "a", "1"), 0);
    ASSERT_EQ(upx_pfld(2, "b", "2"), 0);
    const std::vector<uint8_t> fast = requestBytes();
    ASSERT_EQ(upx_clr(), 0);
    ASSERT_EQ(c.before(), 0);
    ASSERT_EQ(upx_init(), 0);
    UPI_PB *pb = upx::state().pb;
    ASSERT_EQ(upi_papar(pb, "a", "1", TLV_TEXT, 0, 2), 0);
    ASSERT_EQ(upi_papar(pb, "b", "2", TLV_TEXT, 0, 2), 0);
    EXPECT_EQ(fast, requestBytes());
  }
}

// Names long and alike (a small alphabet, lengths up to 80, many sharing
// long beginnings or endings), some put behind upx_pfld's back: the name
// set must tell every one of them from the others exactly as a lookup does.
TEST_F(UpxFields, LongAndAlikeNamesGiveThePlainWritersBytes) {
  const unsigned seed = std::random_device{}();
  std::printf("UpxFields long names seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names;
    const std::string stem(rng() % 70, 'x');
    for (int i = 0; i < 30; ++i) {
      std::string n;
      for (size_t k = 1 + rng() % 10; k > 0; --k) n += "ab"[rng() % 2];
      names.push_back(rng() % 2 ? stem + n : n + stem);
    }
    std::vector<Put> puts;
    for (int i = 0; i < 120; ++i)
      puts.push_back({2, names[rng() % names.size()], std::string(rng() % 5, 'v'), rng() % 10 == 0});
    expectSameAsPlain(puts);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

}  // namespace
