// SCAPPC32's object library: the handle table (in child processes, whose
// table is fresh), descriptions, buffers, lists and error objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "sa_int.h"
#include "veq/trace32.h"

namespace {

class ScappcDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
using Scappc32Handles = ScappcDeath;

// Deletes what the case made, so the table of the test program stays free.
struct owned {
  uint32_t h;
  explicit owned(uint32_t v) : h(v) {}
  ~owned() {
    if (h && HANDLE_isValid(h, 0)) HANDLE_delete(h);
  }
};

}  // namespace

TEST_F(Scappc32Handles, FirstHandleIsOneAndADeletedOneIsReusedFirst) {
  auto body = [] {
    HANDLE_init(200);
    const uint32_t a = HANDLE_new(16, SA_EVENT), b = HANDLE_new(16, SA_EVENT);
    HANDLE_delete(a);
    const uint32_t c = HANDLE_new(16, SA_EVENT), d = HANDLE_new(16, SA_EVENT);
    const bool ok = a == 1 && b == 2 && c == 1 && d == 3;
    for (uint32_t h : {b, c, d}) HANDLE_delete(h);
    std::exit(ok ? 0 : 2);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Scappc32Handles, TheTwoHundredAndFirstObjectEndsTheProcess) {
  auto body = [] {
    HANDLE_init(200);
    for (int i = 0; i < 200; ++i)
      if (HANDLE_new(16, SA_EVENT) != static_cast<uint32_t>(i + 1)) std::exit(2);
    HANDLE_new(16, SA_EVENT);
    std::exit(3);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(1), "FATAL ERROR in .*: No handle available");
}

TEST_F(Scappc32Handles, BadHandlesAndWrongTypesEndTheProcess) {
  EXPECT_EXIT(HANDLE_object(9999, 0, "here.cpp", 12), ::testing::ExitedWithCode(1),
              "Bad handle \\(9999\\) at here.cpp line 12");
  EXPECT_EXIT(HANDLE_object(0, 0, "here.cpp", 13), ::testing::ExitedWithCode(1), "Bad handle \\(0\\)");
  auto wrong_type = [] { HANDLE_object(BUFFER_new(SA_HEAP, "x", 0, 0, 0), SA_ERROR, "here.cpp", 14); };
  EXPECT_EXIT(wrong_type(), ::testing::ExitedWithCode(1),
              "Incorrect object type 5 \\(expected 3\\) at here.cpp line 14");
  auto external = [] { BUFFER_putString(BUFFER_new(SA_EXTERNAL, "abc", 0, 0, 0), "more", 0); };
  EXPECT_EXIT(external(), ::testing::ExitedWithCode(1), "Cannot resize external buffer");
}

TEST(Scappc32Objects, IsValidTestsWithoutEndingTheProcess) {
  owned b(BUFFER_new(SA_HEAP, "x", 0, 0, 0));
  EXPECT_EQ(HANDLE_isValid(b.h, SA_BUFFER), 1);
  EXPECT_EQ(HANDLE_isValid(b.h, 0), 1);
  EXPECT_EQ(HANDLE_isValid(b.h, SA_CONV), 0);
  EXPECT_EQ(HANDLE_isValid(0, 0), 0);
  EXPECT_EQ(HANDLE_isValid(100000, 0), 0);
  EXPECT_EQ(HANDLE_type(b.h), SA_BUFFER);
  EXPECT_STREQ(HANDLE_typeName(b.h), "BUFFER");
  const uint32_t gone = b.h;
  HANDLE_delete(b.h);
  b.h = 0;
  EXPECT_EQ(HANDLE_isValid(gone, 0), 0);
}

TEST(Scappc32Objects, WalkSeesEveryLiveHandleInAscendingOrder) {
  owned a(LIST_new()), b(ERROR_new(0x0100, 0, "x")), c(BUFFER_new(SA_HEAP, "y", 0, 0, 0));
  std::vector<uint32_t> seen;
  for (uint32_t h = HANDLE_getFirst(); h; h = HANDLE_getNext()) seen.push_back(h);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  for (uint32_t h : {a.h, b.h, c.h}) EXPECT_NE(std::find(seen.begin(), seen.end(), h), seen.end());
}

TEST(Scappc32Describe, EveryDescription) {
  EXPECT_STREQ(HANDLE_trc(0), "NIL");
  owned l(LIST_new());
  EXPECT_STREQ(HANDLE_trc(l.h), "{LIST count=0}");
  owned e(ERROR_new(0x0300, 0x12AB, "no partner"));
  EXPECT_STREQ(HANDLE_trc(e.h), "{ERROR APPC: 0003 ALLOCATION_ERROR 0300:000012ab 'no partner'}");
  std::string bytes = "AB\x01\x7F";
  bytes += std::string(60, 'z');
  owned b(BUFFER_new(SA_HEAP, bytes.data(), static_cast<int32_t>(bytes.size()), 70, 2));
  BUFFER_advance(b.h, 3);
  EXPECT_EQ(std::string(HANDLE_trc(b.h)),
            "{Buffer size=70 header=2 length=64 cursor=3 data='AB.." + std::string(46, 'z') + "'}");
  owned ev(HANDLE_new(16, SA_EVENT));
  EXPECT_STREQ(HANDLE_trc(ev.h), "{unknown object type}");
  // A link chain: every object after the link, newest first.
  owned x(ERROR_new(0, 0, "one"));
  LIST_add(l.h, x.h);
  LIST_add(l.h, b.h);
  EXPECT_STREQ(HANDLE_trc(l.h), "{LIST count=2}");
  const auto *lo = static_cast<scappc::list_obj *>(HANDLE_object(l.h, SA_LIST, __FILE__, __LINE__));
  const std::string chain = HANDLE_trc(lo->first->h.handle);
  EXPECT_EQ(chain, "[" + std::string(HANDLE_trc(b.h)) + ", {ERROR APPC: 0000 OK 0000:00000000 'one'}]");
  // A long chain is cut to its area.
  for (int i = 0; i < 20; ++i) LIST_add(l.h, e.h);
  const std::string cut = HANDLE_trc(lo->first->h.handle);
  EXPECT_EQ(cut.size(), 511u);
  EXPECT_EQ(cut.substr(0, 8), "[{ERROR ");
}

TEST(Scappc32Describe, SixteenRotatingAreas) {
  owned e(ERROR_new(0, 0, "a"));
  const char *first = HANDLE_trc(e.h);
  for (int i = 0; i < 15; ++i) EXPECT_NE(HANDLE_trc(0), first);
  EXPECT_EQ(HANDLE_trc(0), first);
}

TEST(Scappc32Errors, CodesTextsAndCuts) {
  const std::string longer(100, 'q');
  owned e(ERROR_new(0x7D00, 7, longer.c_str()));
  EXPECT_EQ(ERROR_primrc(e.h), 0x7D00);
  EXPECT_EQ(ERROR_secrc(e.h), 7u);
  EXPECT_EQ(std::string(ERROR_text(e.h)), std::string(79, 'q'));
  EXPECT_STREQ(ERROR_primtxt(e.h), "SC: ILLEGAL DESCRIPTOR/HANDLE");
  ERROR_setPrimrc(e.h, 0x6300);
  EXPECT_EQ(ERROR_primrc(e.h), 0x6300);
  EXPECT_STREQ(ERROR_primtxt(e.h), "SC: ILLEGAL DESCRIPTOR/HANDLE");  // named at creation
  EXPECT_EQ(HANDLE_type(e.h), SA_ERROR);
}

TEST(Scappc32Errors, ErrMessEveryText) {
  const struct {
    uint16_t code;
    const char *text;
  } rows[] = {
      {0x0000, "APPC: 0000 OK"}, {0x0100, "APPC: 0001 PARAMETER_CHECK"}, {0x0200, "APPC: 0002 STATE_CHECK"},
      {0x0300, "APPC: 0003 ALLOCATION_ERROR"}, {0x0500, "APPC: 0005 DEALLOC_ABEND"},
      {0x0600, "APPC: 0006 DEALLOC_ABEND_PROG"}, {0x0700, "APPC: 0007 DEALLOC_ABEND_SVC"},
      {0x0800, "APPC: 0008 DEALLOC_ABEND_TIMER"}, {0x0900, "APPC: 0009 DEALLOC_NORMAL"},
      {0x0C00, "APPC: 000C PROG_ERROR_NO_TRUNC"}, {0x0D00, "APPC: 000D PROG_ERROR_TRUNC"},
      {0x0E00, "APPC: 000E PROG_ERROR_PURGING"}, {0x0F00, "APPC: 000F CONV_FAILURE_RETRY"},
      {0x1000, "APPC: 0010 CONV_FAILURE_NO_RETRY"}, {0x1100, "APPC: 0011 SVC_ERROR_NO_TRUNC"},
      {0x1200, "APPC: 0012 SVC_ERROR_TRUNC"}, {0x1300, "APPC: 0013 SVC_ERROR_PURGING"},
      {0x1400, "APPC: 0014 UNSUCCESSFUL"}, {0x1700, "APPC: 0017 CNOS_LOCAL_RACE_REJECT"},
      {0x1800, "APPC: 0018 CNOS_PARTNER_LU_REJECT"}, {0x1900, "APPC: 0019 CONVERSATION_TYPE_MIXED"},
      {0x2100, "APPC: 0021 CANCELLED"}, {0x2200, "APPC: 0022 PENDING_DELETE"}, {0x02F0, "APPC: F002 TP_BUSY"},
      {0x03F0, "APPC: F003 COMM_SUBSYSTEM_ABENDED"}, {0x04F0, "APPC: F004 COMM_SUBSYSTEM_NOT_LOADED"},
      {0x08F0, "APPC: F008 INVALID_VERB_SEGMENT"}, {0x10F0, "APPC: F010 DISPLAY_INFO_EXCEEDS_SEG"},
      {0x11F0, "APPC: F011 UNEXPECTED_DOS_ERROR"}, {0x14F0, "APPC: F014 INVALID_CONFIG_FILE"},
      {0x15F0, "APPC: F015 STACK_TOO_SMALL"}, {0x20F0, "APPC: F020 INVALID_KEY"}, {0x21F0, "APPC: F021 X25_ERROR"},
      {0xFFFF, "APPC: FFFF INVALID_VERB"}, {0x3100, "APPC: 0031 OUTPUT_DEVICE_FULL"},
      {0x3200, "APPC: 0032 CONFIG_FILE_ERROR"}, {0x22F0, "APPC: F022 DUMP_STORAGE_ERROR"},
      {0x5100, "SC: NO DATA"}, {0x5200, "SC: READY"}, {0x5300, "SC: NOT READY"}, {0x5400, "SC: END REQUESTED"},
      {0x5E00, "SC: BAD LUNAME"}, {0x5F00, "SC: BAD HOST APPLICATION NAME"}, {0x6200, "SC: OS2 ERROR"},
      {0x6300, "SC: TIMEOUT"}, {0x6400, "SC: NO OUTPUT"}, {0x7700, "SC: SESSION CLOSED"},
      {0x7D00, "SC: ILLEGAL DESCRIPTOR/HANDLE"}, {0x7E00, "SC: BAD STATE"},
      // Not in the table.
      {0x7600, "Unknown"}, {0x0001, "Unknown"}, {0x5501, "Unknown"},
  };
  for (const auto &r : rows) {
    char p[40], s[40];
    std::memset(s, 'x', sizeof s);
    SC_ERR_MESS(r.code, 0x12345678, p, s);
    EXPECT_STREQ(p, r.text) << std::hex << r.code;
    EXPECT_STREQ(s, "");
  }
  SC_ERR_MESS(0, 0, nullptr, nullptr);  // no buffers: nothing written
}

TEST(Scappc32Buffers, PutByteGrowsByExactlyOneAndKeepsTheHeader) {
  owned b(BUFFER_new(SA_HEAP, "abcd", 0, 0, 3));
  EXPECT_EQ(BUFFER_size(b.h), 7);
  EXPECT_EQ(BUFFER_capacity(b.h), 0);
  BUFFER_append(b.h);
  BUFFER_putByte(b.h, 'e');
  EXPECT_EQ(BUFFER_size(b.h), 8);
  EXPECT_EQ(BUFFER_length(b.h), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b.h)), 5), "abcde");
  EXPECT_STREQ(HANDLE_trc(b.h), "{Buffer size=8 header=3 length=5 cursor=5 data='abcde'}");
}

