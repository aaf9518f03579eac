// The time class, a library of its own (libFedTime) as in every HLA 1.3 RTI.
#include "rti/fedtime.hh"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "rti/RTI.hh"

using RTI::Boolean;
using RTI::RTI_FALSE;
using RTI::RTI_TRUE;

namespace {
// A FedTime of any other concrete type reads as 0.0 in every operator below.
double TimeOf(const RTI::FedTime& t) {
  const RTIfedTime* f = dynamic_cast<const RTIfedTime*>(&t);
  return f ? f->getTime() : 0.0;
}
Boolean B(bool b) { return b ? RTI_TRUE : RTI_FALSE; }
// What setEpsilon holds: the smallest positive double. Adding it (or taking it away) moves a
// time to the next representable double, so "the next instant" after T always differs from T;
// a fixed step such as DBL_EPSILON vanishes in every T from 2 on.
constexpr double kEpsilon = std::numeric_limits<double>::denorm_min();
// Only an operand exactly equal to the setEpsilon value takes the nextafter path; any other step
// is plain addition. Example: 2.0 plus an epsilon time becomes 2.0000000000000004, where 2.0 +
// denorm_min would round back to 2.0.
double Step(double t, double by, double sign) {
  if (by == kEpsilon) return std::nextafter(t, sign * std::numeric_limits<double>::infinity());
  return t + sign * by;
}
}  // namespace

