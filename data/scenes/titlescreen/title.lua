-- The title: a night sky with a rising sun and a play button that takes
-- the player to the meadow.

local seconds = 0

function start()
  print("Title: " .. text("title"))
end

local button = scene.playButton

button.onClick = function(self)
  self:emit("onSetAnimation", "", "down")
end

button.onClickUp = function(self)
  self:emit("onSetAnimation", "", "up")
  print("Play pressed: to the meadow")
  Vesk.Engine:getSingleton():switchScene("meadow")
end

function sceneUpdate(step)
  seconds = seconds + step
  drawBox(0, 0, 320, 480, 16, 24, 64, 10)
  local sun = Vesk.PositionManager:getSingleton():getPosition("sun")
  local rise = math.min(seconds, 2) * 20
  drawBox(sun.x - 30, sun.y - 30 + 40 - rise, 60, 60, 250, 200, 60, 5)
end
