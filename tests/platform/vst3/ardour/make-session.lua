-- A new Ardour session at 48 kHz: a stereo bus with Ardour's own sine
-- generator and Quorvala as a VST 3 after it. Exports two seconds with the
-- plug-in at its defaults, then bypassed (the tone itself), then with a gain
-- of 6 dB, and saves the session. Paths come from the environment.
local session, out, preset = os.getenv("QV_SESSION"), os.getenv("QV_EXPORTS"), os.getenv("QV_PRESET")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(session, "check", 48000), "no session made")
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

function export(name)
  local e = Session:simple_export()
  e:set_folder(out .. "/" .. name)
  e:set_range(0, 96000)
  assert(e:set_preset(preset), "no export preset")
  assert(e:run_export(), "the export failed")
end

export("defaults")
q:deactivate()
export("tone")
q:activate()
assert(ARDOUR.LuaAPI.set_processor_param(q, 2, 6.0), "the gain is not set")
export("gain")
assert(Session:save_state("", false, false, false, false, false) == 0, "the session is not saved")
close_session()
io.stderr:write("made and saved\n")
