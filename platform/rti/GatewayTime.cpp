// Synchronisation points and time management: regulation, constraint, advances and the
// lower bound on every regulating member's next message that grants them.
#include <algorithm>
#include <limits>
#include <map>

#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

void RegisterSync(GatewayState& s, Federate& f, Reader& r, Writer&) {
  Execution& e = *f.exec;
  const std::string label = r.Str();
  const std::string tag = r.Str();
  const bool hasSet = r.U8() != 0;
  const Handles set = r.Set();
  r.End();
  if (e.syncPoints.count(label)) {
    s.Send(f, Writer(kCbSyncFailed, 0).Str(label));
    return;
  }
  SyncPoint p;
  p.tag = tag;
  p.explicitSet = hasSet;
  for (const auto& m : e.members)
    if (!hasSet || std::find(set.begin(), set.end(), m.first) != set.end()) p.members.insert(m.first);
  e.syncPoints[label] = p;
  s.Send(f, Writer(kCbSyncSucceeded, 0).Str(label));
  for (Handle h : p.members) s.Send(*e.members[h], Writer(kCbAnnounce, 0).Str(label).Str(tag));
}

void SyncAchieved(GatewayState& s, Federate& f, Reader& r, Writer&) {
  Execution& e = *f.exec;
  const std::string label = r.Str();
  r.End();
  auto it = e.syncPoints.find(label);
  if (it == e.syncPoints.end() || !Has(it->second.members, f.handle))
    throw RTI::SynchronizationPointLabelWasNotAnnounced(label.c_str());
  it->second.achieved.insert(f.handle);
  s.CheckSynchronized(e, label);
}

void EnableRegulation(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const double t = r.F64();
  const double la = r.F64();
  r.End();
  if (f.regulating) throw RTI::TimeRegulationAlreadyEnabled("");
  if (!(la >= 0.0)) throw RTI::InvalidLookahead("");
  if (!(t >= 0.0)) throw RTI::InvalidFederationTime("");
  f.regulating = true;
  f.time = std::max(f.time, t);
  f.lookahead = la;
  s.Send(f, Writer(kCbRegulationEnabled, 0).F64(f.time));
}

void EnableConstrained(GatewayState& s, Federate& f, Reader& r, Writer&) {
  r.End();
  if (f.constrained) throw RTI::TimeConstrainedAlreadyEnabled("");
  f.constrained = true;
  s.Send(f, Writer(kCbConstrainedEnabled, 0).F64(f.time));
}

// The five ways to ask for an advance share one request form: the time, nothing else.
template <Federate::Advance Mode>
void Advance(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const double t = r.F64();
  r.End();
  if (f.advancing) throw RTI::TimeAdvanceAlreadyInProgress("");
  if (!(t >= f.time)) throw RTI::FederationTimeAlreadyPassed("");
  f.advancing = true;
  f.mode = Mode;
  f.requested = t;
  s.GrantWhatCan(*f.exec);
}

bool AsksForNextEvent(const Federate& f) {
  return f.advancing && (f.mode == Federate::kNextEvent || f.mode == Federate::kNextEventAvailable);
}

// What each regulating member promises to send nothing below (before its lookahead): its time;
// the time asked for in a time advance or a flush; in a next-event request, the least of that
// time, its first queued message and what may still reach it, since a message that reaches it
// below the time asked for is granted there, and from there it may send again.
std::map<const Federate*, double> Promises(const Execution& e) {
  std::map<const Federate*, double> p;
  for (const auto& m : e.members) {
    const Federate& f = *m.second;
    if (!f.regulating) continue;
    double at = f.advancing ? f.requested : f.time;
    if (AsksForNextEvent(f) && f.constrained && !f.timedQueue.empty()) at = std::min(at, f.timedQueue.begin()->first);
    p[&f] = at;
  }
  // Each round lowers a promise to another's plus its lookahead; it settles within as many
  // rounds as there are members.
  for (size_t round = 0, changed = 1; changed && round <= p.size(); ++round) {
    changed = 0;
    for (auto& own : p) {
      if (!AsksForNextEvent(*own.first) || !own.first->constrained) continue;
      for (const auto& other : p)
        if (other.first != own.first && other.second + other.first->lookahead < own.second) {
          own.second = other.second + other.first->lookahead;
          changed = 1;
        }
    }
  }
  return p;
}

// The least time any other regulating member may still send a message for.
double Lbts(const Execution& e, const Federate& self) {
  double lbts = std::numeric_limits<double>::infinity();
  for (const auto& p : Promises(e))
    if (p.first != &self) lbts = std::min(lbts, p.second + p.first->lookahead);
  return lbts;
}

