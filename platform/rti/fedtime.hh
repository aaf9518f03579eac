// The logical time of our RTI: a double.
#pragma once

#include "RTI.hh"

class RTIfedTime : public RTI::FedTime {
 public:
  RTIfedTime();
  RTIfedTime(const RTI::Double& time);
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
  RTIfedTime& operator=(const RTIfedTime& other);
  int encodedLength() const override;
  void encode(char* buffer) const override;
  int getPrintableLength() const override;
  void getPrintableString(char* out) override;

  RTI::Double getTime() const { return time_; }

 private:
  RTI::Double time_;
};
