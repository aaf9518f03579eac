/*
 * Opens a named serial port at a checked baud rate. Reading settings, applying the rate and
 * setting timeouts run in order. A failed open or settings step logs, closes and leaves the object
 * unconnected. The destructor closes the port only when it is connected.
 */
#include "lua/SerialPortClass.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace {
const int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                          19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr int kDefaultBaud = 115200;
}  // namespace

bool SerialPortClass::IsStandardBaudRate(int baud) {
  for (int rate : kBaudRates)
    if (rate == baud) return true;
  return false;
}

SerialPortClass::SerialPortClass(const char* portName, int baudRate, int startUpMs) {
  // A null name becomes an empty string, which the open then reports as not available or failed.
  const std::string name = portName ? portName : "";
  if (!IsStandardBaudRate(baudRate)) {
    std::cout << "Serial: Not standart portBaudRate. Use CBR_115200 !!!" << std::flush;
    baudRate = kDefaultBaud;
  }
  // Only the Opened case goes on to the settings steps. The other two results return with
  // connected_ still false.
  switch (handle_.Open(name)) {
    case Platform::SerialPort::OpenResult::Opened:
      break;
    case Platform::SerialPort::OpenResult::NotAvailable:
      std::cout << "ERROR: Handle was not attached. Reason: " << name << " not available." << std::endl;
      return;
    case Platform::SerialPort::OpenResult::Failed:
      std::cout << "ERROR!!!" << std::flush;
      return;
  }
  if (!handle_.ReadSettings()) {
    std::cout << "failed to get current serial parameters!" << std::flush;
    handle_.Close();
    return;
  }
  if (!handle_.ApplySettings(static_cast<unsigned>(baudRate))) {
    std::cout << "ALERT: Could not set Serial Port parameters" << std::flush;
    handle_.Close();
    return;
  }
  // A timeout failure is only logged, and the port still counts as connected.
  if (!handle_.SetTimeouts()) std::cout << "Cann't SetCommTimeouts!" << std::endl;
  connected_ = true;
  // The wait happens only after a successful setup, so a failed open returns at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(startUpMs));
}

SerialPortClass::~SerialPortClass() {
  if (connected_) {
    connected_ = false;
    handle_.Close();
  }
}
