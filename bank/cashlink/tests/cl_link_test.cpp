// The link layer against a scripted device on a pty: the frame of a
// command, line bidding, NAKs, replies in one or several blocks with their
// acknowledgements, the reply letter check, the unit classifier and
// receiver, and the trace of units.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cl_int.h"
#include "sp_int.h"
#include "../../../platform/kernel/tests/kn_pty.h"
#include "veq/serport.h"

namespace k = veq::kernel;
using namespace std::chrono_literals;
using namespace cashlink;

namespace cl_link_test {

constexpr auto patience = 20s;

std::string ack(char c) { return std::string{"\x10"} + c; }
const std::string enq = "\x05", eot = "\x04", nak = "\x15";

// A block of the device: STX, block character, text, end (ETX or ETB), BCC.
std::string block(char bc, const std::string &text, char end = '\x03') {
  std::string b = std::string{"\x02"} + bc + text + end;
  unsigned sum = 0;
  for (std::size_t i = 1; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  return b + static_cast<char>(sum & 0x7f);
}

// The device: reads each unit the driver sends, keeps it, and answers with
// the next reply of its script ("" answers nothing).
class device {
 public:
  explicit device(std::vector<std::string> replies) : replies_(replies.begin(), replies.end()) {
    fcntl(pty_.master.get(), F_SETFL, O_NONBLOCK);
    pty_.name_port(1);
  }
  ~device() { stop(); }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  // The units the driver sent, once it is done.
  std::vector<std::string> stop() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    return units_;
  }
  // Waits until the driver's latest unit is `u` (its last before it gave up).
  bool saw_last(const std::string &u) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, patience, [&] { return !units_.empty() && units_.back() == u; });
  }
  int master() const { return pty_.master.get(); }

 private:
  bool byte(char &c) {
    for (;;) {
      if (::read(pty_.master.get(), &c, 1) == 1) return true;
      if (done_) return false;
      pollfd p{pty_.master.get(), POLLIN, 0};
      poll(&p, 1, 20);
    }
  }
  void run() {
    char c;
    while (byte(c)) {
      std::string u(1, c);
      if (c == '\x10' && byte(c)) u += c;
      if (c == '\x02') {
        while (byte(c) && c != '\x03' && c != '\x17') u += c;
        u += c;
        if (byte(c)) u += c;
      }
      {
        std::lock_guard<std::mutex> l(m_);
        units_.push_back(u);
      }
      cv_.notify_all();
      if (!replies_.empty()) {
        const std::string r = replies_.front();
        replies_.pop_front();
        if (!r.empty()) {
          EXPECT_EQ(::write(pty_.master.get(), r.data(), r.size()), static_cast<ssize_t>(r.size()));
        }
      }
    }
  }
  kn_pty pty_;
  std::deque<std::string> replies_;
  std::vector<std::string> units_;
  std::atomic<bool> done_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
};

class CashLink : public ::testing::Test {
 protected:
  void SetUp() override {
    cl_link_state &s = cl_link();
    s = cl_link_state();
    s.serial = {SerialOpen, SerialClose, SerialSend, SerialReceive, SerialNameFile};
    s.port = 1;
  }
  void TearDown() override {
    SerialClose(1);
    serport::sp_use_clock(nullptr);
    cl_link() = cl_link_state();
    unsetenv("VEQ_COM1");
  }
  // One exchange of command `text` (reply letter `letter`) with `dev` on
  // port 1: SendCommand's result.
  int16_t exchange(device &dev, const char *text, char letter, int32_t timeout) {
    SerialClose(1);
    EXPECT_EQ(SerialOpen(1, 9600, 'E', 7, 1), 0);
    dev.start();
    std::memset(BufferSend, 0, sizeof BufferSend);
    std::strcpy(BufferSend, text);
    cl_link().expected = letter;
    return SendCommand(timeout);
  }
};

TEST(CashLinkUnits, TheClassifierEndsAUnitOneByteAfterItsEnd) {
  struct {
    std::string bytes;
    int kind;
  } cases[] = {
      {"\x05", ENQ},
      {"\x04", EOT},
      {"\x15", NAK},
      {"\x10", cl_incomplete},
      {"\x10" "0", DLE},
      {"\x10\x05", ENQ},
      {"\x02" "0O,1", cl_incomplete},
      {"\x02" "0O,1\x03", cl_incomplete},
      {"\x02" "0O,1\x03" "B", ETX},
      {"\x02" "0O,1\x03\x02", ETX},
      {"\x02" "0O,1\x17", cl_incomplete},
      {"\x02" "0O,1\x17" "x", ETB},
      {"\x02" "0O,1\x17\x05", ETB},
      {"\x02" "0\x05\x04\x15", cl_incomplete},  // control characters inside a frame
      {"\x06xyz", cl_incomplete},
      {"", cl_incomplete},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(cl_classify(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size()), c.kind);
  }
}

