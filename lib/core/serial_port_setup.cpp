#include <termios.h>

#include "vlibc/errstate.h"
#include "vlibc/file.h"

int VLIBCSerialPortSetup(int fd) {
  if (fd < 0) {
    VLIBCErrSet(VLIBC_ERR_BAD_PARAM, "serial_port_setup");
    return -1;
  }
  struct termios tio {};
  if (::tcgetattr(fd, &tio) != 0) tio = termios{};
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  tio.c_lflag = 0;
  tio.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // Settings that did not take are no success.
  return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : -1;
}
