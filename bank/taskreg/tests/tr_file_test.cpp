// The option list's search and the answer file's name, from bytes.
#include <gtest/gtest.h>

#include <string>

#include "veq/taskreg.h"

namespace tr_file_test {

TEST(TaskRegFiles, LinesHoldingTheTitleWithoutRegardToCase) {
  EXPECT_EQ(tr_matching_lines("uno *AAAA\nCaja Rapida *BBBB\nCAJA rapida 2 *CCCC", "caja RAPIDA"),
            "Caja Rapida *BBBB\nCAJA rapida 2 *CCCC\n");
  EXPECT_EQ(tr_matching_lines("nada\n", "caja"), "");
  EXPECT_EQ(tr_matching_lines("", "caja"), "");
}

TEST(TaskRegFiles, NameAfterTheFirstStar) {
  struct row {
    std::string data;
    bool found;
    std::string name;
  } rows[] = {
      {"linea *APL2\n", true, "APL2"},
      {"linea *APL2345\n", true, "APL2"},
      {"a *AB\nmas *CDEF\n", true, "AB"},
      {"a *AB\r\n", true, "AB"},
      {"sin estrella\n", false, "PREV"},
      {"cortada *", false, "PREV"},
      {"cortada *\n", false, "PREV"},
      {std::string("a *X\0YZ", 7), true, "X"},
      {"", false, "PREV"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.data);
    char name[5] = "PREV";
    EXPECT_EQ(tr_answer_name(r.data.data(), r.data.size(), name), r.found);
    EXPECT_EQ(std::string(name), r.name);
  }
}

}  // namespace tr_file_test
