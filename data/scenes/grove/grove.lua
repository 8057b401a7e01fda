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
    p.fFadeIn = 0.05
    p.fFadeOut = 0.6
    p.startColour = Vesk.Colour(r, g, b, 255)
    p.endColour = Vesk.Colour(r, g, b, 255)
  end
end

function start()
  print("Grove: the cutscene begins")
  scene.caption:emit("onSetAlpha", 0)
  local story = cutscenes:createThread("story", "arrival")
  story.onBurst = function()
    print("The fireflies burst into sparks")
    scene.lantern:emit("onSetParticleType", 2)
    burst("firefly", scene.lantern:getPosition(), 12, 255, 230, 120)
    scene.swarm:emit("onSetColour", Vesk.Colour(255, 220, 120, 255))
  end
  cutscenes:createThread("lantern", "lanternIn")
  cutscenes:createThread("ghoul", "ghoulIn")
  local ghoul = scene.ghoul
  ghoul:emit("onSetTransparentDistance", 160)
  ghoul:emit("onSetOpaqueDistance", 60)
  ghoul:emit("onSetCloseOpaqueDistance", 30)
  ghoul:emit("onSetCloseTransparentDistance", 10)
  ghoul:emit("onGhoulEnable")
  local camera = scene.camera
  camera:emit("onSetCurrentCamera")
  camera:emit("onSetCamera", camera)
  camera:emit("onSetGhoul", ghoul)
  scene.wheel:emit("onStartSpinnable")
  scene.fog:emit("onSetConstraints", "x", 110, 210)
  scene.fog:emit("onUseConstraints", true)
  scene.harp:emit("onStartHum", "ORV/forest/hum")
  scene.fog:emit("onSetRubbleSound", "ORV/forest/rubble")
  scene.fog:emit("onSetRubbleKeyOff", "stop")
  local groove = scene.groove
  for _, x in ipairs({-110, -80, -50, -25}) do groove:emit("onAddPoint", Vesk.Vector3(x, -180, 0)) end
  groove:emit("onSetTraceRange", 20)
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
  -- Its first goal is where it stands, so its first wander goal is drawn
  -- from its box at once (else it would first head for the origin).
  scene.wisp:emit("onGoToDestination", scene.wisp:getPosition())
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

scene.fog.onClick = function(self)
  self:emit("onFollowCursor", 0)
end

scene.fog.onClickUp = function(self)
  self:emit("onFollowCursor", -1)
  print("The fog settles")
end

scene.groove.onSuccessfulTrace = function(self)
  print("The groove lights up under the finger")
  self:emit("onSetAlpha", 1)
end

-- The rub's sector names the side of the stroke; a stroke slashes once,
-- however many of its moves are fast, and the rub's lift after the finger
-- leaves readies the next.
local lastSide = "L"
local slashed = false
for _, sector in ipairs({"LL", "LT", "LB", "RR", "RT", "RB", "TT", "TL", "TR", "BB", "BL", "BR"}) do
  local side = sector:sub(1, 1) == "B" and "T" or sector:sub(1, 1)
  scene.rubCentre["on" .. sector] = function(self) lastSide = side end
end

scene.rubCentre.onLIFT = function(self) slashed = false end

scene.rubCentre.onAttack = function(self)
  if slashed then return end
  slashed = true
  print("A fast stroke slashes the night (" .. lastSide .. ")")
  self:emit("onAttack", lastSide)
end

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
