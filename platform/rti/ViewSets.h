// Value sets over values held elsewhere: the sets a reflection or a received interaction hands
// its callback, made over the delivered message without copying a value. Private to the RTI.
#pragma once

#include "rti/RTI.hh"
#include "rti/Wire.h"

namespace RTI {

AttributeHandleValuePairSet* ViewedAttributeSet(const RTIwire::Views& values);
ParameterHandleValuePairSet* ViewedParameterSet(const RTIwire::Views& values);

}  // namespace RTI
