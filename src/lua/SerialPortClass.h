// The serial port test of the script: opens and configures a port, and closes it again.
#pragma once

#include <string>

#include "os/Serial.h"

class SerialPortClass {
 public:
  // The pause after a successful open, in which a board that resets on DTR starts up.
  static constexpr int kStartUpMs = 2000;

  SerialPortClass(const char* portName, int baudRate, int startUpMs = kStartUpMs);
  ~SerialPortClass();
  SerialPortClass(const SerialPortClass&) = delete;
  SerialPortClass& operator=(const SerialPortClass&) = delete;

  bool IsConnected() const { return connected_; }

  // Rates the port accepts; any other is replaced by 115200.
  static bool IsStandardBaudRate(int baud);

 private:
  Platform::SerialPort handle_;
  bool connected_ = false;
};