TEST(Scappc32Buffers, WordsStringsAndReadsPastTheData) {
  owned b(BUFFER_new(SA_HEAP, nullptr, 0, 4, 0));
  BUFFER_putWord(b.h, 0x1234);
  BUFFER_putString(b.h, "xyz", 0);
  BUFFER_putString(b.h, "pq", 1);
  EXPECT_EQ(BUFFER_length(b.h), 6);
  EXPECT_EQ(BUFFER_first(b.h)[0], 0x12);
  BUFFER_rewind(b.h);
  EXPECT_EQ(BUFFER_getWord(b.h), 0x1234);
  EXPECT_EQ(BUFFER_getByte(b.h), 'x');
  BUFFER_setCursor(b.h, 5);
  EXPECT_EQ(BUFFER_getByte(b.h), 'p');
  EXPECT_EQ(BUFFER_getByte(b.h), -1);  // past the data: nothing read
  EXPECT_EQ(BUFFER_getWord(b.h), -1);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_firstFree(b.h));
  // Overwriting inside the data keeps the length.
  BUFFER_setCursor(b.h, 1);
  BUFFER_putByte(b.h, 'Q');
  EXPECT_EQ(BUFFER_length(b.h), 6);
  BUFFER_clear(b.h);
  EXPECT_EQ(BUFFER_length(b.h), 0);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h));
}

