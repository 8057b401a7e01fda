/*
 * Judges from the text alone, without touching the disk, whether a name may serve as a relative
 * path.
 */
#include "services/bundle_names.h"

#include <algorithm>

#include "core/log.h"

namespace Vesk {

std::string unsafeNameReason(std::string_view name, NameRule rule) {
  if (name.find('\0') != std::string_view::npos) return "it holds a NUL byte";
  if (name.starts_with('/')) return "it is an absolute path";
  // The test is <=, so that the empty segment after a trailing slash is seen: for "a/" the second
  // round begins at 2, the size, and Strict refuses it.
  for (std::size_t begin = 0; begin <= name.size();) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    const std::string_view segment = name.substr(begin, end - begin);
    // Whole segments are compared, so "a..b" passes.
    if (segment == "..") return "it has a \"..\" segment";
    if (rule == NameRule::Strict && segment.empty()) return "it has an empty segment";
    if (rule == NameRule::Strict && segment == ".") return "it has a \".\" segment";
    begin = end + 1;
  }
  return {};
}

bool isValidSceneName(const std::string& name, const char* operation) {
  if (name.empty()) return true;
  const std::string reason = unsafeNameReason(name, NameRule::Strict);
  if (reason.empty()) return true;
  log(LOG_ERROR, "%s: the scene name \"%s\" is refused: %s\n", operation, name.c_str(), reason.c_str());
  return false;
}

}  // namespace Vesk
