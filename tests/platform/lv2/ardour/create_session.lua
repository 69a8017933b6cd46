-- ardour7-lua create_session.lua DIR PRESET: a session at 48 kHz with one
-- stereo bus: Ardour's SinGen (1 kHz, -42 dBFS peak, so -45 dB RMS), then
-- Quorvala with the factory preset, loaded the way Ardour's preset menu does.
local dir, preset = arg[1], arg[2]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = create_session(dir, "qv", 48000)
assert(s, "cannot create the session")
local bus = s:new_audio_route(2, 2, nil, 1, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                              ARDOUR.PresentationInfo.max_order):front()
local sine = ARDOUR.LuaAPI.new_luaproc(s, "SinGen")
assert(not sine:isnil(), "no SinGen")
bus:add_processor_by_index(sine, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(sine, 0, 1000)
ARDOUR.LuaAPI.set_processor_param(sine, 1, -42)
local quorvala = ARDOUR.LuaAPI.new_plugin(s, "urn:tervane:quorvala", ARDOUR.PluginType.LV2, "")
assert(not quorvala:isnil(), "Ardour does not find urn:tervane:quorvala")
bus:add_processor_by_index(quorvala, 1, nil, true)
local plugin = quorvala:to_insert():plugin(0)
local record = plugin:preset_by_label(preset)
assert(record, "no preset " .. preset)
assert(plugin:load_preset(record), "the preset does not load")
s:save_state("", false, false, false, false, false)
close_session()
-- Unbuffered: the test takes the job for done on this word, even if Ardour then hangs.
io.stderr:write("created\n")
