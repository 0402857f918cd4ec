// The PR50 configuration file: forms imported from name=value lines (the
// parsing rules, comments, completion of derived values, bad input) and the
// file written for BOOKSRV.
#include <cstring>
#include <string>
#include <vector>

#include "pm_fixture.h"

namespace pm_pr50_test {

using pmtest::slurp;
using pmtest::spill;

const std::string kBox =
      "    ****************************************\r\n"
      "    *                                      *\r\n"
      "    *    Configuration file for BOOKSRV    *\r\n"
      "    *                                      *\r\n"
      "    *            Created by PRMEDIT            *\r\n"
      "    *                                      *\r\n"
      "    ****************************************\r\n\r\n";

struct Form {
  std::string nombre, comment, meter;
  int tipo, tof, bot, lm, dl, ls, nl, posinic;
  int32_t long_doc;
};

class Pr50 : public pmtest::Prmedit {
 protected:
  void SetUp() override {
    Prmedit::SetUp();
    load50_ = fn<int32_t (*)(const char *)>("LoadPR50Params");
    save50_ = fn<int32_t (*)(const char *)>("SavePR50Params");
  }
  int import(const std::string &text) {
    spill(dir_ + "/in.cfg", text);
    return load50_((dir_ + "/in.cfg").c_str());
  }
  // The form table, read from the printer-parameter file it saves to.
  std::vector<Form> table() {
    EXPECT_EQ(save_((dir_ + "/t.prm").c_str(), 0), 0);
    const std::string d = slurp(dir_ + "/t.prm");
    std::vector<Form> out;
    for (std::size_t r = 3; r + 514 <= d.size(); r += 514) {
      const char *p = d.data() + r;
      const auto i16 = [&](int off) {
        return static_cast<int16_t>(static_cast<unsigned char>(p[off]) | (static_cast<unsigned char>(p[off + 1]) << 8));
      };
      int32_t ld = 0;
      for (int i = 3; i >= 0; --i) ld = (ld << 8) | static_cast<unsigned char>(p[370 + i]);
      out.push_back({p + 101, p, p + 204, i16(182), i16(184), i16(186), i16(188), i16(190), i16(194), i16(196),
                     i16(202), ld});
    }
    return out;
  }
  int32_t (*load50_)(const char *) = nullptr;
  int32_t (*save50_)(const char *) = nullptr;
};

TEST_F(Pr50, ParameterLinesFollowTheirQuotingAndBlanks) {
  ASSERT_EQ(import(" Form X: savings book\n"
                   "nombre=A=B\r\n"
                   "tof=120 lm=5\n"
                   "mensaje_meter=\"Inserte la  libreta\" dl=9\n"
                   "   $ lm=7\n"
                   "\tdl=99\n"
                   "\n"
                   "tipo=LIBRETA\n"
                   "nombre=\"C D\n"),
            0);
  const std::vector<Form> t = table();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].nombre, "B");
  EXPECT_EQ(t[0].comment, "savings book");
  EXPECT_EQ(t[0].tof, 120);
  EXPECT_EQ(t[0].lm, 7);
  EXPECT_EQ(t[0].dl, 100);
  EXPECT_EQ(t[0].meter, "Inserte la  libreta");
  EXPECT_EQ(t[0].tipo, 1);
  EXPECT_EQ(t[1].nombre, "C D");  // an unbalanced quote runs to the end of the line
  EXPECT_EQ(t[1].comment, "");
  EXPECT_EQ(changes(), 0);
}

TEST_F(Pr50, DerivedValuesOfACompleteForm) {
  const std::string form = "ls=48\ndl=60\ntof=100\nbot=2\n";
  ASSERT_EQ(import("nombre=A\n" + form + "nombre=B\n" + form + "long_doc_inch=7\nVEQnl=3\n" + "nombre=C\n" + form), 0);
  const std::vector<Form> t = table();
  ASSERT_EQ(t.size(), 3u);
  for (int i : {0, 2}) {
    EXPECT_EQ(t[i].long_doc, 1200);
    EXPECT_EQ(t[i].nl, 54);
  }
  EXPECT_EQ(t[1].long_doc, 7);
  EXPECT_EQ(t[1].nl, 3);
}

TEST_F(Pr50, FieldsOfEightyCharactersAndNoForm) {
  EXPECT_EQ(import("nombre=" + std::string(80, 'n') + "\n"), 0);
  EXPECT_EQ(table().back().nombre, std::string(80, 'n'));
  EXPECT_EQ(import("nombre=" + std::string(81, 'n') + "\n"), 6);
  EXPECT_EQ(diag(), "In the input file there is a field more than 80 characters long\n");
  EXPECT_EQ(import(std::string(81, 'k') + "=1\n"), 6);
  EXPECT_EQ(import("tof=100\n   comment only\n"), 6);
  EXPECT_EQ(diag(), "Error, form '': There must be at list one parameter.\n\n");
  EXPECT_EQ(load50_((dir_ + "/missing").c_str()), 5);
  EXPECT_EQ(diag(), "Error: Could not open '" + dir_ + "/missing'");
  EXPECT_EQ(load50_(nullptr), 5);
  EXPECT_EQ(table().size(), 1u);  // the failed imports kept what came before
}

