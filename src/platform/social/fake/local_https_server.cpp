/*
 * Does its set-up in the constructor, in order: key, certificate, certificate file, TLS context,
 * listening socket, then the thread. The thread polls for connections and takes each through
 * handshake, reading, recording, handler and answer before it accepts the next. The mutex guards
 * just the list of recorded requests, which the test's thread reads through copies. The stopping
 * flag is atomic and ends the loop at its next check.
 */
#include "platform/social/fake/local_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace Vesk::Platform {

namespace {

// Turns an OpenSSL free function into a deleter type, so the owning pointers need not store a
// function pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("local HTTPS server: ") + what);
}

// Subject and issuer are the same certificate here, as it signs itself. X509_add_ext stores a
// copy, so the extension is freed in either case, and before the check, as a throw would otherwise
// leak it.
void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr, "certificate extension");
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  require(added == 1, "certificate extension");
}

// A self-signed P-256 certificate for 127.0.0.1, valid from an hour ago for a day.
CertificatePtr makeCertificate(EVP_PKEY* key) {
  CertificatePtr certificate(X509_new());
  require(certificate != nullptr, "certificate");
  X509* x = certificate.get();
  // Versions count from zero, so 2 means X.509 v3, which the extensions below need.
  require(X509_set_version(x, 2) == 1, "certificate version");
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  require(X509_set_pubkey(x, key) == 1, "certificate key");
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                             -1, 0);
  // An issuer equal to the subject marks the certificate as self-signed.
  require(X509_set_issuer_name(x, name) == 1, "certificate issuer");
  addExtension(x, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(x, NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(x, NID_ext_key_usage, "serverAuth");
  // A client that connects by IP address checks it against an IP entry here, not a DNS one.
  addExtension(x, NID_subject_alt_name, "IP:127.0.0.1");
  // Comes last because the signature covers the fields and extensions set above; the call returns
  // the signature's size, or 0 on failure.
  require(X509_sign(x, key, EVP_sha256()) > 0, "certificate signature");
  return certificate;
}

// Other codes get a placeholder phrase, since HTTP clients go by the number.
const char* reasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::string LocalHttpsServer::Request::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

LocalHttpsServer::LocalHttpsServer(const std::string& certificateFile, Handler onRequest)
    : handler(std::move(onRequest)) {
  // A client that goes away mid-answer must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  const KeyPtr key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key");
  const CertificatePtr certificate = makeCertificate(key.get());
  {
    FILE* out = std::fopen(certificateFile.c_str(), "w");
    require(out != nullptr, "certificate file");
    const int written = PEM_write_X509(out, certificate.get());
    // fclose is called first in the test, so the file is closed even when the write failed, and an
    // error on flushing counts too.
    require(std::fclose(out) == 0 && written == 1, "certificate file");
  }

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  require(ctx != nullptr, "TLS context");
  context = ctx;
  // The context takes its own references, so key and certificate can be released when the
  // constructor ends.
  require(SSL_CTX_use_certificate(ctx, certificate.get()) == 1 && SSL_CTX_use_PrivateKey(ctx, key.get()) == 1,
          "TLS key");

  listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(listener >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port; getsockname below reads back which one it gave.
  address.sin_port = 0;
  require(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  require(::listen(listener, 8) == 0, "listen");
  socklen_t length = sizeof address;
  require(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0, "port");
  listenPort = ntohs(address.sin_port);

  // Started last, once the members that serve uses are ready. The socket already listens, so a
  // client that connects before the thread runs waits in the backlog.
  thread = std::thread([this] { serve(); });
}

LocalHttpsServer::~LocalHttpsServer() {
  stopping = true;
  // The join comes before the close and the free, because the thread uses the listener and the
  // context until it ends.
  if (thread.joinable()) thread.join();
  if (listener >= 0) ::close(listener);
  SSL_CTX_free(static_cast<SSL_CTX*>(context));
}

std::string LocalHttpsServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(listenPort); }

std::vector<LocalHttpsServer::Request> LocalHttpsServer::requests() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return received;
}

void LocalHttpsServer::serve() {
  while (!stopping) {
    pollfd waiting{listener, POLLIN, 0};
    // Wakes every 20 ms without a client, so an idle server notices stopping soon.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Five seconds for one receive or send, so a silent client cannot hold the thread, and the
    // destructor's join, for good.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    serveConnection(connection);
    ::close(connection);
  }
}

void LocalHttpsServer::serveConnection(int connection) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context));
  if (ssl == nullptr) return;
  // Frees the TLS state on each return below; the socket stays open, as SSL_set_fd does not hand
  // it over, and serve closes it.
  const std::unique_ptr<SSL, Deleter<SSL, SSL_free>> owned(ssl);
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) != 1) {
    // OpenSSL's error queue belongs to the thread, so leftovers would be seen by the next
    // connection.
    ERR_clear_error();
    return;
  }

  // Read the head, then as many body bytes as Content-Length says.
  std::string data;
  char chunk[4096];
  std::size_t headEnd = std::string::npos;
  // Searches the gathered data, not the latest chunk, so a blank line split between two reads is
  // still found.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const int got = SSL_read(ssl, chunk, sizeof chunk);
    if (got <= 0) return;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  Request request;
  const std::string head = data.substr(0, headEnd);
  std::size_t lineStart = 0;
  bool first = true;
  // For "POST /a HTTP/1.1\r\nHost: x" (25 characters) the first line ends at 16 and the next
  // starts at 18. That one has no line break, so it ends at 25, and lineStart becomes 27, which
  // ends the loop.
  while (lineStart <= head.size()) {
    std::size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      first = false;
      const std::size_t space = line.find(' ');
      const std::size_t secondSpace = line.find(' ', space + 1);
      request.method = line.substr(0, space);
      // In "POST /a HTTP/1.1" the spaces are at 4 and 7, so the path is the 2 characters from 5:
      // "/a".
      request.path = line.substr(space + 1, secondSpace - space - 1);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
  }
  // A missing header gives an empty string, which strtoul reads as 0, so no more is awaited.
  const std::size_t bodyLength = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
  // The last read may have brought the start of the body along; 4 skips the blank line's
  // "\r\n\r\n".
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < bodyLength) {
    const int got = SSL_read(ssl, chunk, sizeof chunk);
    // A body that ends early or times out leaves no record and gets no answer.
    if (got <= 0) return;
    request.body.append(chunk, static_cast<std::size_t>(got));
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // Recorded before the handler runs, so a client that has its answer finds the request in
    // requests(), and dropped requests are listed too. The lock is gone by then, so the handler
    // may call requests() itself.
    received.push_back(request);
  }
  // Without a handler the default reply goes out: status 200 and an empty body.
  const Reply reply = handler ? handler(request) : Reply{};
  if (reply.drop) return;

  const std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) +
                             "\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  // The closing TLS message is sent just after a successful write, since SSL_shutdown must not
  // follow a fatal error.
  if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) > 0) SSL_shutdown(ssl);
  ERR_clear_error();
}

}  // namespace Vesk::Platform
