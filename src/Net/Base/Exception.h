// Errors of the second federate layer: the message is the class name, ": " and a detail.
#pragma once

#include <exception>
#include <string>

namespace Base {

class Exception : public std::exception {
 public:
  Exception(const std::string& className, const std::string& detail) : message_(className + ": " + detail) {}
  ~Exception() override {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Prints the error's message as one line on standard output and ends the player with code 1
// through the normal exit path, so the federate still resigns.
[[noreturn]] void EndWithNetError(const std::exception& error);

}  // namespace Base

namespace Net {

#define DRAVIK_NET_ERROR(Name)                                                   \
  class Name : public Base::Exception {                                          \
   public:                                                                       \
    explicit Name(const std::string& detail) : Base::Exception(#Name, detail) {} \
  };

DRAVIK_NET_ERROR(NetFederateErrorCreate)
DRAVIK_NET_ERROR(NetFederateErrorFindObjectClass)
DRAVIK_NET_ERROR(NetFederateErrorFindObjectAttribute)
DRAVIK_NET_ERROR(NetFederateErrorObjectAlreadyCreated)
DRAVIK_NET_ERROR(NetFederateErrorFindObject)
DRAVIK_NET_ERROR(NetFederateErrorFindAttribute)
DRAVIK_NET_ERROR(NetFederateErrorOwnership)
DRAVIK_NET_ERROR(NetClassAlreadyCreated)
DRAVIK_NET_ERROR(NetClassAttributeAlreadyCreated)

#undef DRAVIK_NET_ERROR

}  // namespace Net
