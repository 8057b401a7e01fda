// The Lua text the component fixtures run in a fresh state: the helpers the
// engine's own Lua texts call (safeCall, tolua.rawget), and a "notifyEntity"
// that records each call in the global "notices" as one line of its words
// ("door onClick", "walker onArrivedAt 1 0") and then calls
// handlers["<name> <event>"] with the notice's arguments when a test set one.
#pragma once

inline constexpr const char* kNoticeLogScript = R"(
  function safeCall(f, ...)
    if f == nil then return end
    local ok, message = pcall(f, ...)
    if not ok then error(message) end
  end
  tolua.rawget = function(object, key)
    if object == nil then return nil end
    local peer = tolua.getpeer(object)
    return peer and rawget(peer, key)
  end
  notices = {}
  handlers = {}
  function notifyEntity(name, event, ...)
    local words = {name, event}
    for i = 1, select('#', ...) do
      local value = select(i, ...)
      if value ~= nil then words[#words + 1] = tostring(value) end
    end
    notices[#notices + 1] = table.concat(words, ' ')
    local handler = handlers[name .. ' ' .. event]
    if handler then handler(...) end
  end)";
