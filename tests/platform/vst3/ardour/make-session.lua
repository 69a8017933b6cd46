-- A new Ardour session at 48 kHz: a stereo bus with Ardour's own sine
-- generator and Quorvala as a VST 3 after it, at its defaults; saved.
-- Paths come from the environment.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(os.getenv("QV_SESSION"), "check", 48000), "no session made")
local bus = Session:new_audio_route(2, 2, nil, 1, "tone", ARDOUR.PresentationInfo.Flag.AudioBus,
                                    ARDOUR.PresentationInfo.max_order):front()
local tone = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not tone:isnil(), "no sine generator")
assert(bus:add_processor_by_index(tone, 0, nil, true) == 0)
-- Asking for the list brings Ardour's index of plug-ins up to date.
ARDOUR.LuaAPI.list_plugins()
local q = ARDOUR.LuaAPI.new_plugin(Session, "Quorvala", ARDOUR.PluginType.VST3, "")
assert(not q:isnil(), "Quorvala is not among Ardour's VST 3 plug-ins")
assert(bus:add_processor_by_index(q, 1, nil, true) == 0, "Quorvala did not fit the bus")
assert(Session:save_state("", false, false, false, false, false) == 0, "the session is not saved")
close_session()
io.stderr:write("made and saved\n")
