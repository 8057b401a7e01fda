-- The grove: a cutscene tells of the arrival; a shake brings the leaves down
-- and scares the gourd; pinching the petals apart opens the flower; the log,
-- the wheel and the fog follow the finger.

local pinched = 0
local particles = Vesk.ParticleManager:getSingleton()

-- A burst of sprite particles about a world point, flying out and fading.
local function burst(sprite, at, count, r, g, b)
  for i = 1, count do
    local p = particles:createParticleWithSprite(sprite, "still")
    if p == nil then return end
    local angle = (i / count) * 2 * math.pi
    p.vPosition = Vesk.Vector3(at.x, at.y, 0)
    p.vVelocity = Vesk.Vector3(math.cos(angle) * 60, math.sin(angle) * 60, 0)
    p.vAcceleration = Vesk.Vector3(0, -40, 0)
    p.vSize = Vesk.Vector3(1, 1, 1)
    p.fLife = 1.2
    p.fFadeOut = 0.6
    p.startColour = Vesk.Colour(r, g, b, 255)
    p.endColour = Vesk.Colour(r, g, b, 255)
  end
end

function start()
  print("Grove: the cutscene begins")
  local story = cutscenes:createThread("story", "arrival")
  story.onBurst = function()
    print("The fireflies burst into sparks")
    scene.lantern:emit("onSetParticleType", 2)
    burst("firefly", scene.lantern:getPosition(), 12, 255, 230, 120)
    scene.swarm:emit("onSetColour", Vesk.Colour(255, 220, 120, 255))
  end
  cutscenes:createThread("lantern", "lanternIn")
  scene.gourd:emit("onSetBase", scene.stump)
  scene.gourd:emit("onStart")
  for _, name in ipairs({"firefly1", "firefly2"}) do
    local fly = scene[name]
    fly:emit("onSetCenter", Vesk.Vector3(-50, 60, 3))
    fly:emit("onSetOrbitDistanceTarget", 30)
    fly:emit("onSetOrbitSpeedTarget", 2)
  end
  scene.swarm:emit("onSetColour", Vesk.Colour(160, 255, 160, 255))
  scene.wisp:emit("onSetSpeed", 40)
  scene.wisp:emit("onStartWander")
  local left, right = scene.petalLeft, scene.petalRight
  left:emit("onSetOtherPinchPoint", right)
  right:emit("onSetOtherPinchPoint", left)
  local heart = Vesk.Vector3(160, 380, 3)
  left:emit("onSetPinchPoints", Vesk.Vector3(140, 380, 3), heart)
  right:emit("onSetPinchPoints", Vesk.Vector3(180, 380, 3), heart)
  scene.ghoul:emit("onSetUrsulaName", "lantern")
end

scene.tree.onShakeStart = function(self)
  print("The tree shakes its leaves down")
  self:emit("onSetParticleType", 1)
  burst("leaf", self:getPosition() + Vesk.Vector3(0, 70, 0), 10, 230, 150, 40)
  scene.gourd:emit("onGetScared")
end

local function pinch(self, slot)
  pinched = pinched + 1
  self:emit("onStartPinch", slot)
  if pinched == 2 then print("The flower opens under two fingers") end
end

local function release(self, slot)
  pinched = math.max(pinched - 1, 0)
  self:emit("onStopPinch")
end

scene.petalLeft.onMultiTouch = pinch
scene.petalRight.onMultiTouch = pinch
scene.petalLeft.onMultiTouchUp = release
scene.petalRight.onMultiTouchUp = release

scene.log.onNotch = function(self, notch)
  print("The log rests on notch " .. notch)
end

scene.backButton.onClickUp = function(self)
  Vesk.Engine:getSingleton():switchScene("titlescreen")
end

function sceneUpdate(step)
  drawBox(0, 0, 320, 480, 12, 16, 40, 10)
  drawBox(0, 300, 320, 180, 20, 50, 35, 10)
end
