-- The bundled demo simulation: a model loaded from a file slides across the window, turns, and
-- changes its texture every second; a pixel of the texture is painted on each change.
UserData = {}

local seconds = tonumber(os.getenv("DRAVIK_DEMO_SECONDS") or "")
local frames = 0

local textures = {"models\\textures\\stripes.ppm", "models\\textures\\checker.ppm"}
local shown = 2
local lastChange = 0
local x, direction = 0, 1

function LocalInits()
  print("Demo: window " .. UserData.WINDOW_WIDTH .. " x " .. UserData.WINDOW_HEIGHT)
  Add3DObject("models\\panel.osg")
  -- On the HUD one unit is one window pixel, (0, 0) at the lower left. The panel spans -1..1 in
  -- its own x and z: stand it up in the window plane, 240 pixels wide.
  RConnectObjectTo("DemoPanel", "HUD")
  x = UserData.WINDOW_WIDTH / 2
  RSetPosition("DemoPanel", x, UserData.WINDOW_HEIGHT / 2, 0)
  RSetRotate("DemoPanel", -math.pi / 2, 0, 0)
  RSetScale("DemoPanel", 120, 1, 120)
end

function MainTimer()
  frames = frames + 1
  -- Slide between the window's edges and turn in the window plane (angles are in radians).
  local step = 3 * direction
  if x + step > UserData.WINDOW_WIDTH - 170 or x + step < 170 then
    direction = -direction
    step = -step
  end
  x = x + step
  RSetPosition("DemoPanel", step, 0, 0)
  RSetRotate("DemoPanel", 0, 0.01, 0)

  if os.clock() - lastChange >= 1 then
    lastChange = os.clock()
    shown = shown % #textures + 1
    RChangeTexture("DemoPanel", textures[shown])
    RTextureDraw("DemoPanel", frames % 8, 7, 1, 0.9, 0, 1, true)
  end

  -- Played unattended (no display), the demo ends by itself.
  if seconds and os.clock() > seconds then
    print("Demo: " .. frames .. " frames")
    Exit(true)
  end
end
