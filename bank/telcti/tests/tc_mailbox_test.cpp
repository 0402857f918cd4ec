// Packet mailbox between two processes: one packet at a time, the sender
// waiting for the read (at most 10,000 ms, then overwriting), the mailbox
// notice that leaves the packet in place, the padded headers and the fault
// packets.
#include <poll.h>

#include "tc_fixture.h"

namespace tc_mailbox_test {

using namespace tc_test;

bool answers_within(helper &h, int ms) {
  pollfd p{h.out.get(), POLLIN, 0};
  return !h.pending.empty() || poll(&p, 1, ms) > 0;
}

TEST_F(TelctiTest, TheSecondSenderWaitsUntilTheRuntimeReadTheFirstPacket) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  // The mailbox holds ESTABLECIDA_CONEXION unread: the next sender waits.
  const std::string cmd = "rx REXXNotifyOFF\n";
  ASSERT_EQ(write(rx.in.get(), cmd.data(), cmd.size()), static_cast<ssize_t>(cmd.size()));
  EXPECT_FALSE(answers_within(rx, 300));
  EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
  EXPECT_EQ(rx.line(), "[]");
  // A header of 14 characters is padded to 20: six blanks.
  EXPECT_EQ(veq.ask("postread"), "99|CAIDA_CONEXION      ");
  EXPECT_EQ(veq.ask("linea"), "OFF\\x00\\x00");
}

TEST_F(TelctiTest, AnUnreadPacketIsOverwrittenAfterTenSeconds) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  EXPECT_EQ(rx.ask("rx REXXNotifyOFF"), "[]");  // after the 10,000 ms wait
  EXPECT_EQ(veq.ask("read"), "0|CAIDA_CONEXION      ");
  EXPECT_TRUE(has_line(log(2), "SendSignal: DosWaitEventSem Mutex error: return code = 640"));
}

TEST_F(TelctiTest, TheMailboxNoticeLeavesThePreviousPacketToBeReadAgain) {
  helper veq = runtime();
  EXPECT_EQ(veq.ask("mailsrv"), "0");
  EXPECT_EQ(veq.ask("post"), "16");
  EXPECT_EQ(veq.ask("read"), "0|REINICIAR_PROCESO   ");
  EXPECT_EQ(veq.ask("read"), "0|REINICIAR_PROCESO   ");
}

TEST_F(TelctiTest, FaultPackets) {
  helper veq = runtime();
  helper rx = listener();
  // Without a code or without a text nothing is posted: the next packet
  // read is the one of the well-formed fault.
  EXPECT_EQ(rx.ask("trama <Fault><FaultString>sin codigo</FaultString></Fault>"), "[0]");
  EXPECT_EQ(rx.ask("trama <Fault><FaultCode>E9</FaultCode></Fault>"), "[0]");
  EXPECT_EQ(rx.ask("seg").substr(rx.ask("seg").find("error=")),
            "error=No se ha encontrado el mensaje de error");
  EXPECT_EQ(rx.ask("trama <Fault><FaultCode>E1</FaultCode><FaultString>Agente no valido</FaultString></Fault>"),
            "[0]");
  EXPECT_EQ(veq.ask("postread"), "99|ERROR_PROTOCOLO     E1             Agente no valido");
  EXPECT_TRUE(has_line(log(2), cp850("EnviaError: No se ha encontrado el código del error")));
  // A code of 40 characters is cut to the field's 15.
  EXPECT_EQ(rx.ask("trama <Fault><FaultCode>" + std::string(40, 'C') + "</FaultCode><FaultString>x</FaultString></Fault>"),
            "[0]");
  EXPECT_EQ(veq.ask("postread"), "99|ERROR_PROTOCOLO     " + std::string(15, 'C') + "x");
}

TEST_F(TelctiTest, APacketIsCutAt4091Characters) {
  helper veq = runtime();
  helper rx = listener();
  const std::string info(5000, 'i');
  EXPECT_EQ(rx.ask("trama <Event><EmitidaTransferenciaLlamada><IdCall>5</IdCall><IdTransferencia>6</IdTransferencia>"
                   "<Info>" + info + "</Info></EmitidaTransferenciaLlamada></Event>"),
            "[0]");
  const std::string got = veq.ask("postread");
  const std::string packet = got.substr(3);
  EXPECT_EQ(packet.size(), 4091u);
  EXPECT_EQ(packet.substr(0, 50), "EMITIDA_TRANSFER    000000000000005000000000000006");
}

TEST_F(TelctiTest, WithoutVEQInitThereIsNoMailboxAndNothingIsPosted) {
  helper rx = start();
  // The semaphores do not exist: the open error is the result.
  EXPECT_EQ(rx.ask("rx REXXInit"), "[187]");
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  EXPECT_EQ(rx.ask("read"), "2|");
  EXPECT_TRUE(has_line(log(1), "SendSignal: DosGetNamedSharedMem error:  return code = 2"));
  EXPECT_TRUE(has_line(log(1), cp850("REXXInit: Error al abrir el semáforo EVENT: 187")));
}

}  // namespace tc_mailbox_test
