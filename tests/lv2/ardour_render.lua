-- Run by ardour7-lua (Ardour 7 headless) for the LV2 tests: a new session on the dummy
-- backend, a MIDI track whose instrument is Ardour's packaged ACE Reasonable Synth, the
-- gremmel MIDI plug-in before it with a test preset, three seconds exported as WAV.
-- Arguments: session folder, export folder, preset URI. Prints what happened, one line each.
local dir, out, preset = arg[1], arg[2], arg[3]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = create_session(dir, "gremmel", 48000)
assert(s, "no session")
-- Tracks made while the new engine is still settling can collide with its own ports.
ARDOUR.LuaAPI.usleep(300000)

local cv = ARDOUR.LuaAPI.new_plugin(s, "urn:gremmel:cv", ARDOUR.PluginType.LV2, "")
print("cv plugin: " .. (cv:isnil() and "refused" or "loaded"))

local synth = ARDOUR.LuaAPI.new_plugin_info("https://community.ardour.org/node/7596", ARDOUR.PluginType.LV2)
assert(not synth:isnil(), "no ACE Reasonable Synth")
local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, synth, nil, nil, 1, "seq",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
-- Ardour links a new track to the master bus later, in a thread of its own: an export before
-- that thread came round (as on a busy machine) is silent. The outputs are linked here, at once.
local master = s:master_out():input()
for c = 0, 1 do
  track:output():audio(c):connect(master:audio(c):name())
end
print("to master: " .. tostring(track:output():audio(0):connected_to(master:audio(0):name())
  and track:output():audio(1):connected_to(master:audio(1):name())))

local p = ARDOUR.LuaAPI.new_plugin(s, "urn:gremmel:midi", ARDOUR.PluginType.LV2, "")
print("midi plugin: " .. (p:isnil() and "refused" or "loaded"))
assert(not p:isnil())
assert(track:add_processor_by_index(p, 0, nil, true), "cannot place the plug-in before the synth")
local plugin = p:to_insert():plugin(0)
print("preset: " .. tostring(plugin:load_preset(plugin:preset_by_uri(preset))))

local e = s:simple_export()
e:set_folder(out)
e:set_name("render")
e:set_range(0, 48000 * 3)
e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") -- "WAV @ session-rate"
print("export: " .. tostring(e:run_export()))
-- Nothing of the session may outlive it: Lua would free the track after close_session has
-- taken the engine away beneath it.
e, plugin, p, master, track, tracks, synth, cv, s = nil, nil, nil, nil, nil, nil, nil, nil, nil
collectgarbage()
close_session()
