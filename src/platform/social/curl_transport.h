// HTTPS requests through libcurl on one worker thread, one request after the
// other. Only https:// addresses are fetched, redirects are not followed, and
// the server's certificate and host name are always verified (against the
// system's certificates, or a CA file set for tests). Completions are posted
// to the main queue given at construction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/social/http_transport.h"

namespace Vesk::Platform {

class MainQueue;

class CurlTransport final : public HttpTransport {
 public:
  // completions: borrowed; must outlive the transport.
  explicit CurlTransport(MainQueue& completions);
  // Aborts a running request and waits for the worker; completions of
  // requests that had not finished are not posted.
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void post(HttpRequest request, Completion completion) override;

  // Trust only the certificates in this PEM file (tests); empty: the system's.
  // Applies to requests posted afterwards.
  void setCaFile(std::string path);

  // Answers longer than this fail, so a hostile server cannot fill memory.
  static constexpr std::size_t kMaxResponseBytes = 1 << 20;

 private:
  struct Job {
    HttpRequest request;
    Completion completion;
    std::string caFile;
  };

  void run();
  HttpResponse perform(const Job& job);

  MainQueue& completions;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::string caFile;
  bool stopping = false;
  // Set by the destructor; the progress hook of the running request polls it.
  std::atomic<bool> abortRunning{false};
  std::thread worker;
};

}  // namespace Vesk::Platform
