-- The meadow: grass, a tree and a pond that ripples when touched; the back
-- button returns to the title.

local ripples = 0

function start()
  print("Meadow: " .. text("meadow"))
end

scene.pond.onClick = function(self)
  ripples = ripples + 1
  print("The pond ripples (" .. ripples .. ")")
end

scene.backButton.onClickUp = function(self)
  Vesk.EventManager:getSingleton():emitGlobalEvent("onLoadScene", "scenes/titlescreen")
end

function sceneUpdate(step)
  drawBox(0, 0, 320, 200, 120, 180, 240, 10)
  drawBox(0, 200, 320, 280, 60, 150, 60, 10)
  local positions = Vesk.PositionManager:getSingleton()
  local tree = positions:getPosition("tree")
  drawBox(tree.x - 8, tree.y - 20, 16, 80, 100, 70, 40, 5)
  drawBox(tree.x - 40, tree.y - 80, 80, 70, 30, 110, 40, 4)
  local pond = positions:getPosition("pond")
  local grow = (ripples % 3) * 6
  drawBox(pond.x - 45 - grow, pond.y - 20, 90 + 2 * grow, 40, 50, 90, 200, 5)
  local back = scene.backButton.position
  drawBox(back.x - 40, back.y - 20, 80, 40, 230, 230, 230, 1)
end
