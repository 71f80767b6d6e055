-- Ardour 7, headless (ardour7-lua on the dummy backend): one automation lane on
-- "Input gain", the same in decibels for Plovex's LV2 and for its VST3, each on a
-- track of its own playing the same 440 Hz sine. Both tracks are bounced through
-- the plug-in and the two renders compared sample by sample where the lane holds
-- still; the render must follow the lane (louder at 0 dB than at the default), and
-- each plug-in read back the lane's value.
-- Exits 1 on any difference (the script's own error), 0 when all hold, 77 where
-- this Ardour has no VST3 support.

local rate = 48000
local length = 5 * rate
local settle = 1.0      -- seconds the compressor takes to forget a moving lane
local cycle = 8192      -- the samples Ardour bounces at a time
-- The renders' largest difference where the lane holds. Before it first moves they
-- are equal bit for bit; once it has moved, the two carry different histories (see
-- below), whose trace in the compressor's state fades to the last bit of a float
-- sample within a hold, not to nothing.
local tolerance = 1e-6

-- The lane in seconds and decibels: the default (-24.03 dB), up to 0 dB, down to
-- -24 dB. A value is the plug-in's default where the lane says "default".
local lane = {
  { 0.0, "default" }, { 1.0, "default" }, { 1.5, 0 }, { 3.0, 0 }, { 3.5, -24 }, { 5.0, -24 },
}

if not ARDOUR.config ():get_use_vst3 () then
  print ("Ardour: VST3 support is off")
  os.exit (77)
end

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (rate)
AudioEngine:set_buffer_size (512)
AudioEngine:start (false)

local s = create_session (os.getenv ("PLOVEX_ARDOUR_SESSION"), "plovex", rate)
assert (s, "Ardour made no session")

local function new_track (name)
  return s:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ():to_track ()
end

-- The Input knob's taper: 6 dB per ninth of its travel above -48 dB (the VST3's
-- parameter is the knob's position, the LV2's port is in decibels).
local TAPER = { -144, -48, -42, -36, -30, -24, -18, -12, -6, 0 }
local function knob_for_db (db)
  for i = 1, 9 do
    if db <= TAPER[i + 1] then
      return (i - 1 + (db - TAPER[i]) / (TAPER[i + 1] - TAPER[i])) / 9
    end
  end
  return 1
end
local function db_for_knob (x)
  local i = math.min (math.floor (x * 9), 8)
  return TAPER[i + 1] + (TAPER[i + 2] - TAPER[i + 1]) * (x * 9 - i)
end

local formats = {
  { name = "LV2", id = "https://quillmere.example/plugins/plovex", type = ARDOUR.PluginType.LV2,
    value = function (db) return db end, db = function (v) return v end },
  { name = "VST3", id = "Plovex", type = ARDOUR.PluginType.VST3, value = knob_for_db, db = db_for_knob },
}

-- The signal: Ardour's own sine generator, bounced to a region once, so both
-- tracks play the very same samples.
local signal = new_track ("Signal")
local sine = ARDOUR.LuaAPI.new_luaproc (s, "SinGen")
assert (not sine:isnil (), "Ardour has no SinGen")
assert (signal:add_processor_by_index (sine, 0, nil, true) == 0)
assert (ARDOUR.LuaAPI.set_processor_param (sine, 0, 440) and ARDOUR.LuaAPI.set_processor_param (sine, 1, -6))

-- The plug-in's control numbered as Ardour's Lua API counts them, and its id.
local function control (plugin, label)
  local n = 0
  for i = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (i) then
      if plugin:parameter_is_input (i) and plugin:parameter_label (i) == label then return n, i end
      n = n + 1
    end
  end
  error ("no control " .. label)
end

for _, f in ipairs (formats) do
  f.track = new_track (f.name)
  f.proc = ARDOUR.LuaAPI.new_plugin (s, f.id, f.type, "")
  assert (not f.proc:isnil (), "Ardour did not load the " .. f.name)
  assert (f.track:add_processor_by_index (f.proc, 0, nil, true) == 0, "inserting the " .. f.name)
  f.which, f.param = control (f.proc:to_insert ():plugin (0), "Input gain")
end

-- The generator's level and the plug-ins' controls glide to their values while
-- the engine runs: let them arrive before anything is rendered.
ARDOUR.LuaAPI.usleep (1000000)

local source = signal:bounce_range (0, length, ARDOUR.InterThreadInfo (), sine, true, "sine")
assert (not source:isnil (), "Ardour bounced no signal")
local peak = source:to_audioregion ():maximum_amplitude (nil)
assert (math.abs (20 * math.log (peak, 10) + 6) < 0.1, "the sine peaks at " .. peak)

