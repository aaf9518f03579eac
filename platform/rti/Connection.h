// The client's link to the gateway: a TCP socket, or a direct line to an in-process gateway.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace RTI {

class Connection {
 public:
  virtual ~Connection() {}
  // Sends one message (without its length prefix); false once the link is lost.
  virtual bool Send(const std::string& message) = 0;
  // Sends one message given in pieces, in order (a large value among them is sent from where it
  // lies); by default joined first.
  virtual bool SendParts(const std::vector<std::string_view>& parts) {
    std::string message;
    for (const auto& p : parts) message.append(p.data(), p.size());
    return Send(message);
  }
  // Sends one message that waits for no answer (an update): it may wait in the link, with the
  // ones after it, until enough have gathered to go out together, until it is a millisecond
  // old (the link then sends it by itself), or until the next Send, which sends it first;
  // Receive sends at once what the socket takes, and a closing link sends all of it. By
  // default sent at once. Order is kept with all the link sends.
  virtual bool Post(const std::vector<std::string_view>& parts) { return SendParts(parts); }
  // Appends the messages that have arrived, waiting up to timeout seconds for the first one
  // (0: no wait), reading about budget bytes at most (what is left waits for the next call);
  // false once the link is lost or the gateway sent a malformed stream.
  virtual bool Receive(std::deque<std::string>& out, double timeout, size_t budget) = 0;
};

// The gateway's address: DRAVIK_RTI_HOST (default 127.0.0.1) and DRAVIK_RTI_PORT (default 60400).
std::string GatewayHost();
int GatewayPort();
constexpr int kDefaultGatewayPort = 60400;

// A connected socket, or nullptr with the reason in error.
Connection* ConnectTcp(const std::string& host, int port, std::string& error);

}  // namespace RTI
