// Connects to 127.0.0.1:<port>, sends "ping\n" and expects "pong\n" back.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: winsock_probe PORT\n");
    return 2;
  }
  WSADATA wsa;
  // Each failing step has its own exit code, 3 to 7.
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 3;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return 4;
  // Winsock takes this timeout as a DWORD of milliseconds; it limits each recv, not the whole
  // exchange.
  DWORD timeoutMs = 10000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "connect failed: %d\n", WSAGetLastError());
    return 5;
  }
  if (send(s, "ping\n", 5, 0) != 5) return 6;
  char buf[16] = {};
  int got = 0;
  // TCP may split the answer: "po" then "ng\n" takes got from 2 to 5. Leaving out the last byte of
  // the zeroed buffer keeps it terminated for strcmp. A close, error or timeout ends the loop
  // short, which the length check reports as 7.
  while (got < 5) {
    int n = recv(s, buf + got, static_cast<int>(sizeof buf - 1 - got), 0);
    if (n <= 0) break;
    got += n;
  }
  closesocket(s);
  WSACleanup();
  if (got != 5 || std::strcmp(buf, "pong\n") != 0) {
    std::fprintf(stderr, "unexpected answer (%d bytes)\n", got);
    return 7;
  }
  return 0;
}
