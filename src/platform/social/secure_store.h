// The secure credential store: a few named secrets in one file that only its
// owner may read (mode 0600), kept in the Documents folder and replaced
// atomically on every change. One item a line, "name=" and the value in
// hexadecimal, so any bytes survive. The file is read on every call; it is
// removed when its last item goes.
#pragma once

#include <optional>
#include <string>

namespace Vesk::Platform {

class SecureStore {
 public:
  // path: the file; its folder must exist when an item is first written.
  explicit SecureStore(std::string path);

  // The item's value; nothing when the file or the item is missing.
  std::optional<std::string> get(const std::string& name) const;
  bool has(const std::string& name) const { return get(name).has_value(); }

  // Stores or replaces the item. Names are letters, digits and "_"; false for
  // any other name and when the file cannot be written (the old file then
  // stays as it was).
  bool set(const std::string& name, const std::string& value);

  // Removes the item; true when it is gone afterwards (also when it never was).
  bool remove(const std::string& name);

  const std::string& path() const { return filePath; }

 private:
  std::string filePath;
};

// The file name of the store inside the Documents folder.
inline constexpr const char* kSecureStoreFileName = "credentials";

}  // namespace Vesk::Platform
