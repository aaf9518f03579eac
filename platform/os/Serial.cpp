// termios2 (any baud rate through BOTHER) lives in <asm/termbits.h>, which cannot share a
// translation unit with <termios.h>; this file uses only the former.
#include "os/Serial.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Platform {

namespace {
constexpr unsigned char kEndOfFile = 0x04;

// The number of "COMn" (n >= 1), or 0 when the name is not of that form.
int ComNumber(const std::string& name) {
  std::string rest = name;
  if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
  if (rest.size() < 4 || strncasecmp(rest.c_str(), "COM", 3) != 0) return 0;
  int n = 0;
  for (size_t i = 3; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9' || n > 100000) return 0;
    n = n * 10 + (rest[i] - '0');
  }
  return n;
}
}  // namespace

std::string SerialDevicePath(const std::string& portName) {
  const int n = ComNumber(portName);
  if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  return portName;
}

SerialPort::~SerialPort() { Close(); }

SerialPort::OpenResult SerialPort::Open(const std::string& portName) {
  Close();
  // Non-blocking so that a modem line without carrier cannot hold up the open.
  fd_ = ::open(SerialDevicePath(portName).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    return (e == ENOENT || e == ENODEV || e == ENXIO) ? OpenResult::NotAvailable : OpenResult::Failed;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  // No sharing while this process holds the port (a terminal only; others ignore it).
  ::ioctl(fd_, TIOCEXCL);
  return OpenResult::Opened;
}

bool SerialPort::ReadSettings() {
  if (fd_ < 0) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  struct termios2 tio;
  return ::ioctl(fd_, TCGETS2, &tio) == 0;
}

bool SerialPort::ApplySettings(unsigned baud) {
  struct termios2 tio;
  if (fd_ < 0 || ::ioctl(fd_, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~(CBAUD | CSIZE | PARENB | CSTOPB);
  tio.c_cflag |= BOTHER | CS8 | CREAD | CLOCAL;
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  tio.c_cc[VEOF] = kEndOfFile;
  if (::ioctl(fd_, TCSETS2, &tio) != 0) return false;
  // The driver accepts a request when any part of it applied, so compare what it kept.
  struct termios2 back;
  if (::ioctl(fd_, TCGETS2, &back) != 0) return false;
  const bool same = (back.c_cflag & CSIZE) == CS8 && !(back.c_cflag & (PARENB | CSTOPB)) && back.c_ospeed == baud &&
                    back.c_ispeed == baud && back.c_cc[VEOF] == kEndOfFile;
  if (!same) return false;
  // Raising DTR restarts boards that listen to it; a line without modem control has none.
  int dtr = TIOCM_DTR;
  ::ioctl(fd_, TIOCMBIS, &dtr);
  return true;
}

bool SerialPort::SetTimeouts() {
  struct termios2 tio;
  if (fd_ < 0 || ::ioctl(fd_, TCGETS2, &tio) != 0) return false;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return ::ioctl(fd_, TCSETS2, &tio) == 0;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // The exclusive flag outlives this descriptor while another process holds the terminal.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace Platform
