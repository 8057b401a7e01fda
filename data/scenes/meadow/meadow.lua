-- The meadow: the walker heads for the node nearest to each tap, the camera
-- after it. Pressing the button and rubbing the stone open the gate; once
-- it is open the path behind it leads to the grove.

local walker = scene.walker
local gate = scene.gate
local buttonPressed = false
local rubs = 0
local gateOpening = false
local kRubsToOpen = 6
local kExitNode = 5
local kGateGroup = 1

local function tryOpenGate()
  if gateOpening or not buttonPressed or rubs < kRubsToOpen then return end
  gateOpening = true
  print("The gate lifts")
  Vesk.DriverAudio:getSingleton():playEvent("ORV/meadow/gate")
  gate:emit("onSetGateShakeSpeed", 12)
  gate:emit("onSetGateLiftSpeed", 120)
end

function start()
  local greeting = text(scene.land.data.Greeting)
  print("Meadow: " .. greeting)
  scene.greeting:emit("onSetText", greeting)
  local camera = scene.camera
  camera:emit("onSetCurrentCamera")
  camera:emit("onSetFollow", "cameraTarget")
  camera:emit("onSetFollowForward", false)
  camera:emit("onSetBandSpeed", 6)
  camera:emit("onSetBandTautLength", 2)
  camera:emit("onStart")
  camera:emit("onSetCamera", camera)
  -- The editor's marker answers with the whole number 1, a word that reads
  -- as a tiny float here: any answer at all means editable.
  if scene.sign:emit("onIsEditable", 0) ~= 0 then scene.sign:emit("onSetText", text("sign")) end
  walker:emit("onAddLock", kGateGroup)
  walker:emit("onSetInterest", gate)
  walker:emit("onSetSquareCount", 6)
  walker:emit("onSetSquareSize", 4)
  gate:emit("onSetGateLiftHeight", 100)
  scene.walkerShadow:emit("onSetBloodSettings", 3, 3, 0)
  -- The rub runs along the stone's vein, between its two ends.
  local rainbow = scene.rainbow
  rainbow:emit("onAddPoint", Vesk.Vector3(232, -314, 0))
  rainbow:emit("onAddPoint", Vesk.Vector3(268, -314, 0))
  rainbow:emit("onSetTraceRange", 14)
  rainbow:emit("onSetAlphaLimits", 0, 1)
  rainbow:emit("onSetAudio", "ORV/meadow/chime", Vesk.Vector3(250, -314, 0))
  rainbow:emit("onSetAlpha", 0)
end

scene.ground.onClick = function(self)
  local node = walker:emit("onGetClosestPointToCursor", 400, -1)
  if node >= 0 then walker:emit("onMoveToNode", node) end
end

walker.onMoveToNode = function(self, node)
  self:emit("onSetAnimation", "", "walk")
end

-- The walker faces the way it goes: mirrored while heading west.
walker.onTravelDirectionChanged = function(self, direction)
  if direction:find("W") then
    self:emit("onSetScaleX", -1)
  elseif direction:find("E") then
    self:emit("onSetScaleX", 1)
  end
end

walker.onArrivedAt = function(self, node)
  self:emit("onSetAnimation", "", "idle")
  print("The walker reaches node " .. node)
  if node == kExitNode then
    print("On to the grove")
    Vesk.Engine:getSingleton():switchScene("grove")
  end
end

scene.pond.onInRange = function(self)
  self:emit("onSetAnimation", "", "ripple")
  print("The pond ripples as the walker passes")
end

scene.pond.onOutOfRange = function(self)
  self:emit("onSetAnimation", "", "still")
end

scene.gateButton.onClick = function(self)
  if buttonPressed then return end
  buttonPressed = true
  print("The button sinks")
  tryOpenGate()
end

scene.rainbow.onRub = function(self)
  rubs = rubs + 1
  if rubs == kRubsToOpen then
    print("The stone is warm: the rainbow shines")
    tryOpenGate()
  end
end

gate.onGateOpened = function(self)
  print("The gate is open")
  walker:emit("onRemoveLock", kGateGroup)
  walker:emit("onSetInterest", scene.sign)
  persistence:setScene("adventure")
  persistence:set("gateOpen", true, true)
end

scene.backButton.onClickUp = function(self)
  Vesk.Engine:getSingleton():switchScene("titlescreen")
end
