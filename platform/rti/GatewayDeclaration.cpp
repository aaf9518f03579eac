// Declaration management: what each federate publishes and subscribes to. A new subscription
// discovers the objects already registered.
#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

// Publish and subscribe: an empty attribute set withdraws the class.
void DeclareClass(GatewayState& s, Federate& f, Reader& r, Writer&) {
  // Serve checks Joined before any of these handlers, since this group is added with needsMember
  // true, so f.exec is set here.
  Execution& e = *f.exec;
  const bool publish = r.Kind() == kPublishClass;
  const Handle cls = r.U32();
  const Handles attrs = r.Set();
  // The subscribe request also carries an active flag, which is read and dropped so that End finds
  // the request fully read.
  if (!publish) r.U8();  // active: every subscription here is active
  r.End();
  // The checks come only after End, so a refused request has still been read to its end.
  s.ObjectClass(f, cls);
  s.CheckAttributes(f, cls, attrs);
  auto& map = publish ? f.published : f.subscribed;
  // An empty set removes the class entry instead of storing an empty set; a class that was never
  // declared is not an error here.
  if (attrs.empty()) {
    map.erase(cls);
    return;
  }
  map[cls] = std::set<Handle>(attrs.begin(), attrs.end());
  // Only a subscription discovers existing objects, including those of subclasses; Discover skips
  // objects the federate already knows.
  if (!publish)
    for (auto& o : e.objects)
      if (e.model.ObjectIsA(o.second.cls, cls)) s.Discover(f, o.second);
}

void WithdrawClass(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const bool publish = r.Kind() == kUnpublishClass;
  const Handle cls = r.U32();
  r.End();
  s.ObjectClass(f, cls);
  auto& map = publish ? f.published : f.subscribed;
  // erase returns 0 when the class was not declared, and that is refused.
  if (!map.erase(cls)) {
    if (publish) throw RTI::ObjectClassNotPublished("");
    throw RTI::ObjectClassNotSubscribed("");
  }
}

void DeclareInteraction(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const uint8_t kind = r.Kind();
  const Handle cls = r.U32();
  if (kind == kSubscribeInteraction) r.U8();
  r.End();
  s.InteractionClass(f, cls);
  if (kind == kPublishInteraction) f.publishedInteractions.insert(cls);
  if (kind == kSubscribeInteraction) f.subscribedInteractions.insert(cls);
  if (kind == kUnpublishInteraction && !f.publishedInteractions.erase(cls)) throw RTI::InteractionClassNotPublished("");
  if (kind == kUnsubscribeInteraction && !f.subscribedInteractions.erase(cls))
    throw RTI::InteractionClassNotSubscribed("");
}

}  // namespace

// The {0, nullptr} entry ends the table, because Add stops at the first null handler.
const RequestReg kDeclarationRequests[] = {
    {kPublishClass, DeclareClass},
    {kSubscribeClass, DeclareClass},
    {kUnpublishClass, WithdrawClass},
    {kUnsubscribeClass, WithdrawClass},
    {kPublishInteraction, DeclareInteraction},
    {kSubscribeInteraction, DeclareInteraction},
    {kUnpublishInteraction, DeclareInteraction},
    {kUnsubscribeInteraction, DeclareInteraction},
    {0, nullptr},
};

}  // namespace RTIgate
