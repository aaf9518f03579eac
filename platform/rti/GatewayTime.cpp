// Synchronisation points and time management: regulation, constraint, advances and the
// lower bound on every regulating member's next message that grants them.
#include <algorithm>
#include <limits>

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

void TimeAdvance(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const double t = r.F64();
  r.End();
  if (f.advancing) throw RTI::TimeAdvanceAlreadyInProgress("");
  if (!(t >= f.time)) throw RTI::FederationTimeAlreadyPassed("");
  f.advancing = true;
  f.requested = t;
  s.GrantWhatCan(*f.exec);
}

// The least time any other regulating member may still send a message for.
double Lbts(const Execution& e, const Federate& self) {
  double lbts = std::numeric_limits<double>::infinity();
  for (const auto& m : e.members) {
    const Federate& f = *m.second;
    if (&f == &self || !f.regulating) continue;
    lbts = std::min(lbts, (f.advancing ? f.requested : f.time) + f.lookahead);
  }
  return lbts;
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
    {kTimeAdvance, TimeAdvance},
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
      if (f.constrained && f.requested > Lbts(e, f)) continue;
      // What the grant lets through arrives before the grant.
      while (!f.timedQueue.empty() && f.timedQueue.begin()->first <= f.requested) {
        Send(f, f.timedQueue.begin()->second);
        f.timedQueue.erase(f.timedQueue.begin());
      }
      f.advancing = false;
      f.time = f.requested;
      Send(f, Writer(kCbGrant, 0).F64(f.time));
      changed = true;
    }
  }
}

}  // namespace RTIgate
