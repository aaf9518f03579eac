// rti_peer: a scriptable federate for tests and for trying a federation by hand. It reads one
// command a line from standard input and prints every result and callback as one line.
//   create EXEC FED | destroy EXEC | join NAME EXEC | resign
//   publish CLASS ATTR... | subscribe CLASS ATTR... | publish_interaction CLASS | subscribe_interaction CLASS
//   register CLASS NAME | delete NAME [TIME] | update NAME TIME|ro ATTR VALUE... |
//   update_big NAME TIME ATTR BYTES (a proxy payload of that many Base64 characters) | send CLASS TIME|ro PARAM
//   VALUE... regulate TIME LOOKAHEAD | constrain | advance TIME | sync_register LABEL | achieve LABEL tick SECONDS |
//   wait SECONDS TEXT (ticks until a printed line holds TEXT) | raw HEX (on a connection of its own) | sleep MS | quit
// Values take the escapes \0 \n \s (blank) \\ and \xHH.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rti/Connection.h"
#include "rti/NullFederateAmbassador.hh"
#include "rti/RTI.hh"
#include "rti/Wire.h"
#include "rti/fedtime.hh"

namespace {

// The line most recently printed; tickFor clears it and checks it after each tick, so only the
// last line a tick prints is matched.
std::string lastLine;

void Say(const std::string& line) {
  lastLine = line;
  std::cout << line << std::endl;
}

// Two lowercase hex digits per byte, e.g. bytes 0x00 0x41 give "0041"; an empty value gives "-" so
// every value stays one word on the output line.
std::string Hex(const char* p, RTI::ULong n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (RTI::ULong i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s.empty() ? "-" : s;
}

// A lone backslash at the end is kept as is, and an unknown escape yields its character, so "\\"
// gives one backslash; e.g. "a\sb" gives "a b" and "\x41" gives "A".
std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 >= v.size()) {
      out += v[i];
      continue;
    }
    const char c = v[++i];
    if (c == '0')
      out += '\0';
    else if (c == 'n')
      out += '\n';
    else if (c == 's')
      out += ' ';
    else if (c == 'x' && i + 2 < v.size()) {
      out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

class PeerAmbassador : public NullFederateAmbassador {
 public:
  std::map<RTI::ObjectHandle, std::string> names;

  void synchronizationPointRegistrationSucceeded(const char* l) override { Say(std::string("sync_ok ") + l); }
  void synchronizationPointRegistrationFailed(const char* l) override { Say(std::string("sync_failed ") + l); }
  void announceSynchronizationPoint(const char* l, const char* tag) override {
    Say(std::string("announce ") + l + " tag=" + tag);
  }
  void federationSynchronized(const char* l) override { Say(std::string("synchronized ") + l); }
  void discoverObjectInstance(RTI::ObjectHandle o, RTI::ObjectClassHandle c, const char* n) override {
    // Discovered names are recorded so that later reflect and remove lines show the name and not
    // the handle.
    names[o] = n;
    Say("discover " + std::string(n) + " class=" + std::to_string(c));
  }
  template <class Set>
  static std::string Values(const Set& s) {
    std::string out;
    for (RTI::ULong i = 0; i < s.size(); ++i) {
      RTI::ULong len = 0;
      const char* p = s.getValuePointer(i, len);
      out += " " + std::to_string(s.getHandle(i)) + "=" + Hex(p, len);
    }
    return out;
  }
  // Falls back to the handle number for an object that was never discovered, e.g. one this peer
  // registered itself.
  std::string Name(RTI::ObjectHandle o) { return names.count(o) ? names[o] : std::to_string(o); }
  void reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s,
                              const char* tag) override {
    Say("reflect " + Name(o) + " time=ro tag=" + tag + Values(s));
  }
  void reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s, const RTI::FedTime& t,
                              const char* tag, RTI::EventRetractionHandle) override {
    // The time is copied into an RTIfedTime to read its double; std::to_string prints six
    // decimals, e.g. 2.5 gives "2.500000".
    Say("reflect " + Name(o) + " time=" + std::to_string(RTIfedTime(t).getTime()) + " tag=" + tag + Values(s));
  }
  void receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                          const char* tag) override {
    Say("interaction " + std::to_string(c) + " time=ro tag=" + tag + Values(s));
  }
  void receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                          const RTI::FedTime& t, const char* tag, RTI::EventRetractionHandle) override {
    Say("interaction " + std::to_string(c) + " time=" + std::to_string(RTIfedTime(t).getTime()) + " tag=" + tag +
        Values(s));
  }
  void removeObjectInstance(RTI::ObjectHandle o, const char* tag) override { Say("remove " + Name(o) + " tag=" + tag); }
  void removeObjectInstance(RTI::ObjectHandle o, const RTI::FedTime&, const char* tag,
                            RTI::EventRetractionHandle) override {
    Say("remove " + Name(o) + " tag=" + tag);
  }
  void timeRegulationEnabled(const RTI::FedTime& t) override {
    Say("regulation_enabled " + std::to_string(RTIfedTime(t).getTime()));
  }
  void timeConstrainedEnabled(const RTI::FedTime& t) override {
    Say("constrained_enabled " + std::to_string(RTIfedTime(t).getTime()));
  }
  void timeAdvanceGrant(const RTI::FedTime& t) override { Say("grant " + std::to_string(RTIfedTime(t).getTime())); }
};

