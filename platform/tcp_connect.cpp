// The -C link: the door connects to a host that listens on a local port for it.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/caller_link.h"
#include "platform/host.h"

namespace {

constexpr int kConnectMs = 10000;  // a host that waits for the door answers at once

// Waits for a non-blocking connect to finish; 0 or the errno it failed with.
int FinishConnect(int fd) {
  double end = MonotonicSeconds() + kConnectMs / 1000.0;
  for (;;) {
    int left = static_cast<int>((end - MonotonicSeconds()) * 1000);
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int err = 0;
    socklen_t size = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
    return err;
  }
}

// One address tried; the connected socket (blocking, as an inherited one is) or -1.
int ConnectOne(const addrinfo& address, int& err) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                  address.ai_protocol);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  err = connect(fd, address.ai_addr, address.ai_addrlen) == 0 ? 0 : errno;
  if (err == EINPROGRESS) err = FinishConnect(fd);
  if (err != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int ConnectTcp(const std::string& host, int port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int looked = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (looked != 0) {
    why = gai_strerror(looked);
    return -1;
  }
  int err = ENOENT;
  int fd = -1;
  for (addrinfo* address = found; address && fd < 0; address = address->ai_next) {
    fd = ConnectOne(*address, err);
  }
  freeaddrinfo(found);
  if (fd < 0) why = std::strerror(err);
  return fd;
}
