/*
 * Answers the host interface from the machine itself: environment variables, the file system, the
 * clocks and the log. prepareHostFolders() is to run on the folders before the constructor gets
 * them, which stores them unchecked. Alerts, view turns and keyboard ducking end in notice(),
 * which both logs and records the line, while the keyboard's state is read from the shared
 * text-field layer.
 */
#include "platform/host/system_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/log.h"
#include "platform/host/text_field.h"

namespace Vesk::Platform {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A path made of slashes alone shrinks to "/" and not to an empty text.
void dropTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

}  // namespace

std::string defaultDocumentsFolder() {
  const std::string dataHome = environment("XDG_DATA_HOME");
  if (!dataHome.empty()) return dataHome + "/orren-vale";
  const std::string home = environment("HOME");
  if (!home.empty()) return home + "/.local/share/orren-vale";
  return "";
}

std::string prepareHostFolders(HostFolders& folders) {
  namespace fs = std::filesystem;
  if (folders.documents.empty()) {
    folders.documents = defaultDocumentsFolder();
    if (folders.documents.empty()) return "no Documents folder: neither XDG_DATA_HOME nor HOME is set";
  }
  dropTrailingSlashes(folders.bundle);
  dropTrailingSlashes(folders.documents);

  std::error_code error;
  if (!fs::is_directory(folders.bundle, error)) return "data folder \"" + folders.bundle + "\" is not a folder";
  fs::create_directories(folders.documents, error);
  if (error || !fs::is_directory(folders.documents, error)) {
    return "Documents folder \"" + folders.documents + "\" cannot be made: " +
           (error ? error.message() : "not a folder");
  }
  return "";
}

std::string languageFromEnvironment() {
  std::vector<std::string> entries;
  const std::string priority = environment("LANGUAGE");
  // The <= lets the text after the last ':' be read: "fr:ja" gives "fr" from 0 to 2 and "ja" from
  // 3 to 5, then start is 6 and the loop ends. An empty LANGUAGE yields one empty entry, which
  // matches neither language.
  for (std::size_t start = 0; start <= priority.size();) {
    const std::size_t end = std::min(priority.find(':', start), priority.size());
    entries.push_back(priority.substr(start, end - start));
    start = end + 1;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string locale = environment(name);
    if (locale.empty()) continue;
    entries.push_back(std::move(locale));
    // Later variables are not looked at, so LC_ALL=fr_FR hides LANG=ja_JP.
    break;
  }
  for (const std::string& entry : entries) {
    const std::string language = entry.substr(0, entry.find_first_of("_.-@"));
    if (language == "en" || language == "ja") return language;
  }
  return "";
}

SystemHost::SystemHost(HostFolders hostFolders)
    : folders(std::move(hostFolders)), language(languageFromEnvironment()) {}

double SystemHost::now() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemHost::waitMoment(double seconds) {
  // The negated test also catches NaN, for which a plain seconds <= 0.0 would be false.
  if (!(seconds > 0.0)) return;
  // A wait is cut to one second, so a caller with longer to wait has to ask again.
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 1.0)));
}

std::time_t SystemHost::calendarNow() { return std::time(nullptr); }

LocalDate SystemHost::localDate(std::time_t moment) const {
  std::tm parts{};
  if (localtime_r(&moment, &parts) == nullptr) return {};
  // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour};
}

void SystemHost::showAlert(const std::string& message) { notice(0, "Alert: " + message); }

void SystemHost::rotateView(float degrees, int statusBarOrientation) {
  notice(LOG_DEBUG, "view turned by " + std::to_string(degrees) + " degrees, status bar orientation " +
                        std::to_string(statusBarOrientation));
}

bool SystemHost::isKeyboardShown() const { return textFieldLayer().isKeyboardShown(); }

void SystemHost::duckKeyboard() { notice(LOG_DEBUG, "keyboard ducked"); }

void SystemHost::notice(int level, std::string line) {
  // Passed as an argument, a line with a % in it is not read as a format. Logging comes before the
  // move below, which gives the text away.
  log(level, "%s\n", line.c_str());
  noticeLog.push_back(std::move(line));
}

}  // namespace Vesk::Platform
