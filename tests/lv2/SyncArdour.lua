-- Run by ardour7-lua (Ardour 7 headless, dummy backend) for the sync test.
--   make SESSION PRESET: a new session at 120 bpm in 4/4, a MIDI track whose instrument is
--     ACE Reasonable Synth, the gremmel MIDI plug-in before it with the preset, sync on at
--     1/16; saved.
--   first SESSION FOLDER EXPORT-PRESET PRESET: the same session, with "Minor pentatonic" on A
--     as well; its first eight seconds exported before the session is saved.
--   export SESSION FOLDER EXPORT-PRESET: the saved session, its first eight seconds exported
--     as WAV with the sync note log between plug-in and synth; prints each note-on's sample.
-- Prints what happened, one line each.
local mode, dir = arg[1], arg[2]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")

-- The plug-in's control parameter of that name.
local function parameter (plugin, name)
	for n = 0, 63 do
		local id, ok = plugin:nth_parameter (n, true)
		if not ok then break end
		if plugin:parameter_label (id) == name then return n end
	end
	error ("no parameter " .. name)
end

-- The first eight seconds of the session as WAV into folder, with the export preset.
local function export (s, folder, preset)
	local e = s:simple_export ()
	e:set_folder (folder)
	e:set_name ("render")
	e:set_range (0, 48000 * 8)
	print ("preset: " .. tostring (e:set_preset (preset)))
	print ("export: " .. tostring (e:run_export ()))
end

-- Ardour links a new track to the master bus later, in a thread of its own: a session saved
-- or exported before that thread came round (as on a busy machine) plays nothing. The track's
-- outputs are linked here, at once.
local function connect_to_master (s, track)
	local out, master = track:output (), s:master_out ():input ()
	for c = 0, 1 do
		out:audio (c):connect (master:audio (c):name ())
	end
end

-- Whether both of the track's outputs reach the master bus.
local function reaches_master (s, track)
	local out, master = track:output (), s:master_out ():input ()
	return out:audio (0):connected_to (master:audio (0):name ()) and out:audio (1):connected_to (master:audio (1):name ())
end

if mode == "make" or mode == "first" then
	local s = create_session (dir, "sync", 48000)
	assert (s, "no session")
	-- Tracks made while the new engine is still settling can collide with its own ports.
	ARDOUR.LuaAPI.usleep (300000)
	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (120, 120, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (tm)

	local synth = ARDOUR.LuaAPI.new_plugin_info ("https://community.ardour.org/node/7596", ARDOUR.PluginType.LV2)
	assert (not synth:isnil (), "no ACE Reasonable Synth")
	local track = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, synth, nil, nil, 1, "seq",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
	connect_to_master (s, track)
	local p = ARDOUR.LuaAPI.new_plugin (s, "urn:gremmel:midi", ARDOUR.PluginType.LV2, "")
	assert (not p:isnil (), "no gremmel MIDI plug-in")
	assert (track:add_processor_by_index (p, 0, nil, true) == 0, "cannot place the plug-in before the synth")
	local plugin = p:to_insert ():plugin (0)
	print ("preset: " .. tostring (plugin:load_preset (plugin:preset_by_uri (mode == "make" and arg[3] or arg[5]))))
	ARDOUR.LuaAPI.set_processor_param (p, parameter (plugin, "Sync"), 1)
	ARDOUR.LuaAPI.set_processor_param (p, parameter (plugin, "Division"), 4)
	print ("to master: " .. tostring (reaches_master (s, track)))
	if mode == "first" then
		ARDOUR.LuaAPI.set_processor_param (p, parameter (plugin, "Scale"), 10)
		ARDOUR.LuaAPI.set_processor_param (p, parameter (plugin, "Root"), 9)
		export (s, arg[3], arg[4])
	end
	print ("saved: " .. tostring (s:save_state ("", false, false, false, false, false) == 0))
else
	local s = load_session (dir, "sync")
	assert (s, "no session")
	local track = s:route_by_name ("seq")
	print ("to master: " .. tostring (reaches_master (s, track)))
	local log = ARDOUR.LuaAPI.new_luaproc (s, "gremmel sync note log")
	assert (not log:isnil (), "no note log")
	assert (track:add_processor_by_index (log, 1, nil, true) == 0, "cannot place the note log")
	export (s, arg[3], arg[4])
	local a = log:to_insert ():plugin (0):to_luaproc ():shmem ():to_int (0):array ()
	for k = 1, a[1] do print ("note-on " .. a[k + 1]) end
	print ("notes: " .. a[1])
end
close_session ()
