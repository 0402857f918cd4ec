// Object line layouts: the format language, field widths and columns, the
// 200-character line and the form-attribute builder.
#include <gtest/gtest.h>

#include "dd.h"

namespace {

using Forms = std::vector<std::optional<std::string>>;

TEST(Layout, FieldsWidthsAndEscapes) {
  ddos_date &d = ddos_parts();
  d.century = 19;
  d.year = 98;
  d.month = 3;
  d.day = 5;
  d.hour = 7;
  d.minute = 0;
  d.second = 9;
  struct Case {
    std::string format, name;
    long counter;
    std::string want;
  } cases[] = {
      {"<li>%T %N", "ABCDEFG", 0, "<li>doc ABCDEFG"},
      {"%5N|", "ABCDEFG", 0, "ABCDE|"},
      {"%5N", "AB", 0, "AB"},
      {"%5N|", "AB", 0, "AB   |"},
      {"%3c", "x", 7, "  7"},
      {"[%3c]", "x", 12345, "[345]"},
      {"%2D.%2M.%C%2Y %2h:%2m:%2s", "x", 0, "05.03.1998 07:00:09"},
      {"%c/%D", "x", 42, "42/5"},
      {"[%14c]", "x", 7, "[          7   ]"},
      {"a\\tb\\nc\\\\d\\%", "x", 0, "a\tb\nc\\d%"},
      {"end\\", "x", 0, "end"},
      {"%A|%Q|%", "x", 0, "val||"},
      {"%,10N", "name", 0, std::string(10, ' ') + "name"},
      // A later field with a smaller column: the line ends on the blank
      // after it.
      {"%,10N%,2T", "name", 0, "  doc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ddob_generate(c.format, "doc", c.name, "val", c.counter), c.want) << c.format;
}

TEST(Layout, TheLineIsAtMost200Characters) {
  // A field that reaches past the end keeps all 200 characters, blanks
  // included.
  const std::string kept = ddob_generate("%,10N%,9T", "doc", "name", "", 0);
  EXPECT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.substr(0, 15), "         docme ");
  // Past column 200 nothing is written.
  const std::string longer = ddob_generate(std::string(150, 'x') + " %N %N", "doc", std::string(60, 'n'), "", 0);
  EXPECT_EQ(longer.size(), 200u);
  EXPECT_EQ(longer.substr(150, 2), " n");
  EXPECT_EQ(ddob_generate("%,250N", "doc", "n", "", 0), "n");
  EXPECT_EQ(ddob_generate("%300N", "doc", "n", "", 0).size(), 200u);
  EXPECT_EQ(ddob_generate("   ", "doc", "n", "", 0), "");
}

TEST(Layout, FormAttributes) {
  const Forms forms{std::string("one"), std::string(" "), std::nullopt};
  struct Case {
    std::string format, want;
  } cases[] = {
      {"%A2|%A|%A0|%A1", " |one|one|one"},
      {"%A3|%A9|%5A1|", "||one  |"},
      {"%A12", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(ddob_generate_layout(c.format, "doc", "n", forms, 0), c.want) << c.format;
}

}  // namespace
