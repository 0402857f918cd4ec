// Form services of PRMEDIT through the caller's buffer files: the fields
// SelectForm writes, forms made and changed from a buffer, the refusals
// that leave the table as it was, and the list of forms.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bf_fixture.h"
#include "pm_fixture.h"

namespace pm_form_test {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The fields of a buffer file, in file order.
Fields fields_of(const std::string &bytes) {
  Fields out;
  for (std::size_t off = 4; off + 4 <= bytes.size();) {
    const std::size_t len = (static_cast<unsigned char>(bytes[off + 2]) << 8) | static_cast<unsigned char>(bytes[off + 3]);
    const std::string data = bytes.substr(off + 4, len - 4);
    const std::string fid = data.c_str();
    out.emplace_back(fid, std::string(data.c_str() + fid.size() + 1));
    off += 4 + ((len - 4 + 1) & ~std::size_t{1});
  }
  return out;
}

class Forms : public pmtest::Prmedit {
 protected:
  void SetUp() override {
    Prmedit::SetUp();
    busca_ = fn<int32_t (*)(const char *, int32_t *)>("BuscaForm");
    select_ = fn<int32_t (*)(const char *, char *)>("SelectForm");
    insert_ = fn<int32_t (*)(const char *, char *)>("InsertForm");
    update_ = fn<int32_t (*)(const char *, char *)>("UpdateForm");
    delete_ = fn<int32_t (*)(const char *)>("DeleteForm");
    list_ = fn<int32_t (*)(char *, int32_t, const char *)>("ListOfForms");
  }
  std::string file(char letter, int n) const {
    return dir_ + "/" + letter + std::to_string(getpid() & 0xFFFF) + "." + std::to_string(n);
  }
  // The caller's buffer "datos" as I.1, then InsertForm or UpdateForm.
  int insert(const char *name, const Fields &f) {
    pmtest::spill(file('I', 1), bftest::image(f));
    char refs[] = "datos@";
    return insert_(name, refs);
  }
  int update(const char *name, const Fields &f) {
    pmtest::spill(file('I', 1), bftest::image(f));
    char refs[] = "datos@";
    return update_(name, refs);
  }
  // SelectForm into "retd": the saved fields.
  Fields select(const char *name, int *rc) {
    char refs[] = "retd@";
    *rc = select_(name, refs);
    if (*rc == 0) {
      EXPECT_STREQ(refs, "retd");
    }
    return fields_of(pmtest::slurp(file('O', 1)));
  }
  std::string list(int comments, const char *leave_out, int *rc) {
    std::vector<char> out(4097, '\x7F');
    *rc = list_(out.data(), comments, leave_out);
    return out.data();
  }

  int32_t (*busca_)(const char *, int32_t *) = nullptr;
  int32_t (*select_)(const char *, char *) = nullptr;
  int32_t (*insert_)(const char *, char *) = nullptr;
  int32_t (*update_)(const char *, char *) = nullptr;
  int32_t (*delete_)(const char *) = nullptr;
  int32_t (*list_)(char *, int32_t, const char *) = nullptr;
};

TEST_F(Forms, SelectOfANewFormWritesTheDefaultsInFieldOrder) {
  ASSERT_EQ(insert("Libreta", {{"comment", "nueva"}, {"nombre", "Libreta"}}), 0);
  EXPECT_EQ(changes(), 1);
  int rc = -1;
  const Fields f = select("Libreta", &rc);
  ASSERT_EQ(rc, 0);
  const std::vector<std::string> order = {
      "comment", "nombre", "tipo", "tof", "bot", "lm", "dl", "lomo", "ls", "nl", "pitch", "font", "posinic",
      "mensaje_meter", "mensaje_sacar", "ancho_doc_inch", "long_doc_inch", "ancho_centro", "pressure", "thickness",
      "hsp", "spf", "distancia_lomo", "ajuste_h_PR50", "ajuste_v_PR50", "ajuste_h_TEP", "ajuste_v_TEP",
      "ajuste_h_APP", "ajuste_v_APP", "ConLector", "f_ancho_doc_inch", "f_long_doc_inch", "f_ajuste_v_PR50",
      "f_ajuste_h_PR50", "f_ajuste_v_APP", "f_ajuste_h_APP", "f_ajuste_v_TEP", "f_ajuste_h_TEP", "f_tof", "f_bot",
      "f_lm", "f_ancho_centro", "_ckeeseasr[1]"};
  ASSERT_EQ(f.size(), order.size());
  std::map<std::string, std::string> v;
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].first, order[i]);
    v[f[i].first] = f[i].second;
  }
  EXPECT_EQ(v["comment"], "nueva");
  EXPECT_EQ(v["tof"], "100");
  EXPECT_EQ(v["ls"], "48");
  EXPECT_EQ(v["spf"], "1");
  EXPECT_EQ(v["ancho_doc_inch"], "830");
  EXPECT_EQ(v["mensaje_meter"], "Insert document");
  EXPECT_EQ(v["mensaje_sacar"], "NADA");
  EXPECT_EQ(v["f_tof"], "0.000000");
  EXPECT_EQ(v["_ckeeseasr[1]"], "retd");
  EXPECT_EQ(diag(), "");
}

