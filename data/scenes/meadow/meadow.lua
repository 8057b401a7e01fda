-- The meadow: sky, grass, a tree and a pond that ripples while touched; the
-- back button returns to the title.

local ripples = 0

function start()
  print("Meadow: " .. text("meadow"))
end

scene.pond.onClick = function(self)
  ripples = ripples + 1
  self:emit("onSetAnimation", "", "ripple")
  print("The pond ripples (" .. ripples .. ")")
end

scene.pond.onClickUp = function(self)
  self:emit("onSetAnimation", "", "still")
end

scene.backButton.onClickUp = function(self)
  Vesk.Engine:getSingleton():switchScene("titlescreen")
end

function sceneUpdate(step)
  drawBox(0, 0, 320, 200, 120, 180, 240, 10)
  drawBox(0, 200, 320, 280, 60, 150, 60, 10)
  local tree = Vesk.PositionManager:getSingleton():getPosition("tree")
  drawBox(tree.x - 8, tree.y - 10, 16, 70, 100, 70, 40, 5)
end
