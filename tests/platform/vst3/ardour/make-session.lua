-- A new Ardour session at 48 kHz: a stereo bus with Ardour's own sine
-- generator and Quorvala as a VST 3 after it, at its defaults; saved.
-- Paths come from the environment. QV_QUIET=1 leaves the generator off (a
-- silent bus, as the window checks want it); QV_AUTOMATE=DB writes Quorvala's
-- gain as automation, played back: 0 dB for a second, up to DB over the next,
-- then held.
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
if os.getenv("QV_QUIET") == "1" then tone:deactivate() end
if os.getenv("QV_AUTOMATE") then
  local gain = q:to_insert():to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 2), false)
  assert(not gain:isnil() and gain:name() == "Zesileni", "no automation for the gain")
  local db = tonumber(os.getenv("QV_AUTOMATE"))
  for _, point in ipairs({{0, 0}, {48000, 0}, {96000, db}, {480000, db}}) do
    gain:alist():add(Temporal.timepos_t(point[1]), point[2], false, false)
  end
  gain:set_automation_state(ARDOUR.AutoState.Play)
end
assert(Session:save_state("", false, false, false, false, false) == 0, "the session is not saved")
close_session()
io.stderr:write("made and saved\n")
