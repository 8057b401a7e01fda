/*
 * Stores the scene's points and hands out handles that hold raw addresses into the two containers.
 * Named points are made on first request or read from point text; each anonymous request adds a
 * point of its own. Reads and writes through a handle go straight to the stored vector, so holders
 * of one point see each other's writes. clear() frees that storage without telling the handles, so
 * their holders have to be gone first.
 */
#include "world/position_manager.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/log.h"
#include "core/lua_text.h"
#include "services/event_manager.h"
#include "services/file_system.h"
#include "services/lua_manager.h"

namespace Vesk {

namespace {

// getName returns a reference, so a handle without a name needs a string that outlives the call.
const std::string kNoName;

// Blanks, tabs, line breaks, and the NUL a text load of the file may end in.
bool isSeparator(char c) { return c == '\0' || std::isspace(static_cast<unsigned char>(c)); }

// The next run of non-separator bytes after position, or an empty view at the
// end.
std::string_view nextToken(std::string_view text, std::size_t& position) {
  while (position < text.size() && isSeparator(text[position])) ++position;
  const std::size_t start = position;
  while (position < text.size() && !isSeparator(text[position])) ++position;
  return text.substr(start, position - start);
}

// A whole token as a float, in the C locale whatever the process's locale.
bool parseCoordinate(std::string_view token, float& out) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = first + token.size();
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "+12.5"
  // reads as 12.5.
  if (*first == '+') ++first;
  const auto result = std::from_chars(first, last, out);
  // The whole token has to be used up; "12px" stops at the "p" and is refused.
  return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

const Vector3& PositionHandle::get() const { return value != nullptr ? *value : kZeroVector; }

Vector3* PositionHandle::point() const { return value; }

bool PositionHandle::set(const Vector3& newValue) const {
  if (value == nullptr) return false;
  *value = newValue;
  return true;
}

const std::string& PositionHandle::getName() const { return name != nullptr ? *name : kNoName; }

int32_t PositionManager::initialise() {
  create();
  log(LOG_DEBUG, "PositionManager::initialise() OK!\n");
  return 0;
}

PositionManager::PositionManager() {
  if (EventManager* events = EventManager::getSingleton()) {
    luaLoaded.connect(events->getSignal("onLuaLoaded"), this, &PositionManager::onLuaLoaded);
  }
}

PositionManager::~PositionManager() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
}

void PositionManager::clear() {
  namedPoints.clear();
  anonymousPoints.clear();
}

bool PositionManager::hasPosition(std::string_view name) const { return namedPoints.find(name) != namedPoints.end(); }

const PositionManager::Point* PositionManager::findPoint(std::string_view name) const {
  const auto found = namedPoints.find(name);
  return found == namedPoints.end() ? nullptr : &found->second;
}

PositionHandle PositionManager::getNamedPosition(std::string_view name) {
  auto found = namedPoints.find(name);
  if (found == namedPoints.end()) found = namedPoints.emplace(std::string(name), Point{}).first;
  // The handle borrows the map's own key as its name, so value and name stay valid for the same
  // time.
  return PositionHandle(&found->second.position, &found->first, PositionHandle::kNamed);
}

PositionHandle PositionManager::getAnonymousPosition(const Vector3& value) {
  // Adding at the front of a deque leaves references to its other elements valid, which keeps
  // earlier handles usable.
  anonymousPoints.push_front(value);
  return PositionHandle(&anonymousPoints.front(), nullptr, PositionHandle::kAnonymous);
}

PositionHandle PositionManager::getPosition(std::string_view name, const Vector3& fallback) {
  return name.empty() ? getAnonymousPosition(fallback) : getNamedPosition(name);
}

void PositionManager::loadPointText(std::string_view text, const std::string& sourceName,
                                    std::string_view fileName) {
  std::size_t position = 0;
  for (;;) {
    const std::string_view name = nextToken(text, position);
    if (name.empty()) return;
    Vector3 point;
    float* const coordinates[] = {&point.x, &point.y, &point.z};
    for (float* coordinate : coordinates) {
      // A record cut off by the end of the text yields an empty token and stops here too. Points
      // from earlier records stay stored.
      if (!parseCoordinate(nextToken(text, position), *coordinate)) {
        log(LOG_WARNING, "PositionManager: \"%.*s\": point \"%.*s\" lacks a number for x, y or z; reading stops\n",
            static_cast<int>(fileName.size()), fileName.data(), static_cast<int>(name.size()), name.data());
        return;
      }
    }
    // Tested after the coordinates are consumed, so the next token read is a name again. A point
    // made on demand by getNamedPosition counts as existing and keeps its current value.
    if (hasPosition(name)) {
      std::printf("\"%.*s\" point superseded\n", static_cast<int>(name.size()), name.data());
      continue;
    }
    // With floored coordinates, "door 10.7 -3.2 0" is stored at (10, -4, 0).
    namedPoints.emplace(std::string(name), Point{sourceName, point.floor()});
  }
}

void PositionManager::loadPointFile(const char* path, const std::string& sourceName) {
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  if (path == nullptr || path[0] == '\0' || files == nullptr) return;
  const t_FileEntry* file = files->loadResource(path, true);
  if (file == nullptr || file->data == nullptr) return;
  loadPointText(std::string_view(reinterpret_cast<const char*>(file->data), file->size), sourceName, path);
}

void PositionManager::bindLua(const std::string& variableName) {
  luaVariable = variableName;
  LuaManager* lua = LuaManager::getSingleton();
  if (lua == nullptr) return;
  // The lookup function replaces its argument with the global's object, then asks hasPosition
  // first, because getPosition would create a point for an unknown name instead of answering nil.
  LuaText variable;
  variable.global(variableName);
  LuaText text;
  text.code("local mt = {__index = function(t, key)\t\tt = ").code(variable.str())
      .code("\t\tif Vesk.PositionManager.hasPosition(t, key) == false then\t\t\treturn nil")
      .code("\t\telse\t\t\treturn Vesk.PositionManager.getPosition(t, key)\t\tend\tend}")
      .code("\t\ttolua.setpeer(").code(variable.str()).code(", setmetatable({}, mt))");
  lua->executeString(text.c_str());
}

void PositionManager::onLuaLoaded(void*) {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->registerUnit("position_manager");
}

}  // namespace Vesk
