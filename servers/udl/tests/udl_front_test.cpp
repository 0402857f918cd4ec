// The server's front: dispatch, client table, "OPEN", "CLOSE", "GET_INFO",
// the naming of an entry and the kinds entered without reading.
#include <gtest/gtest.h>

#include "udl_recorder.h"
#include "veq/udl.h"

using namespace veq::udl;
using utest::Args;
using utest::Recorder;

namespace {

int call(int32_t pid, std::initializer_list<std::string> l) {
  Args a(l);
  return udl_func(pid, a.argc(), a.argv());
}

TEST(UdlFront, EnterBeforeOpenAndGetInfo) {
  Recorder r;
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "/tmp/x", "app::main", "DM"}), 100);
  r.replied.clear();
  EXPECT_EQ(call(7, {"GET_INFO"}), 100);
  EXPECT_EQ(r.item("ups_stat"), "3");
  EXPECT_EQ(r.item("ups_syserr"), "102");
  EXPECT_EQ(r.item("component"), "");
  EXPECT_TRUE(r.sent.empty());
}

TEST(UdlFront, OpenTwiceCloseAndReopen) {
  Recorder r;
  EXPECT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  ASSERT_EQ(r.sent.size(), 1u);
  EXPECT_EQ(r.sent[0].function, "dict_connect");
  EXPECT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 100);
  EXPECT_EQ(udl_state().stat, 3);
  EXPECT_EQ(udl_state().syserr, 109);
  EXPECT_EQ(call(7, {"CLOSE"}), 0);
  EXPECT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
}

TEST(UdlFront, OpenErrors) {
  Recorder r;
  EXPECT_EQ(call(7, {"OPEN", "SYNC"}), 100);
  EXPECT_EQ(udl_state().syserr, 101);
  r.script({"dict_connect", "", "", 123, {}, 1});
  EXPECT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 100);
  EXPECT_EQ(udl_state().stat, 1);
  EXPECT_EQ(udl_state().syserr, 123);
  EXPECT_TRUE(udl_state().server.empty());
}

TEST(UdlFront, ClientTableAndDispatch) {
  Recorder r;
  for (int pid = 1; pid <= 20; ++pid) EXPECT_EQ(call(pid, {"GET_INFO"}), 0);
  EXPECT_EQ(call(21, {"GET_INFO"}), 2);
  EXPECT_EQ(call(5, {"GET_INFO"}), 0);
  udl_client_gone(5);
  EXPECT_EQ(call(21, {"GET_INFO"}), 0);
  EXPECT_EQ(call(21, {"NOSUCH"}), 1);
  EXPECT_EQ(call(21, {"open", "SYNC", "sample"}), 1);  // names are case-sensitive
  // "VEQ_ENTER:buf" reaches "VEQ_ENTER".
  EXPECT_EQ(call(21, {"VEQ_ENTER:buf", "SYNC", "/tmp/x", "app::main", "LM"}), 100);
  EXPECT_EQ(udl_state().syserr, 102);
  EXPECT_EQ(call(21, {"GET_INFO:mybuf"}), 100);
}

TEST(UdlFront, Names) {
  struct Case {
    const char *path, *spec;
    const char *comp, *file, *object, *sub;
  } cases[] = {
      {"C:\\VEQAPPL\\APP\\OBJBASE\\MODELS.koz", "app::main", "app", "MODELS", "main", "objbase\\models"},
      {"/opt/veqappl/app/objbase/models.koz", "APP::main", "app", "models", "main", "objbase\\models"},
      {"C:\\VEQAPPL\\APP\\OBJBASE\\MODELS", "app::x.y.main", "app", "MODELS", "main", "objbase\\models"},
      // the component directory ends the path: nothing below it
      {"C:\\VEQAPPL\\APP", "app::main", "app", "APP", "main", ""},
      {"C:\\VEQAPPL\\OBJ", "app::main", "app", "OBJ", "main", "c:\\veqappl\\obj"},
      {"/x/app/lib/app/objs/m.koz", "app::main", "app", "m", "main", "objs\\m"},
      {"/base/lib", "app::main", "app", "lib", "main", "\\base\\lib"},
      {"/base/lib", "main", "", "lib", "main", "/base/lib"},
      {"/base/app/lib", "app:", "app", "lib", "", "lib"},
  };
  for (const Case &c : cases) {
    udl_names(c.path, c.spec);
    const UdlState &s = udl_state();
    EXPECT_EQ(s.comp, c.comp) << c.path;
    EXPECT_EQ(s.file, c.file) << c.path;
    EXPECT_EQ(s.object, c.object) << c.path;
    EXPECT_EQ(s.subPath, c.sub) << c.path;
  }
}

