// An HTTPS server on 127.0.0.1 for tests, on a port the system picks. At start
// it makes a key and a self-signed certificate for 127.0.0.1 and writes the
// certificate (PEM) where the test says, so a client can trust exactly it.
// One connection at a time: it reads one request, records it, and sends what
// the handler answers (or drops the connection unanswered), then closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Vesk::Platform {

class LocalHttpsServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name (case-blind); empty when there is none.
    std::string header(const std::string& name) const;
  };
  struct Reply {
    int status = 200;
    std::string body;
    // Close the connection without an answer.
    bool drop = false;
  };
  using Handler = std::function<Reply(const Request&)>;

  // Throws std::runtime_error when the key, the certificate or the socket
  // cannot be made. The handler runs on the server's thread.
  LocalHttpsServer(const std::string& certificateFile, Handler handler);
  // Stops listening and waits for the server's thread.
  ~LocalHttpsServer();
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  uint16_t port() const { return listenPort; }
  // "127.0.0.1:" and the port.
  std::string hostAndPort() const;
  // Copies of every request read, oldest first.
  std::vector<Request> requests() const;

 private:
  void serve();
  void serveConnection(int connection);

  Handler handler;
  void* context = nullptr;  // SSL_CTX
  int listener = -1;
  uint16_t listenPort = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<Request> received;
  std::thread thread;
};

}  // namespace Vesk::Platform
