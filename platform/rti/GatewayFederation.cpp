// Federation management: creating, destroying, joining and resigning from executions.
#include <vector>

#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

// What a create leaves to the worker: the request that holds the FED text, and the execution
// parsed from it, or why there is none.
struct Creation {
  std::string request;
  std::string_view fed;  // in request
  std::unique_ptr<Execution> execution;
  std::string error;
};

// A FED up to this size is parsed at once (well under a millisecond): quicker than handing it
// over, and it never waits behind a large one.
constexpr size_t kParseAtOnce = 64 * 1024;

// The parse of a large FED takes long, so it runs off the loop; the answer comes after it.
void Create(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const std::string name = r.Str();
  const uint8_t readable = r.U8();
  const std::string_view fed = r.View();  // up to the frame bound: parsed where it lies
  r.End();
  if (s.executions.count(name)) throw RTI::FederationExecutionAlreadyExists(name.c_str());
  if (!readable) throw RTI::CouldNotOpenFED(std::string(fed).c_str());
  auto job = std::make_shared<Creation>();
  const size_t at = static_cast<size_t>(fed.data() - s.request.data());
  job->request = std::move(s.request);
  job->fed = std::string_view(job->request).substr(at, fed.size());
  const ConnId conn = f.conn;
  const uint32_t id = r.Id();
  s.Defer(conn, name);
  auto parse = [job, name] {
    auto e = std::make_unique<Execution>();
    e->name = name;
    try {
      e->model = RTIfed::Parse(job->fed);
      job->execution = std::move(e);
    } catch (const RTIfed::FedError& err) {
      job->error = err.what();
    }
    job->fed = {};
    job->request = std::string();  // freed once parsed (on the worker, for a large one)
  };
  auto apply = [&s, job, conn, id, name] {
    if (job->execution) {
      s.executions[name] = std::move(job->execution);
      s.outlet.Deliver(conn, Writer(kReplyOk, id).Message());
    } else {
      s.outlet.Deliver(conn, ErrorReply(id, RTI::ErrorReadingFED(job->error.c_str())));
    }
    s.Created(name);
  };
  if (fed.size() <= kParseAtOnce) {
    parse();
    apply();
  } else {
    s.worker.Post(parse, apply);
  }
}

void Destroy(GatewayState& s, Federate&, Reader& r, Writer&) {
  const std::string name = r.Str();
  r.End();
  auto it = s.executions.find(name);
  if (it == s.executions.end()) throw RTI::FederationExecutionDoesNotExist(name.c_str());
  if (!it->second->members.empty()) throw RTI::FederatesCurrentlyJoined(name.c_str());
  s.Retire(it);
}

void Join(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const std::string name = r.Str();
  const std::string execName = r.Str();
  r.End();
  if (f.exec) throw RTI::FederateAlreadyExecutionMember("this federate has already joined");
  auto it = s.executions.find(execName);
  if (it == s.executions.end()) throw RTI::FederationExecutionDoesNotExist(execName.c_str());
  Execution& e = *it->second;
  for (const auto& m : e.members)
    if (m.second->name == name) throw RTI::FederateAlreadyExecutionMember(name.c_str());
  f.name = name;
  f.exec = &e;
  f.handle = e.nextFederate++;
  e.members[f.handle] = &f;
  ok.U32(f.handle);
  // A pending point takes in every later joiner, or it would wait for it forever.
  for (auto& p : e.syncPoints) {
    if (p.second.explicitSet) continue;
    p.second.members.insert(f.handle);
    s.Send(f, Writer(kCbAnnounce, 0).Str(p.first).Str(p.second.tag));
  }
}

void ResignRequest(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const uint32_t action = r.U32();
  r.End();
  s.Joined(f);
  if (action < RTI::RELEASE_ATTRIBUTES || action > RTI::NO_ACTION) throw RTI::InvalidResignAction("");
  s.Resign(f, action);
}

}  // namespace

const RequestReg kFederationRequests[] = {
    {kCreate, Create}, {kDestroy, Destroy}, {kJoin, Join}, {kResign, ResignRequest}, {0, nullptr},
};

void GatewayState::Resign(Federate& f, uint32_t action) {
  Execution& e = *f.exec;
  if (action == RTI::DELETE_OBJECTS || action == RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES) {
    std::vector<Handle> own;
    for (auto& o : e.objects)
      if (o.second.registrant == f.handle) own.push_back(o.first);
    for (Handle h : own) RemoveObject(e, h, "", f.handle);
  }
  for (auto& o : e.objects) {
    for (auto it = o.second.owners.begin(); it != o.second.owners.end();)
      it = it->second == f.handle ? o.second.owners.erase(it) : std::next(it);
    for (auto it = o.second.pendingAcquirers.begin(); it != o.second.pendingAcquirers.end();)
      it = it->second == f.handle ? o.second.pendingAcquirers.erase(it) : std::next(it);
    o.second.knownBy.erase(f.handle);
  }
  e.members.erase(f.handle);
  std::vector<std::string> labels;
  for (auto& p : e.syncPoints) {
    p.second.members.erase(f.handle);
    p.second.achieved.erase(f.handle);
    labels.push_back(p.first);
  }
  for (const auto& l : labels) CheckSynchronized(e, l);
  f.exec = nullptr;
  f.handle = 0;
  f.published.clear();
  f.subscribed.clear();
  f.publishedInteractions.clear();
  f.subscribedInteractions.clear();
  f.regulating = f.constrained = f.advancing = false;
  f.timedQueue.clear();
  GrantWhatCan(e);
}

}  // namespace RTIgate
