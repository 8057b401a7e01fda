-- What the engine's Lua texts and notices call, as small as this scene needs:
-- safeCall prints a failing call's error (the test looks for "Script error"),
-- notices go to scene.<name>.<event>, the frame hook to sceneUpdate.

function safeCall(f, ...)
  if type(f) ~= "function" then return end
  local ok, message = pcall(f, ...)
  if not ok then print("Script error: " .. tostring(message)) end
end

tolua.rawget = tolua.rawget or function(object, key)
  local peer = object and tolua.getpeer(object)
  return peer and rawget(peer, key)
end

function notifyEntity(name, event, ...)
  local entity = scene and scene[name]
  if entity then safeCall(tolua.rawget(entity, event), entity, ...) end
end

function notifyObject() end
function notifyThread() end
function notifyAction() end
function printStack() end
function timer_update(seconds) safeCall(sceneUpdate, seconds) end