TEST_F(Forms, ValuesComeBackAsTheyWereSentAndTextsAreCutToTheirFields) {
  ASSERT_EQ(insert("F", {{"comment", std::string(150, 'c')}, {"nombre", "F"}, {"tof", " -20xyz"}, {"spf", "7"},
                         {"ajuste_v_APP", "-48"}, {"long_doc_inch", "4294967295"}, {"f_lm", "2.5"},
                         {"mensaje_meter", std::string(90, 'm')}}),
            0);
  int rc = -1;
  std::map<std::string, std::string> v;
  for (const auto &[k, x] : select("F", &rc)) v[k] = x;
  EXPECT_EQ(v["comment"], std::string(100, 'c'));
  EXPECT_EQ(v["mensaje_meter"], std::string(80, 'm'));
  EXPECT_EQ(v["tof"], "-20");
  EXPECT_EQ(v["spf"], "7");
  EXPECT_EQ(v["ajuste_v_APP"], "-48");
  EXPECT_EQ(v["long_doc_inch"], "4294967295");
  EXPECT_EQ(v["f_lm"], "2.500000");
  EXPECT_EQ(v["ls"], "48");  // not sent: the default stays
}

TEST_F(Forms, BuscaFormComparesNamesExactly) {
  ASSERT_EQ(insert("Deposito", {{"comment", ""}, {"nombre", "Deposito"}}), 0);
  for (const auto &[name, want] : std::vector<std::pair<const char *, int>>{
           {"Deposito", 1}, {"deposito", 0}, {"Deposito ", 0}, {"", 0}, {nullptr, 0}}) {
    int32_t found = -1;
    EXPECT_EQ(busca_(name, &found), 0);
    EXPECT_EQ(found, want) << (name ? name : "(null)");
  }
  EXPECT_EQ(busca_("Deposito", nullptr), 0);
}

TEST_F(Forms, InsertRefusalsLeaveTheTableAsItWas) {
  ASSERT_EQ(insert("A", {{"comment", "Deposit"}, {"nombre", "A"}}), 0);
  // An existing name: 51 without reading the buffers.
  EXPECT_EQ(insert("A", {{"comment", "x"}, {"nombre", "A"}}), 51);
  EXPECT_TRUE(fs::exists(file('I', 1)));
  EXPECT_EQ(diag(), "There was an attempt to create the form 'A', which already exists\n");
  // A first buffer without comment: 15.
  EXPECT_EQ(insert("B", {{"nombre", "B"}}), 15);
  EXPECT_EQ(diag(), "No se hab\xA1" "a cargado el campo 'comment'");
  // No buffer file at all: the buffer files' code.
  char refs[] = "datos@";
  EXPECT_EQ(insert_("C", refs), 5);
  int rc = -1;
  EXPECT_EQ(list(0, nullptr, &rc), "<li> A");
  EXPECT_EQ(rc, 0);
}