TEST(Scappc32Buffers, CursorAndHeaderErrorsLeaveTheBuffer) {
  owned b(BUFFER_new(SA_HEAP, "hello", 0, 8, 2));
  uint32_t before = 0;
  for (uint32_t h = HANDLE_getFirst(); h; h = HANDLE_getNext()) ++before;
  BUFFER_advance(b.h, 6);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h));
  BUFFER_advance(b.h, -1);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h));
  BUFFER_setCursor(b.h, 6);  // the room is 6
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h));
  BUFFER_setCursor(b.h, 5);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h) + 5);
  // Nobody receives these errors: they take no handle.
  uint32_t after = 0;
  for (uint32_t h = HANDLE_getFirst(); h; h = HANDLE_getNext()) ++after;
  EXPECT_EQ(after, before);
}

TEST(Scappc32Buffers, HeadersAddedAndRemoved) {
  owned b(BUFFER_new(SA_HEAP, "data", 0, 0, 1));
  BUFFER_append(b.h);
  BUFFER_addHeader(b.h, 3);  // more than the header room: resized, same room
  EXPECT_EQ(BUFFER_length(b.h), 7);
  EXPECT_EQ(BUFFER_size(b.h), 7);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h) + 7);
  std::memcpy(BUFFER_first(b.h), "HDR", 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b.h)), 7), "HDRdata");
  BUFFER_removeHeader(b.h, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b.h)), 4), "data");
  EXPECT_STREQ(HANDLE_trc(b.h), "{Buffer size=7 header=3 length=4 cursor=4 data='data'}");
  // Beyond the length: the whole data goes.
  BUFFER_removeHeader(b.h, 10);
  EXPECT_EQ(BUFFER_length(b.h), 0);
  EXPECT_EQ(BUFFER_capacity(b.h), 0);
  EXPECT_STREQ(HANDLE_trc(b.h), "{Buffer size=7 header=7 length=0 cursor=0 data=''}");
}

