-- The screen is one colour that tells how far the test has come: red at the
-- start, green once touched, blue once shaken after that.

local colours = {
  start = {200, 40, 40},
  touched = {40, 200, 40},
  shaken = {40, 40, 200},
}
local state = "start"

function start()
  print("Window: start")
end

scene.pad.onClick = function(self)
  if state == "start" then state = "touched" end
  print("Window: touched")
end

scene.shaker.onShakeStart = function(self)
  if state == "touched" then state = "shaken" end
  print("Window: shaken")
end

local graphics = Vesk.DriverGraphics2d:getSingleton()

function sceneUpdate(step)
  local c = colours[state]
  graphics:drawRectSolid(Vesk.Vector3(-160, -240, 0), Vesk.Vector3(160, 240, 0), Vesk.Colour(c[1], c[2], c[3], 255))
end