TEST(UdlFront, LmReadsNothingFdEntersOneBufferFile) {
  Recorder r;
  ASSERT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  r.sent.clear();
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "/nowhere/app/lib", "app::main", "LM"}), 0);
  EXPECT_TRUE(r.sent.empty());
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "C:\\VEQAPPL\\APP\\OBJBASE\\MODELS.koz", "app::main", "FD"}), 0);
  ASSERT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "obje_put oa"}));
  const utest::Sent &put = r.sent[1];
  EXPECT_EQ(put.field("type_name"), "buffer_file");
  EXPECT_EQ(put.field("obje_name"), "app::MODELS.main");
  EXPECT_EQ(put.field("location"), "objbase\\models\\main.fd");
  EXPECT_EQ(put.field("name"), "models.main");
  EXPECT_EQ(put.field("component"), "app");
  EXPECT_EQ(put.field("creation"), "loaded");
  EXPECT_EQ(put.field("attr_cnt"), "4");
}

TEST(UdlFront, AsyncRepliesAtOnceFailureOnlyInGetInfo) {
  Recorder r;
  ASSERT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  r.replied.clear();
  EXPECT_EQ(call(7, {"VEQ_ENTER", "A_SYNC", "/nowhere/app/lib", "app::main", "DM"}), 100);
  EXPECT_EQ(r.earlies, 1);
  EXPECT_TRUE(r.replied.empty());
  EXPECT_EQ(call(7, {"GET_INFO"}), 100);
  EXPECT_EQ(r.item("ups_stat"), "2");
  EXPECT_NE(r.item("ups_syserr"), "0");
}

TEST(UdlFront, RepositoryFailurePutsComponentAndFieldsIntoReply) {
  Recorder r;
  ASSERT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  UdlReply rep;
  rep.retd = {{"obje_name", "x"}};
  rep.stat = {{"component", "U 1 O 0 0 C 0 0 D 0 0"}};
  r.script({"obje_get", "", "", 17, rep, 1});
  r.replied.clear();
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "/base/app/lib", "app::main", "UK"}), 100);
  EXPECT_EQ(r.item("component"), "U 1 O 0 0 C 0 0 D 0 0");
  EXPECT_EQ(r.item("obje_name"), "x");
  EXPECT_EQ(r.item("ups_stat"), "1");
  EXPECT_EQ(r.item("ups_syserr"), "17");
  r.replied.clear();
  EXPECT_EQ(call(7, {"GET_INFO"}), 100);
  EXPECT_EQ(r.item("ups_stat"), "1");  // the class, not the repository's code
  EXPECT_EQ(r.item("ups_syserr"), "17");
  EXPECT_EQ(r.item("component"), "U 1 O 0 0 C 0 0 D 0 0");
}

TEST(UdlFront, ConnectFailureNamesTheComponent) {
  Recorder r;
  UdlReply rep;
  rep.stat = {{"component", "U 1 O 0 0 C 44 0 D 0 0"}};
  r.script({"dict_connect", "", "", 3, rep, 1});
  EXPECT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 100);
  EXPECT_EQ(r.item("component"), "U 1 O 0 0 C 44 0 D 0 0");
  EXPECT_EQ(r.item("ups_stat"), "1");
  EXPECT_EQ(r.item("ups_syserr"), "3");
}

TEST(UdlFront, FieldDefinitionBufferParameter) {
  Recorder r;
  ASSERT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  // Named texts (0xCF00) "fid" and "picture".
  const std::vector<uint8_t> tlv = {0xCF, 0x00, 0x00, 0x0C, 'f', 'i', 'd', 0, 'a', 'm', 't', 0,
                                    0xCF, 0x00, 0x00, 0x11, 'p', 'i', 'c', 't', 'u', 'r', 'e', 0, 'X', '(', '5', ')', 0, 0};
  Args a({"VEQ_ENTER", "SYNC", "/base/app/lib", "app::main", "FieldDef"});
  EXPECT_EQ(udl_func(7, a.argc(), a.argv(), tlv.data(), uint32_t(tlv.size())), 0);
  ASSERT_EQ(r.puts().size(), 1u);
  EXPECT_EQ(r.puts()[0]->field("type_name"), "field_def");
  EXPECT_EQ(r.puts()[0]->field("obje_name"), "amt");
  EXPECT_EQ(r.puts()[0]->field("picture"), "X(5)");
  // Cut or garbled buffers enter what can be read and never read past it.
  for (std::size_t n = 0; n < tlv.size(); ++n) {
    Args b({"VEQ_ENTER", "SYNC", "/base/app/lib", "app::main", "fielddef"});
    udl_func(7, b.argc(), b.argv(), tlv.data(), uint32_t(n));
  }
}

TEST(UdlFront, MissingArgumentsAndLongNames) {
  Recorder r;
  ASSERT_EQ(call(7, {"OPEN", "SYNC", "sample"}), 0);
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC"}), 100);
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "/x", "app::main", "fielddef"}), 100);
  EXPECT_EQ(udl_state().syserr, 111);
  const std::string longName(300, 'a');
  EXPECT_EQ(call(7, {"VEQ_ENTER", "SYNC", "/x/" + longName, "app::" + longName, "FD"}), 0);
  EXPECT_EQ(call(7, {"GET_INFO"}), 0);
}

}  // namespace