// Sends raw bytes on a connection of its own and reports whether the gateway closed it.
void Raw(const std::string& hex) {
  std::string bytes;
  // Reads two hex digits per byte; an odd final digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(RTI::GatewayPort()));
  inet_pton(AF_INET, RTI::GatewayHost().c_str(), &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return Say("raw error connect");
  }
  // MSG_NOSIGNAL makes a send on a closed socket return an error rather than raise SIGPIPE and end
  // the process.
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  pollfd p{fd, POLLIN, 0};
  bool closed = false;
  // At most 20 polls of 100 ms, about two seconds; end of stream or a receive error counts as
  // closed, while data received leaves the loop going.
  for (int i = 0; i < 20 && !closed; ++i) {
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) closed = true;
    }
  }
  close(fd);
  Say(closed ? "raw closed" : "raw open");
}

}  // namespace

int main() {
  // Made at the first command that needs it, so sleep, raw and quit run without one.
  std::unique_ptr<RTI::RTIambassador> rti;
  PeerAmbassador fa;
  std::map<std::string, RTI::ObjectHandle> objects;
  std::map<std::string, RTI::ObjectClassHandle> objectClassOf;
  std::string line;
  // With empty until, ticks for the whole time and returns true; otherwise returns true once the
  // text shows up in the last printed line, or false at the deadline.
  auto tickFor = [&](double seconds, const std::string& until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    lastLine.clear();
    while (std::chrono::steady_clock::now() < end) {
      rti->tick(0.01, 0.01);
      if (!until.empty() && lastLine.find(until) != std::string::npos) return true;
    }
    return until.empty();
  };
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // Blank lines and lines starting with # are skipped.
    if (cmd.empty() || cmd[0] == '#') continue;
    std::vector<std::string> a;
    for (std::string w; in >> w;) a.push_back(w);
    // A missing argument reads as empty, so std::stod or std::stoi on it throws and the catch
    // below prints an error line.
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    try {
      if (cmd == "quit") break;
      if (cmd == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg(0))));
        continue;
      }
      if (cmd == "raw") {
        Raw(arg(0));
        continue;
      }
      if (!rti) rti.reset(new RTI::RTIambassador());
      if (cmd == "create") {
        rti->createFederationExecution(arg(0).c_str(), arg(1).c_str());
      } else if (cmd == "destroy") {
        rti->destroyFederationExecution(arg(0).c_str());
      } else if (cmd == "join") {
        // Prints the handle join returns and skips the "ok" line.
        Say("joined " + std::to_string(rti->joinFederationExecution(arg(0).c_str(), arg(1).c_str(), &fa)));
        continue;
      } else if (cmd == "resign") {
        rti->resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
      } else if (cmd == "publish" || cmd == "subscribe") {
        const RTI::ObjectClassHandle c = rti->getObjectClassHandle(arg(0).c_str());
        std::unique_ptr<RTI::AttributeHandleSet> set(RTI::AttributeHandleSetFactory::create(1));
        for (size_t i = 1; i < a.size(); ++i) set->add(rti->getAttributeHandle(a[i].c_str(), c));
        if (cmd == "publish")
          rti->publishObjectClass(c, *set);
        else
          rti->subscribeObjectClassAttributes(c, *set);
      } else if (cmd == "publish_interaction") {
        rti->publishInteractionClass(rti->getInteractionClassHandle(arg(0).c_str()));
      } else if (cmd == "subscribe_interaction") {
        rti->subscribeInteractionClass(rti->getInteractionClassHandle(arg(0).c_str()));
      } else if (cmd == "register") {
        const RTI::ObjectClassHandle c = rti->getObjectClassHandle(arg(0).c_str());
        // Both maps are keyed by the given name: objects for later updates and deletes,
        // objectClassOf for looking up attribute handles.
        objects[arg(1)] = rti->registerObjectInstance(c, arg(1).c_str());
        objectClassOf[arg(1)] = c;
        Say("registered " + arg(1) + " " + std::to_string(objects[arg(1)]));
        continue;
      } else if (cmd == "delete") {
        // A second argument makes the delete timestamped; without it the delete is receive-order.
        if (a.size() > 1)
          rti->deleteObjectInstance(objects[arg(0)], RTIfedTime(std::stod(arg(1))), "peer");
        else
          rti->deleteObjectInstance(objects[arg(0)], "peer");
      } else if (cmd == "update") {
        std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(1));
        // Arguments from the third onward are taken as ATTR VALUE pairs; a name left without a
        // value is ignored, e.g. "update o ro x 1 y" sends only x.
        for (size_t i = 2; i + 1 < a.size(); i += 2) {
          const std::string v = Unescape(a[i + 1]);
          set->add(rti->getAttributeHandle(a[i].c_str(), objectClassOf[arg(0)]), v.data(),
                   static_cast<RTI::ULong>(v.size()));
        }
        if (arg(1) == "ro")
          rti->updateAttributeValues(objects[arg(0)], *set, "peer");
        else
          rti->updateAttributeValues(objects[arg(0)], *set, RTIfedTime(std::stod(arg(1))), "peer");
      } else if (cmd == "update_big") {
        // A proxy payload of BYTES Base64 characters that decode to zero bytes.
        std::string v = "Uuencode" + std::string(static_cast<size_t>(std::stoul(arg(3))) / 4 * 4, 'A');
        std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(1));
        // v is the prefix followed by BYTES rounded down to a multiple of four, e.g. 10 gives 8
        // 'A' characters.
        set->add(rti->getAttributeHandle(arg(2).c_str(), objectClassOf[arg(0)]), v.data(),
                 static_cast<RTI::ULong>(v.size()));
        // Always timestamped: a TIME of "ro" makes std::stod throw.
        rti->updateAttributeValues(objects[arg(0)], *set, RTIfedTime(std::stod(arg(1))), "peer");
      } else if (cmd == "send") {
        const RTI::InteractionClassHandle c = rti->getInteractionClassHandle(arg(0).c_str());
        std::unique_ptr<RTI::ParameterHandleValuePairSet> set(RTI::ParameterSetFactory::create(1));
        for (size_t i = 2; i + 1 < a.size(); i += 2) {
          const std::string v = Unescape(a[i + 1]);
          set->add(rti->getParameterHandle(a[i].c_str(), c), v.data(), static_cast<RTI::ULong>(v.size()));
        }
        // "ro" as TIME sends in receive order; anything else is parsed as the timestamp.
        if (arg(1) == "ro")
          rti->sendInteraction(c, *set, "peer");
        else
          rti->sendInteraction(c, *set, RTIfedTime(std::stod(arg(1))), "peer");
      } else if (cmd == "regulate") {
        rti->enableTimeRegulation(RTIfedTime(std::stod(arg(0))), RTIfedTime(std::stod(arg(1))));
      } else if (cmd == "constrain") {
        rti->enableTimeConstrained();
      } else if (cmd == "advance") {
        rti->timeAdvanceRequest(RTIfedTime(std::stod(arg(0))));
      } else if (cmd == "sync_register") {
        // Registered with an empty tag.
        rti->registerFederationSynchronizationPoint(arg(0).c_str(), "");
      } else if (cmd == "achieve") {
        rti->synchronizationPointAchieved(arg(0).c_str());
      } else if (cmd == "tick") {
        tickFor(std::stod(arg(0)), "");
      } else if (cmd == "wait") {
        std::string text;
        // The words of TEXT are rejoined with single spaces, since splitting the line merged runs
        // of blanks.
        for (size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
        if (!tickFor(std::stod(arg(0)), text)) {
          // The continue skips the "ok wait" line after a timeout.
          Say("timeout " + text);
          continue;
        }
      } else {
        Say("unknown command " + cmd);
        continue;
      }
      // Reached only by commands that print no result of their own; the others continue before
      // this.
      Say("ok " + cmd);
    } catch (const RTI::Exception& e) {
      // RTI exceptions print through their operator<< as "error Name: reason".
      std::ostringstream s;
      s << "error " << e;
      Say(s.str());
    } catch (const std::exception& e) {
      // Other standard exceptions, such as those from std::stod or std::stoi on a bad argument.
      Say(std::string("error ") + e.what());
    }
  }
  return 0;
}