// The time a constrained member's pending advance can be granted at now, if it can. A time
// advance or next-event request is granted at T only below LBTS, so that no message stamped T
// can still come; their Available forms at LBTS itself too; a flush at once.
bool GrantTime(const Federate& f, double lbts, double& at) {
  const double first = f.timedQueue.empty() ? std::numeric_limits<double>::infinity() : f.timedQueue.begin()->first;
  switch (f.mode) {
    case Federate::kTimeAdvance:
    case Federate::kTimeAdvanceAvailable:
      at = f.requested;
      break;
    case Federate::kNextEvent:
    case Federate::kNextEventAvailable:
      at = std::max(f.time, std::min(f.requested, first));
      break;
    case Federate::kFlushQueue:
      at = std::max(f.time, std::min(f.requested, lbts));
      return true;
  }
  const bool available = f.mode == Federate::kTimeAdvanceAvailable || f.mode == Federate::kNextEventAvailable;
  return available ? at <= lbts : at < lbts;
}

// The federate's time, lookahead, LBTS and the least time of what it may still receive.
void QueryTime(GatewayState&, Federate& f, Reader& r, Writer& ok) {
  r.End();
  const double lbts = Lbts(*f.exec, f);
  const double next = f.timedQueue.empty() ? lbts : std::min(lbts, f.timedQueue.begin()->first);
  ok.F64(f.time).F64(f.lookahead).F64(lbts).F64(next);
}

void DisableRegulation(GatewayState& s, Federate& f, Reader& r, Writer&) {
  r.End();
  if (!f.regulating) throw RTI::TimeRegulationWasNotEnabled("");
  f.regulating = false;
  s.GrantWhatCan(*f.exec);
}

// What waited for a grant is delivered at once, in time order: nothing holds it any longer.
void DisableConstrained(GatewayState& s, Federate& f, Reader& r, Writer&) {
  r.End();
  if (!f.constrained) throw RTI::TimeConstrainedWasNotEnabled("");
  f.constrained = false;
  for (const auto& m : f.timedQueue) s.Send(f, m.second);
  f.timedQueue.clear();
  s.GrantWhatCan(*f.exec);
}

void ModifyLookahead(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const double la = r.F64();
  r.End();
  if (!(la >= 0.0)) throw RTI::InvalidLookahead("");
  f.lookahead = la;
  s.GrantWhatCan(*f.exec);
}

}  // namespace

const RequestReg kTimeRequests[] = {
    {kRegisterSync, RegisterSync},
    {kSyncAchieved, SyncAchieved},
    {kEnableRegulation, EnableRegulation},
    {kEnableConstrained, EnableConstrained},
    {kTimeAdvance, Advance<Federate::kTimeAdvance>},
    {kTimeAdvanceAvailable, Advance<Federate::kTimeAdvanceAvailable>},
    {kNextEvent, Advance<Federate::kNextEvent>},
    {kNextEventAvailable, Advance<Federate::kNextEventAvailable>},
    {kFlushQueue, Advance<Federate::kFlushQueue>},
    {kQueryTime, QueryTime},
    {kDisableRegulation, DisableRegulation},
    {kDisableConstrained, DisableConstrained},
    {kModifyLookahead, ModifyLookahead},
    {0, nullptr},
};

void GatewayState::CheckSynchronized(Execution& e, const std::string& label) {
  auto it = e.syncPoints.find(label);
  if (it == e.syncPoints.end()) return;
  SyncPoint& p = it->second;
  if (p.members.empty()) {
    e.syncPoints.erase(it);
    return;
  }
  for (Handle h : p.members)
    if (!Has(p.achieved, h)) return;
  const std::set<Handle> members = p.members;
  e.syncPoints.erase(it);
  for (Handle h : members) {
    auto m = e.members.find(h);
    if (m != e.members.end()) Send(*m->second, Writer(kCbSynchronized, 0).Str(label));
  }
}

void GatewayState::GrantWhatCan(Execution& e) {
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& m : e.members) {
      Federate& f = *m.second;
      if (!f.advancing) continue;
      double at = f.requested;
      if (f.constrained && !GrantTime(f, Lbts(e, f), at)) continue;
      // What the grant lets through arrives before the grant; a flush lets through everything.
      while (!f.timedQueue.empty() && (f.mode == Federate::kFlushQueue || f.timedQueue.begin()->first <= at)) {
        Send(f, f.timedQueue.begin()->second);
        f.timedQueue.erase(f.timedQueue.begin());
      }
      f.advancing = false;
      f.time = at;
      Send(f, Writer(kCbGrant, 0).F64(f.time));
      changed = true;
    }
  }
}

double GatewayState::LeastSendable(const Federate& f) const {
  if (!f.exec || !f.regulating) return f.time + f.lookahead;
  const auto p = Promises(*f.exec);
  auto it = p.find(&f);
  return (it == p.end() ? f.time : it->second) + f.lookahead;
}

}  // namespace RTIgate
