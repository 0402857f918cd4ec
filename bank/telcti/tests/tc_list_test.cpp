// Pending-request list shared by two processes: appended in the runtime
// process, removed in the listener, in the order of appending.
#include "tc_fixture.h"

namespace tc_list_test {

using namespace tc_test;

TEST_F(TelctiTest, AppendedInOneProcessRemovedInTheOther) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(veq.ask("verbose 4"), "0");
  struct step {
    helper *who;
    const char *cmd;
    const char *answer;
    const char *ids;  // the list afterwards, as the other process sees it
  };
  const step steps[] = {
      {&veq, "list add 5", "0", "5 "},
      {&veq, "list add 6", "0", "5 6 "},
      {&veq, "list add 7", "0", "5 6 7 "},
      {&rx, "list del 6", "0", "5 7 "},       // 7 less 6 leaves 5, 7
      {&veq, "list add 5", "0", "5 7 5 "},
      {&rx, "list del 5", "0", "7 5 "},       // the first of two only
      {&rx, "list count", "2", "7 5 "},
      {&rx, "list del 9", "-1", "7 5 "},
      {&veq, "list new", "0", ""},            // LISTACrear empties it
      {&rx, "list count", "0", ""},
      {&rx, "list del 7", "-1", ""},          // an empty list
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.cmd);
    EXPECT_EQ(s.who->ask(s.cmd), s.answer);
    helper &other = s.who == &veq ? rx : veq;
    EXPECT_EQ(other.ask("list ids"), s.ids);
  }
  EXPECT_TRUE(has_line(log(2), "LISTAEliminar: Elemento no encontrado"));
  EXPECT_TRUE(has_line(log(2), cp850("LISTAEliminar: Elemento encontrado en una posición intermedia")));
  EXPECT_TRUE(has_line(log(2), cp850("LISTAEliminar: Elemento encontrado en la primera posición")));
}

TEST_F(TelctiTest, AFullListRefusesTheAppend) {
  helper veq = start();
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(veq.ask("list add " + std::to_string(i)), "0") << i;
  EXPECT_EQ(veq.ask("list add 5000"), "-1");
  EXPECT_EQ(veq.ask("list count"), "1024");
  EXPECT_TRUE(has_line(log(1), "LISTAAnadir: Error RC 8 en DosAllocMem"));
}

}  // namespace tc_list_test