TEST(Scappc32Buffers, TerminateSetLengthExtendAndNewCuts) {
  owned b(BUFFER_new(SA_HEAP, "abc", 0, 0, 0));
  BUFFER_terminate(b.h);
  EXPECT_EQ(BUFFER_size(b.h), 4);
  EXPECT_EQ(BUFFER_length(b.h), 3);
  EXPECT_STREQ(reinterpret_cast<char *>(BUFFER_first(b.h)), "abc");
  BUFFER_setLength(b.h, 10);
  EXPECT_EQ(BUFFER_size(b.h), 10);
  EXPECT_EQ(BUFFER_length(b.h), 10);
  BUFFER_setLength(b.h, 2);
  BUFFER_extend(b.h, 3);
  EXPECT_EQ(BUFFER_length(b.h), 5);
  EXPECT_EQ(BUFFER_cursor(b.h), BUFFER_first(b.h) + 5);
  BUFFER_extend(b.h, 1000);  // kept within the room
  EXPECT_EQ(BUFFER_length(b.h), 10);
  // A size below header + length cuts the length.
  owned c(BUFFER_new(SA_HEAP, "abcdef", 0, 5, 2));
  EXPECT_EQ(BUFFER_length(c.h), 3);
  // The caller's memory.
  char mine[] = "external";
  owned d(BUFFER_new(SA_EXTERNAL, mine, 0, 0, 0));
  EXPECT_EQ(reinterpret_cast<char *>(BUFFER_first(d.h)), mine);
  EXPECT_EQ(BUFFER_length(d.h), 8);
}

