/*
 * Connects ambassadors to a Core in the same process through shared Line records. Connect makes a
 * Line and a LocalConnection that holds a reference to it. Sending passes a message straight into
 * the core, and the core's replies come back through Deliver into the Line's inbox, which Receive
 * drains. A line ends from either side: the connection's destructor tells the core and drops it,
 * and the gateway's destructor clears every Line's gateway pointer. Install sets a process-wide
 * pointer that Installed returns.
 */
#include "rti/InProcess.h"

#include <deque>

namespace RTIgate {

namespace {
InProcessGateway* installed = nullptr;  // a plain pointer: nothing to tear down at exit
}

// Shared by the gateway's map and the connection, so it stays valid for whichever of them lives
// longer.
struct InProcessGateway::Line {
  InProcessGateway* gateway = nullptr;
  ConnId id = 0;
  std::deque<std::string> inbox;
  bool dropped = false;
};

namespace {

class LocalConnection : public RTI::Connection {
 public:
  explicit LocalConnection(std::shared_ptr<InProcessGateway::Line> line) : line_(std::move(line)) {}
  ~LocalConnection() override {
    // Dropped is set before calling the core, so the line is reported lost at most once, even if
    // the core calls back into this line.
    if (line_->gateway && !line_->dropped) {
      InProcessGateway* g = line_->gateway;
      line_->dropped = true;
      g->core().Lost(line_->id);
      g->Drop(line_->id);
    }
  }
  bool Send(const std::string& message) override {
    if (!line_->gateway || line_->dropped) return false;
    line_->gateway->core().Received(line_->id, message);
    // False when the core dropped this line while it handled the message.
    return !line_->dropped;
  }
  // The timeout and limit are ignored: it never waits, and returns only what is already queued.
  bool Receive(std::deque<std::string>& out, double, size_t) override {
    while (!line_->inbox.empty()) {
      out.push_back(std::move(line_->inbox.front()));
      line_->inbox.pop_front();
    }
    return line_->gateway && !line_->dropped;
  }

 private:
  std::shared_ptr<InProcessGateway::Line> line_;
};

}  // namespace

InProcessGateway::InProcessGateway() : core_(*this) {}

InProcessGateway::~InProcessGateway() {
  // Connections that outlive the gateway then see a null gateway, so they stop calling into it and
  // report failure.
  for (auto& l : lines_) l.second->gateway = nullptr;
  if (installed == this) installed = nullptr;
}

RTI::Connection* InProcessGateway::Connect() {
  auto line = std::make_shared<Line>();
  line->gateway = this;
  // Ids start at 1, because Inject treats an id of 0 from FindFederate as not found.
  line->id = next_++;
  lines_[line->id] = line;
  core_.Connected(line->id);
  return new LocalConnection(line);
}

void InProcessGateway::Install(InProcessGateway* gateway) { installed = gateway; }
InProcessGateway* InProcessGateway::Installed() { return installed; }

bool InProcessGateway::Inject(const std::string& execution, const std::string& federate, const std::string& message) {
  const ConnId id = core_.FindFederate(execution, federate);
  if (!id) return false;
  Deliver(id, message);
  return true;
}

void InProcessGateway::Deliver(ConnId conn, const std::string& message) {
  auto it = lines_.find(conn);
  // A message for an unknown or dropped connection is discarded.
  if (it != lines_.end() && !it->second->dropped) it->second->inbox.push_back(message);
}

void InProcessGateway::Drop(ConnId conn) {
  auto it = lines_.find(conn);
  if (it == lines_.end()) return;
  it->second->dropped = true;
  // Only the gateway's reference goes; the connection still holds the Line and now sees it as
  // dropped.
  lines_.erase(it);
}

}  // namespace RTIgate
