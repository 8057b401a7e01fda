-- Helpers that every scene's scripts and the engine's own Lua texts rely on:
-- safeCall and tolua.rawget (table.serialize and table.unserialize are in
-- tables.lua); the routing
-- of component notices to the scene's handlers (scene.<name>.<event>); the
-- frame hook that lets a scene draw; and a few drawing helpers in the
-- logical screen's points (320 by 480, origin top-left).

-- Calls f with the arguments when it is a function; an error is printed and
-- goes no further.
function safeCall(f, ...)
  if type(f) ~= "function" then return end
  local ok, message = pcall(f, ...)
  if not ok then print("Script error: " .. tostring(message)) end
end

-- The raw field of an engine object's peer table (a handler a script set on
-- it), without asking the object.
if tolua.rawget == nil then
  function tolua.rawget(object, key)
    if object == nil then return nil end
    local peer = tolua.getpeer(object)
    return peer and rawget(peer, key)
  end
end

-- Component notices go to the handler the scene set on the entity.
function notifyEntity(name, event, ...)
  local entity = scene and scene[name]
  if entity == nil then return end
  safeCall(tolua.rawget(entity, event), entity, ...)
end

function notifyObject() end
function notifyThread() end
function notifyAction() end
function printStack() end

-- The scene's frame hook, once a tick before anything is drawn.
function timer_update(seconds)
  safeCall(sceneUpdate, seconds)
end

-- Drawing in screen points. The drawing calls of the frame hook go into the
-- world pass, whose origin is the screen's centre with y up.
local graphics = Vesk.DriverGraphics2d:getSingleton()

local function world(x, y, depth)
  return Vesk.Vector3(x - 160, 240 - y, depth or 0)
end

-- A solid box from (x, y) to (x + w, y + h); smaller depths draw on top.
function drawBox(x, y, w, h, r, g, b, depth)
  graphics:drawRectSolid(world(x, y + h, depth), world(x + w, y, depth), Vesk.Colour(r, g, b, 255))
end

-- The localised text of a key of "locales/strings.tsv".
function text(key)
  return LocaleStrings:getSingleton():getString(key)
end