TEST(Scappc32Buffers, PrintLines) {
  std::string bytes = "0123456789ABCDEF";
  bytes += "\x01z";
  owned b(BUFFER_new(SA_HEAP, bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0));
  char *out = nullptr;
  std::size_t n = 0;
  FILE *f = open_memstream(&out, &n);
  BUFFER_print(b.h, f);
  std::fclose(f);
  EXPECT_EQ(std::string(out, n),
            "    0000  30 31 32 33 34 35 36 37  38 39 41 42 43 44 45 46    01234567 89ABCDEF\n"
            "    0010  01 7a                                               .z\n");
  std::free(out);
}

TEST(Scappc32Buffers, ConvertsInPlaceBothWays) {
  owned b(BUFFER_new(SA_HEAP, "HOLA 123", 0, 0, 0));
  BUFFER_a2e(b.h);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b.h)), 8), "\xC8\xD6\xD3\xC1\x40\xF1\xF2\xF3");
  BUFFER_e2a(b.h);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(BUFFER_first(b.h)), 8), "HOLA 123");
}

TEST(Scappc32Lists, AddWalkRemoveAndDelete) {
  owned l(LIST_new());
  owned a(ERROR_new(0, 0, "a")), b(ERROR_new(0, 0, "b")), c(ERROR_new(0, 0, "c"));
  for (uint32_t h : {a.h, b.h, c.h}) LIST_add(l.h, h);
  EXPECT_EQ(LIST_count(l.h), 3);
  std::vector<uint32_t> seen;
  for (uint32_t h = LIST_getFirst(l.h); h; h = LIST_getNext(l.h)) seen.push_back(h);
  EXPECT_EQ(LIST_getNext(l.h), 0u);  // after the last link
  LIST_release(l.h);
  EXPECT_EQ(seen, (std::vector<uint32_t>{c.h, b.h, a.h}));  // added at the front
  // The walking thread may remove meanwhile.
  seen.clear();
  for (uint32_t h = LIST_getFirst(l.h); h; h = LIST_getNext(l.h)) {
    seen.push_back(h);
    LIST_remove(l.h, h);
  }
  LIST_release(l.h);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(LIST_count(l.h), 0);
  LIST_remove(l.h, a.h);  // not in the list: traced only
  // Deleting a list deletes its links, not the objects.
  LIST_add(l.h, a.h);
  LIST_add(l.h, b.h);
  const auto *lo = static_cast<scappc::list_obj *>(HANDLE_object(l.h, SA_LIST, __FILE__, __LINE__));
  const uint32_t k = lo->first->h.handle;
  HANDLE_delete(l.h);
  l.h = 0;
  EXPECT_EQ(HANDLE_isValid(k, 0), 0);
  EXPECT_EQ(HANDLE_isValid(a.h, SA_ERROR), 1);
}

TEST(Scappc32Lists, ConcurrentWalkWaitsForTheRelease) {
  owned l(LIST_new()), a(ERROR_new(0, 0, "a"));
  LIST_add(l.h, a.h);
  ASSERT_EQ(LIST_getFirst(l.h), a.h);
  std::atomic<bool> added{false};
  std::thread t([&] {
    LIST_add(l.h, a.h);
    added = true;
  });
  // The other thread cannot add while the walk holds the list.
  for (int i = 0; i < 50; ++i) std::this_thread::yield();
  EXPECT_FALSE(added.load());
  LIST_release(l.h);
  t.join();
  EXPECT_EQ(LIST_count(l.h), 2);
}