for _, f in ipairs (formats) do
  local region = ARDOUR.RegionFactory.clone_region (source, true, false)
  f.track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)

  local _, list, desc = ARDOUR.LuaAPI.plugin_automation (f.proc, f.which)
  assert (not list:isnil (), "no lane for the " .. f.name)
  for _, point in ipairs (lane) do
    local v = point[2] == "default" and desc.normal or f.value (point[2])
    list:add (Temporal.timepos_t (math.floor (point[1] * rate)), v, false, false)
  end
  assert (list:size () == #lane, f.name .. " lane has " .. list:size () .. " points")
  f.proc:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, f.param), false)
    :set_automation_state (ARDOUR.AutoState.Play)
end

-- Both tracks through their plug-in only (no fader, no panner).
local started = ARDOUR.LuaAPI.monotonic_time ()
for _, f in ipairs (formats) do
  local render = f.track:bounce_range (0, length, ARDOUR.InterThreadInfo (), f.proc, true, f.name .. " render")
  assert (not render:isnil (), "Ardour bounced no " .. f.name)
  f.render = render:to_audioregion ():to_readable ()
  assert (f.render:readable_length () == length and f.render:n_channels () == 2, f.name .. " render's size")
end
print (string.format ("rendered both in %.2f s", (ARDOUR.LuaAPI.monotonic_time () - started) / 1e6))

-- Where the lane holds still: from `settle` after it stopped moving until one
-- bounce cycle before it moves again. Ardour hands a VST3 each cycle's last lane
-- value in one queue, which the framework's VST3 applies from the cycle's first
-- sample, while the LV2 follows the lane to the sample: while it moves, the two
-- renders differ by design.
local windows = {}
for k = 1, #lane - 1 do
  if lane[k][2] == lane[k + 1][2] then
    local from = lane[k][1] + (k > 1 and settle or 0)
    local to = lane[k + 1][1] - (k + 1 < #lane and cycle / rate or 0)
    assert (to - from > 0.2, "a hold too short to compare")
    windows[#windows + 1] = { math.floor (from * rate), math.floor (to * rate), lane[k][2] }
  end
end

local block = 8192
local buffers = { ARDOUR.DSP.DspShm (block), ARDOUR.DSP.DspShm (block) }

-- The largest difference between the renders and each render's RMS in dBFS over
-- [from, to).
local function compare (from, to)
  local largest, energy = 0, { 0, 0 }
  for c = 0, 1 do
    local pos = from
    while pos < to do
      local n = math.min (block, to - pos)
      local data = {}
      for i, f in ipairs (formats) do
        assert (f.render:read (buffers[i]:to_float (0), pos, n, c) == n, "reading the " .. f.name .. " render")
        data[i] = buffers[i]:to_float (0):array ()
      end
      for j = 1, n do
        largest = math.max (largest, math.abs (data[1][j] - data[2][j]))
        energy[1] = energy[1] + data[1][j] * data[1][j]
        energy[2] = energy[2] + data[2][j] * data[2][j]
      end
      pos = pos + n
    end
  end
  local count = 2 * (to - from)
  return largest, 10 * math.log (energy[1] / count, 10), 10 * math.log (energy[2] / count, 10)
end

local levels = {}
for _, w in ipairs (windows) do
  local largest, lv2, vst3 = compare (w[1], w[2])
  print (string.format ("lane at %s dB, %.2f..%.2f s: LV2 %.2f dBFS, VST3 %.2f dBFS, largest difference %.3g",
                        tostring (w[3]), w[1] / rate, w[2] / rate, lv2, vst3, largest))
  assert (lv2 > -40, "the LV2 renders (near) silence")
  assert (largest <= tolerance, "the LV2 and VST3 renders differ by " .. largest .. " where the lane is at " .. tostring (w[3]) .. " dB")
  levels[#levels + 1] = lv2
end
print (string.format ("largest difference anywhere (the lane moving included): %.3g", (compare (0, length))))

-- The lane is heard: 24 dB more in comes out compressed, yet several decibels
-- louder (about 6 dB at the default ratio of 4:1).
assert (levels[2] - levels[1] > 4, string.format ("the lane moved the output by %.2f dB only", levels[2] - levels[1]))

-- Each plug-in reads back the lane's value where the transport stands (the engine
-- applies it at its next cycle).
local function read_back (f)
  return f.db ((ARDOUR.LuaAPI.get_plugin_insert_param (f.proc:to_insert (), f.which, false)))
end
local function at_top ()
  for _, f in ipairs (formats) do
    if math.abs (read_back (f)) >= 1e-5 then return false end
  end
  return true
end
s:request_locate (2 * rate, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 300 do
  if s:transport_sample () == 2 * rate and at_top () then break end
  ARDOUR.LuaAPI.usleep (10000)
end
assert (s:transport_sample () == 2 * rate, "the transport did not move")
for _, f in ipairs (formats) do
  print (f.name .. " reads back " .. read_back (f) .. " dB at 2 s")
  assert (math.abs (read_back (f)) < 1e-5, "the " .. f.name .. " reads back " .. read_back (f) .. " dB, not 0 dB")
end

close_session ()
print ("Ardour: the LV2 and the VST3 render the same lane the same")