RTIfedTime::RTIfedTime() : time_(0.0) {}
RTIfedTime::RTIfedTime(const RTI::Double& time) : time_(time) {}
// The value is read through TimeOf, so a source of another class starts at 0.0.
RTIfedTime::RTIfedTime(const RTI::FedTime& time) : time_(TimeOf(time)) {}
RTIfedTime::RTIfedTime(const RTIfedTime& time) : RTI::FedTime(), time_(time.time_) {}
RTIfedTime::~RTIfedTime() {}
void RTIfedTime::setZero() { time_ = 0.0; }
// -0.0 also counts as zero, since it compares equal to 0.0.
Boolean RTIfedTime::isZero() { return B(time_ == 0.0); }
void RTIfedTime::setEpsilon() { time_ = kEpsilon; }
void RTIfedTime::setPositiveInfinity() { time_ = std::numeric_limits<double>::infinity(); }
// Only +infinity counts; -infinity and NaN do not.
Boolean RTIfedTime::isPositiveInfinity() { return B(time_ == std::numeric_limits<double>::infinity()); }
RTI::FedTime& RTIfedTime::operator+=(const RTI::FedTime& other) {
  time_ = Step(time_, TimeOf(other), 1.0);
  return *this;
}
RTI::FedTime& RTIfedTime::operator-=(const RTI::FedTime& other) {
  // With an epsilon operand this steps to the next lower double instead.
  time_ = Step(time_, TimeOf(other), -1.0);
  return *this;
}
Boolean RTIfedTime::operator<=(const RTI::FedTime& other) const { return B(time_ <= TimeOf(other)); }
Boolean RTIfedTime::operator<(const RTI::FedTime& other) const { return B(time_ < TimeOf(other)); }
Boolean RTIfedTime::operator>=(const RTI::FedTime& other) const { return B(time_ >= TimeOf(other)); }
Boolean RTIfedTime::operator>(const RTI::FedTime& other) const { return B(time_ > TimeOf(other)); }
Boolean RTIfedTime::operator==(const RTI::FedTime& other) const { return B(time_ == TimeOf(other)); }
RTI::FedTime& RTIfedTime::operator=(const RTI::FedTime& other) {
  time_ = TimeOf(other);
  return *this;
}
RTIfedTime& RTIfedTime::operator=(const RTIfedTime& other) {
  time_ = other.time_;
  return *this;
}
Boolean RTIfedTime::operator==(const RTI::Double& other) const { return B(time_ == other); }
Boolean RTIfedTime::operator!=(const RTI::FedTime& other) const { return B(time_ != TimeOf(other)); }
Boolean RTIfedTime::operator!=(const RTI::Double& other) const { return B(time_ != other); }
Boolean RTIfedTime::operator<=(const RTI::Double& other) const { return B(time_ <= other); }
Boolean RTIfedTime::operator<(const RTI::Double& other) const { return B(time_ < other); }
Boolean RTIfedTime::operator>=(const RTI::Double& other) const { return B(time_ >= other); }
Boolean RTIfedTime::operator>(const RTI::Double& other) const { return B(time_ > other); }
RTI::FedTime& RTIfedTime::operator=(const RTI::Double& other) {
  time_ = other;
  return *this;
}
// Going through the FedTime overload keeps the epsilon rule for plain doubles too: adding the
// smallest positive double steps to the next double instead of vanishing.
RTI::FedTime& RTIfedTime::operator+=(const RTI::Double& other) { return *this += RTIfedTime(other); }
RTI::FedTime& RTIfedTime::operator-=(const RTI::Double& other) { return *this -= RTIfedTime(other); }
// Multiplication and division have no epsilon case; an epsilon operand is just a tiny double here.
RTI::FedTime& RTIfedTime::operator*=(const RTI::FedTime& other) { return *this *= TimeOf(other); }
RTI::FedTime& RTIfedTime::operator*=(const RTI::Double& other) {
  time_ *= other;
  return *this;
}
RTI::FedTime& RTIfedTime::operator/=(const RTI::FedTime& other) { return *this /= TimeOf(other); }
RTI::FedTime& RTIfedTime::operator/=(const RTI::Double& other) {
  time_ /= other;
  return *this;
}
RTIfedTime RTIfedTime::operator+(const RTI::FedTime& other) const { return *this + TimeOf(other); }
// Works through += on a copy, so + and - share its epsilon stepping.
RTIfedTime RTIfedTime::operator+(const RTI::Double& other) const {
  RTIfedTime t(*this);
  t += other;
  return t;
}
RTIfedTime RTIfedTime::operator-(const RTI::FedTime& other) const { return *this - TimeOf(other); }
RTIfedTime RTIfedTime::operator-(const RTI::Double& other) const {
  RTIfedTime t(*this);
  t -= other;
  return t;
}
RTIfedTime RTIfedTime::operator*(const RTI::FedTime& other) const { return RTIfedTime(time_ * TimeOf(other)); }
RTIfedTime RTIfedTime::operator*(const RTI::Double& other) const { return RTIfedTime(time_ * other); }
RTIfedTime RTIfedTime::operator/(const RTI::FedTime& other) const { return RTIfedTime(time_ / TimeOf(other)); }
RTIfedTime RTIfedTime::operator/(const RTI::Double& other) const { return RTIfedTime(time_ / other); }
// A double on the left is first made an RTIfedTime, then the member operator does the work,
// epsilon rule included.
RTIfedTime operator+(const RTI::Double& left, const RTI::FedTime& right) { return RTIfedTime(left) + right; }
RTIfedTime operator-(const RTI::Double& left, const RTI::FedTime& right) { return RTIfedTime(left) - right; }
RTIfedTime operator*(const RTI::Double& left, const RTI::FedTime& right) { return RTIfedTime(left) * right; }
RTIfedTime operator/(const RTI::Double& left, const RTI::FedTime& right) { return RTIfedTime(left) / right; }
std::ostream& operator<<(std::ostream& out, const RTI::FedTime& time) { return out << TimeOf(time); }

// The encoding is the double's raw bytes, sizeof(double) of them. decode reads back the same
// layout, so both ends must share byte order and double format.
int RTIfedTime::encodedLength() const { return sizeof(double); }
void RTIfedTime::encode(char* buffer) const { std::memcpy(buffer, &time_, sizeof(double)); }
// snprintf with a null buffer returns the length needed, and +1 leaves room for the terminating
// zero. Example: 1234567.0 prints as 1.23457e+06 under %g, 11 characters, so the result is 12.
int RTIfedTime::getPrintableLength() const { return std::snprintf(nullptr, 0, "%g", time_) + 1; }
// out must hold getPrintableLength() bytes; the length is recomputed here with the same format, so
// the two calls agree.
void RTIfedTime::getPrintableString(char* out) { std::snprintf(out, getPrintableLength(), "%g", time_); }

// Returns a new object that the caller owns.
RTI::FedTime* RTI::FedTimeFactory::makeZero() { return new RTIfedTime(0.0); }
// buf must hold encodedLength() bytes written by encode. Copying with memcpy avoids reading a
// double from a possibly unaligned address.
RTI::FedTime* RTI::FedTimeFactory::decode(const char* buf) {
  double t = 0.0;
  std::memcpy(&t, buf, sizeof t);
  return new RTIfedTime(t);
}
