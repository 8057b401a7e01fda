/*
 * Queues posted requests under a mutex for a worker thread, which runs them one at a time as
 * blocking libcurl transfers. perform turns the outcome into a response that holds either a
 * failure or a status with a body, and run posts the completion with it to the main queue. The
 * mutex guards the jobs, the CA path and the stopping flag. The abort flag is atomic instead,
 * because the transfer reads it while no lock is held.
 */
#include "platform/social/curl_transport.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/host/main_queue.h"

namespace Vesk::Platform {

namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTotalTimeoutSeconds = 60;

// libcurl's global set-up has to come before the first handle, and once serves the whole process
// however many transports are made.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string body;
  bool tooLarge = false;
  const std::atomic<bool>* abort = nullptr;
};

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
  auto* transfer = static_cast<Transfer*>(userdata);
  const size_t length = size * count;
  // Tested before the append, so the body never passes the limit: 1048576 bytes are accepted, one
  // more ends the transfer.
  if (transfer->body.size() + length > CurlTransport::kMaxResponseBytes) {
    transfer->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  transfer->body.append(data, length);
  return length;
}

// libcurl calls this during the transfer; a nonzero return ends it with CURLE_ABORTED_BY_CALLBACK.
int checkAbort(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(userdata)->abort->load() ? 1 : 0;
}

SocialError transportError(int32_t code, std::string description) {
  return SocialError{kTransportErrorDomain, code, std::move(description)};
}

}  // namespace

CurlTransport::CurlTransport(MainQueue& queue) : completions(queue) {
  initialiseCurlOnce();
  worker = std::thread([this] { run(); });
}

CurlTransport::~CurlTransport() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // Changed under the mutex, so the worker cannot miss the notify between testing its condition
    // and going to sleep.
    stopping = true;
    jobs.clear();
  }
  // Without this the join below could wait for the running transfer's own timeout, up to 60
  // seconds.
  abortRunning = true;
  wake.notify_all();
  worker.join();
}

void CurlTransport::post(HttpRequest request, Completion completion) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // The job takes a copy of the CA path, so a later setCaFile leaves requests already queued as
    // they were.
    jobs.push_back(Job{std::move(request), std::move(completion), caFile});
  }
  wake.notify_one();
}

void CurlTransport::setCaFile(std::string path) {
  const std::lock_guard<std::mutex> lock(mutex);
  caFile = std::move(path);
}

void CurlTransport::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (stopping) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // Runs without the lock, so post can go on queueing meanwhile. Copies of the lambda posted
    // below share this one response.
    auto response = std::make_shared<HttpResponse>(perform(job));
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // A transfer that the destructor cut short ends here, and its completion is dropped with the
      // job.
      if (stopping) return;
    }
    completions.post([completion = std::move(job.completion), response] { completion(*response); });
  }
}

HttpResponse CurlTransport::perform(const Job& job) {
  HttpResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    response.failure = transportError(CURLE_FAILED_INIT, "could not start a request");
    return response;
  }

  curl_slist* headerList = nullptr;
  for (const auto& [name, value] : job.request.headers) {
    // On failure the append returns null and leaves the old list intact, so headerList must keep
    // its value to be freed.
    curl_slist* grown = curl_slist_append(headerList, (name + ": " + value).c_str());
    if (grown == nullptr) {
      curl_slist_free_all(headerList);
      response.failure = transportError(CURLE_OUT_OF_MEMORY, "out of memory");
      return response;
    }
    headerList = grown;
  }
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList, &curl_slist_free_all);

  Transfer transfer;
  transfer.abort = &abortRunning;

  char errorText[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_URL, job.request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!job.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, job.caFile.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // With the length given, a body that contains zero bytes is sent whole. libcurl does not copy
  // the POSTFIELDS data, so the job must outlive the transfer.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.request.body.size()));
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, job.request.body.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default, and checkAbort would then not run.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkAbort);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode result = curl_easy_perform(handle);
  // Tested before the result, which is a plain write error in this case and would hide the reason.
  if (transfer.tooLarge) {
    response.failure = transportError(CURLE_WRITE_ERROR, "the answer is longer than the limit");
    return response;
  }
  if (result != CURLE_OK) {
    response.failure = transportError(result, errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    return response;
  }
  // An HTTP error such as 401 also gets here: it is reported as a status, not as a failure.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int32_t>(status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace Vesk::Platform
