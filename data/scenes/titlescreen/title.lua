-- The title: a night sky with a rising sun, tonight's moon, and a play button
-- that takes the player to the meadow, or straight to the grove when the save
-- file says the gate was opened on an earlier visit.

local seconds = 0
local firstScene = "meadow"
local kPhaseNames = {[0] = "new", "waxing crescent", "first quarter", "waxing gibbous", "full", "waning gibbous",
                     "last quarter", "waning crescent"}

function start()
  print("Title: " .. text("title"))
  Vesk.DriverAudio:getSingleton():beginMusicCue("theCloud_Title")
  local phase = scene.moon:emit("onGetPhase", -1)
  print("Tonight's moon: " .. kPhaseNames[phase])
  scene.nameField:emit("onSetTextHint", text("nameHint"))
  scene.nameField:emit("onShow")
  scene.nameField:emit("onGainFocus")
  persistence:setScene("adventure")
  if persistence:hasBool("gateOpen") and persistence:getBool("gateOpen") then
    firstScene = "grove"
    local name = persistence:hasString("traveller") and persistence:getString("traveller") or text("traveller")
    scene.progress:emit("onSetText", string.format(text("welcomeBack"), name))
    print("Progress restored: " .. name .. " opened the gate")
  end
end

scene.nameField.onPressedReturn = function(self)
  local name = self:getText()
  print("The traveller is " .. name)
  persistence:setScene("adventure")
  persistence:set("traveller", name, true)
  scene.progress:emit("onSetText", string.format(text("goodNight"), name))
  self:emit("onHideKeyboard")
end

local button = scene.playButton

button.onClick = function(self)
  self:emit("onSetAnimation", "", "down")
end

button.onClickUp = function(self)
  self:emit("onSetAnimation", "", "up")
  print("Play pressed: to the " .. firstScene)
  Vesk.DriverAudio:getSingleton():endAllMusicCues()
  Vesk.Engine:getSingleton():switchScene(firstScene)
end

function sceneUpdate(step)
  seconds = seconds + step
  drawBox(0, 0, 320, 480, 16, 24, 64, 10)
  local sun = Vesk.PositionManager:getSingleton():getPosition("sun")
  local rise = math.min(seconds, 2) * 20
  drawBox(sun.x - 30, sun.y - 30 + 40 - rise, 60, 60, 250, 200, 60, 5)
end
