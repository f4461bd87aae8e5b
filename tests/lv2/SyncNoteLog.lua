-- An Ardour Lua DSP processor for the sync test: it passes MIDI and audio through and keeps
-- the session sample of every MIDI note-on in its shared memory, for SyncArdour.lua to read.
-- Lua's C arrays count from 1: slot 1 holds the count, the samples follow.
ardour {
	["type"] = "dsp",
	name = "gremmel sync note log",
	category = "Utility",
	license = "MIT",
	author = "gremmel tests",
	description = [[Keeps the session sample of every MIDI note-on.]]
}

local Slots = 4096

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } } end
function dsp_has_midi_input () return true end
function dsp_has_midi_output () return true end

function dsp_init (rate)
	self:shmem ():allocate (Slots + 1)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local start = Session:transport_sample ()
	local a = self:shmem ():to_int (0):array ()
	for k, b in ipairs (midiin) do
		local d = b["data"]
		-- Event times count from 1 within the cycle.
		if #d == 3 and (d[1] & 0xf0) == 0x90 and d[3] > 0 and a[1] < Slots then
			a[a[1] + 2] = start + b["time"] - 1
			a[1] = a[1] + 1
		end
		midiout[k] = { ["time"] = b["time"], ["data"] = d }
	end
end
