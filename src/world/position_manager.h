// Named and anonymous points, shared by reference. Every entity's position is
// a PositionHandle onto one of them, so entities placed at the same named
// point move together, and the scene's point file ("positions.pnt") decides
// where named points are without touching the entity files. Points never move
// in memory while they exist (both containers are node-based) and live until
// clear(), which the scene switch calls after the entities and cutscenes that
// hold handles are gone. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "core/connection.h"
#include "core/singleton.h"
#include "core/vector3.h"

namespace Vesk {

class PositionManager;

// A reference to one point of the position manager, or to none. Copies refer
// to the same point. A handle must not be used after PositionManager::clear.
class PositionHandle {
 public:
  enum Kind : int32_t { kEmpty = 0, kNamed = 1, kAnonymous = 2 };

  PositionHandle() = default;

  bool isSet() const { return kind != kEmpty; }
  Kind getKind() const { return kind; }
  // The point's value; (0, 0, 0) for an empty handle.
  const Vector3& get() const;
  operator const Vector3&() const { return get(); }  // NOLINT: reads as its vector
  const Vector3* operator->() const { return &get(); }
  // The point itself, for live views (writing it moves every holder); owned by
  // the position manager, valid until its clear(). Null for an empty handle.
  Vector3* point() const;
  // Writes the point; false (nothing written) for an empty handle.
  bool set(const Vector3& value) const;
  // The named point's name; empty for an anonymous or empty handle.
  const std::string& getName() const;

  // Same point (or both empty).
  bool operator==(const PositionHandle& other) const = default;

 private:
  friend class PositionManager;
  PositionHandle(Vector3* target, const std::string* pointName, Kind pointKind)
      : value(target), name(pointName), kind(pointKind) {}

  Vector3* value = nullptr;
  const std::string* name = nullptr;  // the named point's map key
  Kind kind = kEmpty;
};

class PositionManager : public Singleton<PositionManager> {
 public:
  struct Point {
    std::string sourceName;  // the file's source name; empty for points made on demand
    Vector3 position;
  };

  // Makes the manager (replacing an earlier one), logs
  // "PositionManager::initialise() OK!" and returns 0.
  static int32_t initialise();
  // Detaches its script object.
  ~PositionManager();

  // Drops every named and anonymous point; every handle dangles from here on.
  void clear();

  bool hasPosition(std::string_view name) const;
  // The named point; a missing one is made at (0, 0, 0) with an empty source
  // name.
  PositionHandle getNamedPosition(std::string_view name);
  // A new anonymous point holding a copy of value; it lives until clear().
  PositionHandle getAnonymousPosition(const Vector3& value);
  // A non-empty name: getNamedPosition; the empty name: a new anonymous point
  // holding the fallback.
  PositionHandle getPosition(std::string_view name, const Vector3& fallback);
  // The named point's record, or null; borrowed until clear().
  const Point* findPoint(std::string_view name) const;

  // Reads a point file of the bundle (through the file cache): records of a
  // name and x, y, z separated by white space. New names become points at
  // the floored coordinates with the given source name; a name that exists
  // already stays where it is and prints "\"<name>\" point superseded". An
  // empty path or a missing file changes nothing. A coordinate that is not a
  // number ends the reading with a warning naming the file; that record is
  // not stored.
  void loadPointFile(const char* path, const std::string& sourceName);
  // The same over text already loaded; fileName names it in the warning.
  void loadPointText(std::string_view text, const std::string& sourceName, std::string_view fileName);

  // Remembers the script variable name and gives the object in that global a
  // peer table that answers point names as fields (nil for unknown names).
  void bindLua(const std::string& variableName);
  const std::string& getLuaVariable() const { return luaVariable; }

  std::size_t getAnonymousCount() const { return anonymousPoints.size(); }

 private:
  friend class Singleton<PositionManager>;
  PositionManager();

  void onLuaLoaded(void* data);

  std::map<std::string, Point, std::less<>> namedPoints;
  // Newest first; a deque keeps every point where it is while points are
  // added, and keeps them close together for the frame's reads.
  std::deque<Vector3> anonymousPoints;
  std::string luaVariable;
  TConnection<PositionManager> luaLoaded;
};

}  // namespace Vesk
