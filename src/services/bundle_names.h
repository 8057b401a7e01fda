// Names from files, saves and scripts that become paths inside the bundle or
// the Documents folder (scene names, resource names, save names) are checked
// here, once, before anything opens them: none may lead outside its folder.
#pragma once

#include <string>
#include <string_view>

namespace Vesk {

enum class NameRule {
  Resource,  // relative, no ".." segment, no NUL byte
  Strict,    // also no empty and no "." segment ("a//b", "a/", "./a")
};

// Why the name cannot be a path inside its folder; empty when it can.
std::string unsafeNameReason(std::string_view name, NameRule rule);

// A scene name as switchScene, restartScene, loadCommonPackage and saves
// give it: the strict rule, except that the empty name (the common folders
// only) is allowed. A bad one is logged as an error naming the operation and
// gives false.
bool isValidSceneName(const std::string& name, const char* operation);

}  // namespace Vesk
