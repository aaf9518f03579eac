-- The bundled demo simulation.
UserData = {}

local seconds = tonumber(os.getenv("DRAVIK_DEMO_SECONDS") or "")
local frames = 0

function LocalInits()
  print("Demo: window " .. UserData.WINDOW_WIDTH .. " x " .. UserData.WINDOW_HEIGHT)
end

function MainTimer()
  frames = frames + 1
  -- Played unattended (no display), the demo ends by itself.
  if seconds and os.clock() > seconds then
    print("Demo: " .. frames .. " frames")
    Exit(true)
  end
end
