// The gateway inside the calling process, for deterministic tests: several ambassadors share
// one core and are ticked in turn; nothing touches a socket.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "rti/Connection.h"
#include "rti/Gateway.h"

namespace RTIgate {

class InProcessGateway : public Outlet {
 public:
  InProcessGateway();
  ~InProcessGateway() override;
  InProcessGateway(const InProcessGateway&) = delete;
  InProcessGateway& operator=(const InProcessGateway&) = delete;

  // A new link to this gateway; the caller (an RTIambassador) owns it.
  RTI::Connection* Connect();

  // While a gateway is installed, RTIambassador() links to it instead of opening a socket.
  static void Install(InProcessGateway* gateway);
  static InProcessGateway* Installed();

  // Test hook: hands a message to the named federate as if the gateway had sent it.
  bool Inject(const std::string& execution, const std::string& federate, const std::string& message);

  Core& core() { return core_; }

  void Deliver(ConnId conn, const std::string& message) override;
  void Drop(ConnId conn) override;

  struct Line;

 private:
  Core core_;
  std::map<ConnId, std::shared_ptr<Line>> lines_;
  ConnId next_ = 1;
};

// Installs a gateway for the life of this object.
class ScopedInProcessGateway {
 public:
  ScopedInProcessGateway() { InProcessGateway::Install(&gateway); }
  ~ScopedInProcessGateway() { InProcessGateway::Install(nullptr); }
  InProcessGateway gateway;
};

}  // namespace RTIgate
