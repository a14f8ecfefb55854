#include "serial/discovery.h"

namespace krv {

namespace {

bool AskAdapter(SerialLink& link, Clock& clock, uint8_t query, uint8_t answer) {
  link.PurgeReceive();
  link.TransmitBuffer()[0] = query;
  if (!link.SendAndDrain(1)) return false;
  clock.Sleep(kAnswerWait);
  int taken = 0;
  // Asking for the count taken keeps an old byte left at the buffer's start from passing for an answer.
  return link.ReadAvailable(1, &taken) && taken == 1 && link.ReceiveBuffer()[0] == answer;
}

}  // namespace

bool ProbeInterface(SerialLink& link, Clock& clock, const std::string& entry) {
  const bool found = link.OpenPort(entry) && AskAdapter(link, clock, kAdapterQuery1, kAdapterAnswer1) &&
                     AskAdapter(link, clock, kAdapterQuery2, kAdapterAnswer2);
  link.Close();  // also a port left open by a refused line set-up
  return found;
}

}  // namespace krv
