// The tag writer: start tags carry the Nid and the class, type and expand
// letters that differ from the defaults; end tags the Nid and a line feed.
#include <gtest/gtest.h>

#include <string>

#include "veq/asc.h"

namespace {

struct TagCase {
  int constr, expand, cls, type, nid;
  const char *start;
  const char *end;
};

TEST(AscSdptag, StartAndEndTags) {
  const TagCase cases[] = {
      {0, 1, 2, 7, 5, "<5>", "</5>\n"},              // every default: no letters
      {0, 0, 2, 7, 5, "<5 +>", "</5>\n"},            // not expanded
      {1, 1, 1, 4, 1024, "<1024 A>", "</1024>\n"},   // a constructor has no type letter
      {1, 0, 0, 4, 0, "<0 U+>", "</0>\n"},
      {0, 1, 3, 2, 100, "<100 Pb>", "</100>\n"},
      {0, 1, 2, 0, 7, "<7 s>", "</7>\n"},
      {0, 1, 2, 1, 102, "<102 c>", "</102>\n"},
      {0, 1, 2, 3, 9, "<9 p>", "</9>\n"},
      {0, 0, 2, 4, 9, "<9 o+>", "</9>\n"},
      {0, 1, 2, 5, 9, "<9 f>", "</9>\n"},
      {0, 1, 0, 6, 65535, "<65535 Un>", "</65535>\n"},  // the Nid unsigned
      {0, 1, 2, 12, 3, "<3>", "</3>\n"},             // types beyond 7 have no letter
  };
  for (const TagCase &c : cases) {
    SDP_ADM *h = sdp_open(nullptr, 64);
    ASSERT_NE(h, nullptr);
    const SDP_ITEM *it = sdp_append(h, c.expand, c.constr, c.cls, c.type, c.nid, 0, nullptr);
    ASSERT_NE(it, nullptr);
    BPA_TXT t;
    ASSERT_EQ(bpa_txt_open(&t, 8192), 0);
    ASSERT_EQ(asc_sdptag(it, ASC_TAG_START, &t), 0);
    EXPECT_EQ(std::string(t.text), c.start) << c.start;
    ASSERT_EQ(asc_ccat(&t, '|'), 0);
    ASSERT_EQ(asc_sdptag(it, ASC_TAG_END, &t), 0);
    EXPECT_EQ(std::string(t.text), std::string(c.start) + "|" + c.end);
    bpa_txt_close(&t);
    sdp_close(h);
  }
}

}  // namespace
