// The federate's side of the wire: a client library whose link hands it arbitrary streams,
// cut anywhere, while it makes the calls a player makes. Each chunk's channel byte picks the
// call made after its bytes have arrived; a malformed reply or callback must end the link with
// RTIinternalError, never a crash, a hang or a leak.
#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <fedtime.hh>
#include <memory>

#include "WireInput.h"
#include "rti/Connection.h"
#include "rti/Wire.h"

namespace {

// The gateway's side of the link, played by the fuzz input: what has arrived is received at
// once; with nothing arrived, the link is gone (so no call waits for its reply timeout).
class ScriptedLink : public RTI::Connection {
 public:
  RTIwire::FrameBuffer stream;
  bool broken = false;
  bool Send(const std::string&) override { return !broken; }
  bool Receive(std::deque<std::string>& out, double, size_t) override {
    if (broken) return false;
    const size_t before = out.size();
    try {
      stream.Extract(out);
    } catch (const RTIwire::Error&) {
      broken = true;
      return false;
    }
    return out.size() > before;
  }
};

std::unique_ptr<RTI::AttributeHandleSet> Attributes() {
  std::unique_ptr<RTI::AttributeHandleSet> s(RTI::AttributeHandleSetFactory::create(2));
  s->add(1);
  s->add(2);
  return s;
}

void Call(RTI::RTIambassador& rti, NullFederateAmbassador& callbacks, uint8_t which) {
  static const char kValue[] = "value";
  switch (which % 12) {
    case 0:
      rti.tick();
      break;
    case 1:
      rti.joinFederationExecution("fuzz", "E", &callbacks);
      break;
    case 2:
      (void)rti.getObjectClassHandle("A");
      break;
    case 3:
      (void)rti.getAttributeHandle("x", 1);
      break;
    case 4:
      rti.publishObjectClass(1, *Attributes());
      break;
    case 5:
      (void)rti.registerObjectInstance(1);
      break;
    case 6: {
      std::unique_ptr<RTI::AttributeHandleValuePairSet> values(RTI::AttributeSetFactory::create(1));
      values->add(1, kValue, sizeof kValue);
      rti.updateAttributeValues(1, *values, "tag");
      break;
    }
    case 7:
      rti.timeAdvanceRequest(RTIfedTime(1.0));
      break;
    case 8:
      rti.enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(0.5));
      break;
    case 9:
      delete[] rti.getObjectClassName(1);
      break;
    case 10:
      rti.subscribeObjectClassAttributes(1, *Attributes());
      break;
    default:
      rti.tick(0.0, 0.0);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* link = new ScriptedLink;
  NullFederateAmbassador callbacks;
  RTI::RTIambassador rti(link);  // owns the link
  fuzz::ChunkReader input(data, size);
  fuzz::Chunk chunk;
  while (input.Next(chunk)) {
    link->stream.Append(chunk.bytes.data(), chunk.bytes.size());
    try {
      Call(rti, callbacks, chunk.channel);
    } catch (const RTI::Exception&) {
      // The exceptions a federate is told of; any other kind escapes and is a finding.
    }
  }
  return 0;
}