TEST_F(Pr50, KeysBeforeTheFirstFormAreIgnored) {
  ASSERT_EQ(import("tof=300\nnombre=A\n"), 0);
  EXPECT_EQ(table().at(0).tof, 100);
}

TEST_F(Pr50, BadLinesNeverStopTheReading) {
  std::string text = "nombre=A\n" + std::string(2000, 'x') + "\n";
  EXPECT_EQ(import(text), 6);  // a 2,000-character line is read in pieces: a name too long
  text = std::string("nombre=N\0junk\n", 14) + "tof=\"12\n" + "==\n" + "=\n" + "\"\"\n" + "   $\n" + std::string(1500, ' ') + "\n";
  EXPECT_EQ(import(text), 0);
  const std::vector<Form> t = table();
  EXPECT_EQ(t.back().nombre, "N");
  EXPECT_EQ(t.back().tof, 12);
}

TEST_F(Pr50, TwoImportsGiveEveryFormTwice) {
  const std::string text = "nombre=A\nnombre=B\n";
  ASSERT_EQ(import(text), 0);
  ASSERT_EQ(import(text), 0);
  std::vector<std::string> names;
  for (const Form &f : table()) names.push_back(f.nombre);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(Pr50, TenThousandForms) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "nombre=F" + std::to_string(i) + "\ntof=" + std::to_string(i % 500) + "\n";
  ASSERT_EQ(import(text), 0);
  const std::vector<Form> t = table();
  ASSERT_EQ(t.size(), 10000u);
  EXPECT_EQ(t[9999].nombre, "F9999");
  EXPECT_EQ(t[9999].tof, 9999 % 500);
}

TEST_F(Pr50, WrittenFileTunesTheTopAndMovesLinesIntoPosinic) {
  ASSERT_EQ(import(" Primero: libreta de ahorro\n"
                   "nombre=L\ntipo=LIBRETA\nlomo=vertical\nls=48\ndl=60\ntof=100\najuste_v_PR50=-20\nposinic=4\n"
                   "mensaje_meter=\"Inserte libreta\"\n"
                   "nombre=D\nls=40\ntof=1500\nposinic=3\ndl=70\nVEQnl=30\nlm=5\najuste_h_PR50=-100\npitch=7\n"),
            0);
  ASSERT_EQ(save50_((dir_ + "/out.cfg").c_str()), 0);
  const std::string out = slurp(dir_ + "/out.cfg");
  const std::string expect =
      kBox +
      // L: tof 100 - 48 = 52, raised to 70; nl = 60 - 0 - 2 - 2 = 56; bottom 60 - 56 - 1 - 2 = 1
      "\r\n\r\n    L:libreta de ahorro\r\n\r\n"
      "nombre=L\r\ntipo=libreta\r\nlomo=vertical\r\ndistancia_lomo=46\r\n"
      "tof=70\r\n   (100+-48)\r\n"
      "lm=0\r\n"
      "  bot ser\xA1" "a igual a = 0\r\n"
      "  lo ponemos a 1 para que nl=56\r\nbot=1\r\n"
      "dl=60\r\nls=48\r\npitch=0\r\nfont=0\r\n"
      "posinic=3\r\n"
      "mensaje_meter=\"Inserte libreta\"\r\n"
      // D: tof 1500 > 999: 17 lines of 40 moved, 820; margin 5 - 10 below 0; bottom 70 - 30 - 20 - 2 = 18
      "\r\n\r\n    D:\r\n\r\n"
      "nombre=D\r\ntipo=documento\r\n"
      "tof=820\r\n   (1500+0)\r\n"
      "   Margen izquierdo ajustado: 0 = 5 + -10\r\n"
      "lm=0\r\n"
      "  bot ser\xA1" "a igual a = 0\r\n"
      "  lo ponemos a 18 para que nl=30\r\nbot=18\r\n"
      "dl=70\r\nls=40\r\npitch=10\r\nfont=0\r\n"
      "posinic=19\r\n   2+17\r\n"
      "mensaje_meter=\"Insert document\"\r\n";
  EXPECT_EQ(out, expect);
  // Read back, the passbook written as "libreta" becomes a document.
  ASSERT_EQ(destroy_(), 0);
  ASSERT_EQ(load50_((dir_ + "/out.cfg").c_str()), 0);
  const std::vector<Form> t = table();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].tipo, 0);
  EXPECT_EQ(t[0].comment, "libreta de ahorro");
  EXPECT_EQ(t[1].tof, 820);
  EXPECT_EQ(t[1].posinic, 19);
}

TEST_F(Pr50, EmptyTableWritesTheBoxAlone) {
  ASSERT_EQ(save50_((dir_ + "/out.cfg").c_str()), 0);
  EXPECT_EQ(slurp(dir_ + "/out.cfg"), kBox);
  EXPECT_EQ(save50_((dir_ + "/no/dir/out.cfg").c_str()), 5);
  EXPECT_EQ(diag(), "Error: '" + dir_ + "/no/dir/out.cfg' could not be open for writing\n");
}

}  // namespace pm_pr50_test
