// Errors of the second federate layer, each named after what failed.
#pragma once

#include <string>

#include "base/Exception.h"

namespace Net {

// Each use declares a class whose what() reads its own name, then ": " and the detail, so
// NetFederateErrorFindObject("car") reads "NetFederateErrorFindObject: car".
#define DRAVIK_NET_ERROR(Name)                                                   \
  class Name : public Base::Exception {                                          \
   public:                                                                       \
    explicit Name(const std::string& detail) : Base::Exception(#Name, detail) {} \
  };

// Federate and Classes raise these; the macro is undefined after the list so its name goes no
// further than this header.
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