TEST_F(CashLink, TheFirstOpenOfTheLeftSideGoesOutAsItsFrame) {
  device dev({ack('0'), ack('1'), enq, block('0', "O,1,L,1"), eot});
  EXPECT_EQ(exchange(dev, "O,1,L,907518", 'O', 5), 0);
  const std::vector<std::string> want = {enq, std::string("\x02\x31O,1,L,907518\x03\x42"), eot,
                                         ack('0'), ack('0')};
  EXPECT_EQ(dev.stop(), want);
  EXPECT_EQ(std::string(BufferSend), "\x02" "0O,1,L,1");
  EXPECT_EQ(CX80Error, 1);  // the result field of the reply header
}

TEST_F(CashLink, ASilentDeviceGetsOneBidAndAnEotAfterFiveSeconds) {
  device dev({});
  k::manual_clock fast;
  serport::sp_use_clock(&fast);
  EXPECT_EQ(exchange(dev, "T,1,0,1", 'T', 10), 1);
  EXPECT_EQ(fast.now(), 6s);  // more whole seconds than 5 passed
  EXPECT_TRUE(dev.saw_last(eot));
  const std::vector<std::string> want = {enq, eot};
  EXPECT_EQ(dev.stop(), want);
}

TEST_F(CashLink, NaksOfTheFrame) {
  const std::string frame = block('1', "C,2,R");  // the driver's frame
  struct {
    const char *what;
    std::vector<std::string> replies;
    int16_t rc;
    std::vector<std::string> units;
  } cases[] = {
      {"two NAKs, then accepted",
       {ack('0'), nak, nak, ack('1'), enq, block('1', "C,2,R,1"), eot},
       0,
       {enq, frame, frame, frame, eot, ack('0'), ack('1')}},
      {"a third NAK fails", {ack('0'), nak, nak, nak}, 1, {enq, frame, frame, frame, eot}},
      {"a NAK of the bid repeats the bid",
       {nak, ack('0'), ack('1'), enq, block('0', "C,2,R,1"), eot},
       0,
       {enq, enq, frame, eot, ack('0'), ack('0')}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    device dev(c.replies);
    EXPECT_EQ(exchange(dev, "C,2,R", 'C', 5), c.rc);
    if (c.rc == 1) {
      EXPECT_TRUE(dev.saw_last(eot));  // the EOT may still be on its way
    }
    EXPECT_EQ(dev.stop(), c.units);
  }
}

// The device wants the line too: its frame is taken and acknowledged, and
// a colliding bid is settled after a pause of 5 seconds of the clock.
TEST_F(CashLink, TheDeviceBidsForTheLineFirst) {
  const std::string frame = block('1', "C,2,R");  // the driver's frame
  const std::string own = block('0', "Z,1,0,1");
  struct {
    const char *what;
    std::vector<std::string> replies;
    std::vector<std::string> units;
  } cases[] = {
      {"its frame", {own, eot, ack('0'), ack('1'), enq, block('0', "C,2,R,1"), eot},
       {enq, ack('1'), enq, frame, eot, ack('0'), ack('0')}},
      {"a colliding bid",
       {enq, own, "", ack('0'), ack('1'), enq, block('0', "C,2,R,1"), eot},
       {enq, ack('0'), ack('1'), enq, frame, eot, ack('0'), ack('0')}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    k::manual_clock pause;
    cl_link().clk = &pause;
    cl_link().ack = '1';
    device dev(c.replies);
    EXPECT_EQ(exchange(dev, "C,2,R", 'C', 5), 0);
    EXPECT_EQ(dev.stop(), c.units);
  }
}

TEST_F(CashLink, AReplyOfThreeBlocksIsAssembledAndEachBlockAcknowledged) {
  device dev({ack('0'), ack('1'), enq, block('A', "G,3,L,1,0500,10", '\x17'),
              block('B', ",0100,20", '\x17'), block('7', ",2000,30"), eot});
  EXPECT_EQ(exchange(dev, "G,3,L", 'G', 80), 0);
  const auto units = dev.stop();
  ASSERT_EQ(units.size(), 7u);
  const std::vector<std::string> acks(units.begin() + 3, units.end());
  EXPECT_EQ(acks, (std::vector<std::string>{ack('0'), ack('1'), ack('0'), ack('7')}));
  EXPECT_EQ(std::string(BufferSend), "\x02" "AG,3,L,1,0500,10,0100,20,2000,30");
  EXPECT_EQ(cl_link().ack, '7');
}

// A reply of letter J names the real letter after the side.
TEST_F(CashLink, AJReplyIsTakenForTheLetterItNames) {
  device dev({ack('0'), ack('1'), enq, block('0', "J,3,L,Q,1"), eot});
  EXPECT_EQ(exchange(dev, "Q,3,L", 'Q', 5), 0);
  EXPECT_EQ(CX80Error, 1);
  EXPECT_EQ(CX80Side, 'L');
  dev.stop();
}

TEST_F(CashLink, RepliesThatFailTheExchange) {
  std::vector<std::string> long_reply = {ack('0'), ack('1'), enq};
  for (int i = 0; i < 16; ++i)
    long_reply.push_back(block(static_cast<char>('0' + i % 2), (i ? "," : "G,3,L,1,") + std::string(70, '9'), '\x17'));
  struct {
    const char *what;
    std::vector<std::string> replies;
    std::vector<std::string> tail;  // the driver's last units
  } cases[] = {
      {"a wrong letter", {ack('0'), ack('1'), enq, block('0', "X,3,L,1")}, {ack('0'), eot}},
      {"a second ENQ", {ack('0'), ack('1'), enq, enq}, {ack('0'), ack('0'), eot}},
      {"three NAKs", {ack('0'), ack('1'), enq, nak, nak, nak}, {ack('0'), ack('0'), ack('0'), eot}},
      {"a DLE", {ack('0'), ack('1'), enq, ack('1')}, {ack('0')}},
      {"blocks past 1,024 bytes", long_reply, {ack('1'), ack('0'), eot}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    device dev(c.replies);
    EXPECT_EQ(exchange(dev, "G,3,L", 'G', 5), 1);
    EXPECT_TRUE(dev.saw_last(c.tail.back()));
    std::vector<std::string> units;
    units = dev.stop();
    ASSERT_GE(units.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(units.end() - static_cast<long>(c.tail.size()), units.end()), c.tail);
  }
}

// What each serial read brings, for the unit receiver alone.
std::deque<std::string> reads;
int16_t scripted_receive(int16_t, void *buf, uint16_t *count, uint32_t) {
  *count = 0;
  if (reads.empty()) return 1;
  const std::string r = reads.front();
  reads.pop_front();
  std::memcpy(buf, r.data(), r.size());
  *count = static_cast<uint16_t>(r.size());
  return 0;
}

TEST_F(CashLink, AReadKeepsAtMost84BytesAndAUnitThatNeverEndsIsDropped) {
  cl_link().serial.receive = scripted_receive;
  const std::string hundred = "\x02" "0" + std::string(82, 'x') + "\x03" "B" + std::string(14, 'y');
  struct {
    const char *what;
    std::vector<std::string> reads;
    cl_got got;
    std::string unit;
  } cases[] = {
      {"100 bytes in one read", {hundred}, cl_got::timeout, hundred.substr(0, 84)},
      {"the rest in the next read", {hundred.substr(0, 84), hundred.substr(84)}, cl_got::unit, hundred},
      {"an ENQ takes one byte", {"\x05\x04\x04"}, cl_got::unit, "\x05"},
      {"a DLE two", {"\x10" "1\x04"}, cl_got::unit, "\x10" "1"},
      {"a DLE in two reads", {"\x10", "0"}, cl_got::unit, "\x10" "0"},
      {"a frame without end, 84 bytes a read",
       {"\x02" + std::string(83, 'z'), std::string(84, 'z'), std::string(84, 'z'), std::string(84, 'z')},
       cl_got::garbled, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reads.assign(c.reads.begin(), c.reads.end());
    cl_unit u;
    EXPECT_EQ(cl_receive_unit(1, u), c.got);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(u.b), u.n), c.unit);
  }
  reads.clear();
}

TEST(CashLinkTrace, AUnitOfAHundredCharactersAndHiddenKeyCodes) {
  std::string unit(100, '.');
  for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<char>('A' + i % 26);
  const std::string text = cl_trace_text("Send :\n", unit.c_str());
  const std::string want = "Send :\n(A 41)(B 42)" + unit.substr(2, 58) + "\n" + unit.substr(60, 38) +
                           "(U 55)(V 56)\n";
  EXPECT_EQ(text, want);
  EXPECT_EQ(cl_trace_text("Send :\n", "\x10" "0"), "Send :\n(\x10 10)(0 30)\n");

  struct {
    std::string unit, shown;
  } frames[] = {
      {"\x02\x31O,1,L,907518\x03\x42", "(1 31)O,1,L,********(\x03 03)"},
      {"\x02\x31I,4,R,0500,123456,1\x03x", "I,4,R,0500,********,1(\x03 03)"},
      {"\x02\x31" "C,2,L\x03x", "(1 31)C,2,L(\x03 03)"},
  };
  for (const auto &f : frames) {
    const std::string t = cl_trace_text("Send :\n", f.unit.c_str());
    EXPECT_NE(t.find(f.shown), std::string::npos) << t;
    EXPECT_EQ(t.find("907518"), std::string::npos);
    EXPECT_EQ(t.find("123456"), std::string::npos);
  }
}

TEST_F(CashLink, TracingOnWritesEveryUnitToTheTraceFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("cl_trace_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  device dev({ack('0'), ack('1'), enq, block('0', "O,1,L,1"), eot});
  cl_link().trace = true;
  EXPECT_EQ(exchange(dev, "O,1,L,907518", 'O', 5), 0);
  dev.stop();
  std::ifstream in(dir / "CX80.TRC", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string trc = all.str();
  fs::current_path(was);
  fs::remove_all(dir);
  EXPECT_NE(trc.find("Send :\n(\x02 02)(1 31)O,1,L,********(\x03 03)(B 42)\n"), std::string::npos) << trc;
  EXPECT_EQ(trc.find("907518"), std::string::npos);
  EXPECT_NE(trc.find("Receive :\n(\x10 10)(0 30)\n"), std::string::npos);
  EXPECT_EQ(trc.substr(2, 1), ":");
}

}  // namespace cl_link_test
