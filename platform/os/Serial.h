// A serial port, opened and configured in the steps the player takes on its home platform
// (open, read the settings, apply them, set the time-outs, close).
#pragma once

#include <string>

namespace Platform {

// "COMn" and "\\.\COMn", in any case, name /dev/ttyS(n-1); anything else is a path as given.
std::string SerialDevicePath(const std::string& portName);

class SerialPort {
 public:
  enum class OpenResult { Opened, NotAvailable, Failed };

  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port for reading and writing, for this process alone.
  OpenResult Open(const std::string& portName);
  // True when the opened file is a terminal whose settings can be read.
  bool ReadSettings();
  // baud with 8 data bits, no parity, one stop bit, DTR raised, end-of-file character 0x04;
  // everything else as read. True only when the port reads the settings back as given.
  bool ApplySettings(unsigned baud);
  // Reads return at once with whatever is buffered.
  bool SetTimeouts();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace Platform