TEST_F(Forms, UpdateWithAnotherNameLeavesTheFormUntouched) {
  ASSERT_EQ(insert("A", {{"comment", "uno"}, {"nombre", "A"}, {"tof", "120"}}), 0);
  pmtest::spill(dir_ + "/e.prm", "PRM");
  ASSERT_EQ(save_((dir_ + "/e.prm").c_str(), 0), 0);
  EXPECT_EQ(changes(), 0);
  EXPECT_EQ(update("A", {{"comment", "dos"}, {"nombre", "B"}, {"tof", "5"}}), 50);
  EXPECT_EQ(diag(), "There was an attempt to change the form name in the UpdateForm function");
  EXPECT_EQ(update("Z", {{"comment", "dos"}, {"nombre", "Z"}}), 50);
  EXPECT_EQ(diag(), "There was an attempt to update the form 'Z', which does not exist");
  EXPECT_EQ(update("A", {{"nombre", "A"}, {"tof", "5"}}), 15);
  EXPECT_EQ(changes(), 0);
  int rc = -1;
  std::map<std::string, std::string> v;
  for (const auto &[k, x] : select("A", &rc)) v[k] = x;
  EXPECT_EQ(v["comment"], "uno");
  EXPECT_EQ(v["tof"], "120");
  EXPECT_EQ(update("A", {{"comment", "dos"}, {"nombre", "A"}, {"tof", "5"}}), 0);
  EXPECT_EQ(changes(), 1);
  for (const auto &[k, x] : select("A", &rc)) v[k] = x;
  EXPECT_EQ(v["comment"], "dos");
  EXPECT_EQ(v["tof"], "5");
}

TEST_F(Forms, DeleteTheFirstAndTheOnlyForm) {
  for (const char *n : {"A", "B"}) ASSERT_EQ(insert(n, {{"comment", ""}, {"nombre", n}}), 0);
  EXPECT_EQ(delete_("A"), 0);
  int rc = -1;
  EXPECT_EQ(list(0, nullptr, &rc), "<li> B");
  EXPECT_EQ(delete_("A"), 50);
  EXPECT_EQ(diag(), "There was an attempt to delete the form 'A', which does not exist\n");
  EXPECT_EQ(delete_("B"), 0);
  EXPECT_EQ(list(0, nullptr, &rc), "<li> (There are no forms)");
  EXPECT_EQ(rc, 50);
  EXPECT_EQ(delete_(nullptr), 50);
  int sel = -1;
  select("B", &sel);
  EXPECT_EQ(sel, 50);
  EXPECT_EQ(diag(), "There was an attempt to fetch data from the form 'B', which does not exist");
}

TEST_F(Forms, ListOfFormsPadsNamesBeforeTheirComments) {
  ASSERT_EQ(insert("A", {{"comment", "Deposit"}, {"nombre", "A"}}), 0);
  ASSERT_EQ(insert("B", {{"comment", ""}, {"nombre", "B"}}), 0);
  struct Case {
    int comments;
    const char *leave_out;
    std::string want;
    int rc;
  } cases[] = {
      {1, nullptr, "<li> A" + std::string(9, ' ') + "Deposit" + "<li> B" + std::string(9, ' '), 0},
      {0, "", "<li> A<li> B", 0},
      {1, "B", "<li> A" + std::string(9, ' ') + "Deposit", 0},
      {0, "A", "<li> B", 0},
  };
  for (const Case &c : cases) {
    int rc = -1;
    EXPECT_EQ(list(c.comments, c.leave_out, &rc), c.want);
    EXPECT_EQ(rc, c.rc);
  }
  ASSERT_EQ(delete_("B"), 0);
  int rc = -1;
  EXPECT_EQ(list(1, "A", &rc), "<li> (There are no forms)");
  EXPECT_EQ(rc, 50);
  EXPECT_EQ(diag(), "There are no forms in the list");
}

TEST_F(Forms, ListOfFormsKeepsToWholeEntriesOf4096Bytes) {
  for (int i = 0; i < 500; ++i) {
    const std::string n = "Form" + std::to_string(1000 + i);  // entries of 13 bytes
    ASSERT_EQ(insert(n.c_str(), {{"comment", ""}, {"nombre", n}}), 0);
  }
  int rc = -1;
  const std::string l = list(0, nullptr, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(l.size(), 4096u / 13 * 13);
  EXPECT_EQ(l.substr(l.size() - 13), "<li> Form" + std::to_string(1000 + 4096 / 13 - 1));
}

}  // namespace pm_form_test
