-- Ardour 7, headless (ardour7-lua on the dummy backend): a session with one track,
-- Plovex's LV2 inserted on it. Ardour's generic controls of the plug-in must read
-- the defaults its ports declare, and a value set on one must stay as set.
-- Exits 1 on any difference (the script's own error), 0 when all hold.

local dir = os.getenv ("PLOVEX_ARDOUR_SESSION")
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (512)
AudioEngine:start (false)

local s = create_session (dir, "plovex", 48000)
assert (s, "Ardour made no session")
local tracks = s:new_audio_track (2, 2, nil, 1, "Plovex", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local p = ARDOUR.LuaAPI.new_plugin (s, "https://quillmere.example/plugins/plovex", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "Ardour did not load the LV2")
tracks:front ():add_processor_by_index (p, 0, nil, true)

local insert = p:to_insert ()
local plugin = insert:plugin (0)

-- The input controls in port order, and the defaults the ports declare.
local expected = {
  { "Power", 1 }, { "Link", 1 }, { "External Sidechain", 0 }, { "Auto Fast", 0 }, { "Ratio", 1 },
  { "Meter Mode", 1 }, { "Input gain", -24.03 }, { "Output Gain", -24.03 }, { "Attack", 4 },
  { "Release", 4 }, { "Sidechain Highpass", 7.5 }, { "Mix", 100 }, { "Enabled", 1 },
}

local n = 0
for i = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
    n = n + 1
    local name, value = plugin:parameter_label (i), ARDOUR.LuaAPI.get_plugin_insert_param (insert, n - 1, false)
    print (name, value)
    assert (expected[n], "an input control more than expected: " .. name)
    assert (name == expected[n][1], "control " .. n .. " is " .. name .. ", not " .. expected[n][1])
    assert (math.abs (value - expected[n][2]) < 1e-4, name .. " reads " .. value .. ", not " .. expected[n][2])
  end
end
assert (n == #expected, n .. " input controls, not " .. #expected)

-- Four audio inputs (main and sidechain) and two outputs.
assert (insert:natural_input_streams ():n_audio () == 4, "inputs")
assert (insert:natural_output_streams ():n_audio () == 2, "outputs")

-- A control set through Ardour stays as set, in the port's unit.
assert (ARDOUR.LuaAPI.set_plugin_insert_param (insert, 6, -6.5), "setting Input gain")
local value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, 6, false)
assert (math.abs (value + 6.5) < 1e-4, "Input gain reads " .. value .. " after -6.5 was set")

close_session ()
print ("Ardour: all generic controls read their defaults")
