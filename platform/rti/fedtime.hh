// The logical time of our RTI: a double.
#pragma once

#include "RTI.hh"

// A FedTime whose whole state is the double time_, read through getTime.
class RTIfedTime : public RTI::FedTime {
 public:
  RTIfedTime();
  RTIfedTime(const RTI::Double& time);
  // Lets code take any FedTime and read its value, as the peer's callbacks do with
  // RTIfedTime(t).getTime().
  RTIfedTime(const RTI::FedTime& time);
  RTIfedTime(const RTIfedTime& time);
  ~RTIfedTime() override;

  void setZero() override;
  RTI::Boolean isZero() override;
  void setEpsilon() override;
  void setPositiveInfinity() override;
  RTI::Boolean isPositiveInfinity() override;
  RTI::FedTime& operator+=(const RTI::FedTime& other) override;
  RTI::FedTime& operator-=(const RTI::FedTime& other) override;
  RTI::Boolean operator<=(const RTI::FedTime& other) const override;
  RTI::Boolean operator<(const RTI::FedTime& other) const override;
  RTI::Boolean operator>=(const RTI::FedTime& other) const override;
  RTI::Boolean operator>(const RTI::FedTime& other) const override;
  RTI::Boolean operator==(const RTI::FedTime& other) const override;
  RTI::FedTime& operator=(const RTI::FedTime& other) override;
  // An assignment between two RTIfedTime values, beside the FedTime one that overrides the base,
  // and the one declared below that takes a plain number.
  RTIfedTime& operator=(const RTIfedTime& other);
  int encodedLength() const override;
  void encode(char* buffer) const override;
  int getPrintableLength() const override;
  void getPrintableString(char* out) override;

  RTI::Double getTime() const { return time_; }

  // The standard's operators with plain numbers and between times.
  RTI::Boolean operator==(const RTI::Double& other) const;
  RTI::Boolean operator!=(const RTI::FedTime& other) const;
  RTI::Boolean operator!=(const RTI::Double& other) const;
  RTI::Boolean operator<=(const RTI::Double& other) const;
  RTI::Boolean operator<(const RTI::Double& other) const;
  RTI::Boolean operator>=(const RTI::Double& other) const;
  RTI::Boolean operator>(const RTI::Double& other) const;
  RTI::FedTime& operator=(const RTI::Double& other);
  RTI::FedTime& operator+=(const RTI::Double& other);
  RTI::FedTime& operator-=(const RTI::Double& other);
  RTI::FedTime& operator*=(const RTI::FedTime& other);
  RTI::FedTime& operator*=(const RTI::Double& other);
  RTI::FedTime& operator/=(const RTI::FedTime& other);
  RTI::FedTime& operator/=(const RTI::Double& other);
  // The binary operators return a new RTIfedTime by value and leave both operands unchanged.
  RTIfedTime operator+(const RTI::FedTime& other) const;
  RTIfedTime operator+(const RTI::Double& other) const;
  RTIfedTime operator-(const RTI::FedTime& other) const;
  RTIfedTime operator-(const RTI::Double& other) const;
  RTIfedTime operator*(const RTI::FedTime& other) const;
  RTIfedTime operator*(const RTI::Double& other) const;
  RTIfedTime operator/(const RTI::FedTime& other) const;
  RTIfedTime operator/(const RTI::Double& other) const;
  friend std::ostream& operator<<(std::ostream& out, const RTI::FedTime& time);

 private:
  RTI::Double time_;
};

// Free operators with the plain number on the left, so 2.0 + t compiles as well as t + 2.0.
RTIfedTime operator+(const RTI::Double& left, const RTI::FedTime& right);
RTIfedTime operator-(const RTI::Double& left, const RTI::FedTime& right);
RTIfedTime operator*(const RTI::Double& left, const RTI::FedTime& right);
RTIfedTime operator/(const RTI::Double& left, const RTI::FedTime& right);
// Writes the time as a number.
std::ostream& operator<<(std::ostream& out, const RTI::FedTime& time);
