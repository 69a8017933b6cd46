-- Opens the saved session and exports two seconds of the bus into
-- QV_EXPORTS/QV_EXPORT_NAME, with Quorvala bypassed (QV_BYPASS=1) or its
-- gain set in dB (QV_GAIN) first; QV_SAVE=1 saves the session after it.
-- QV_TONE_DB sets the tone's peak level; QV_FACTORY_PRESET loads that preset
-- the way Ardour's preset menu does, after telling which of the names in
-- QV_PRESET_NAMES ("A|B|...") the menu offers.
-- The tone generator plays whether or not the session left it off.
-- One export a run: Ardour 7.3 may crash freeing a second one's graph.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("QV_SESSION"), "check"), "the session does not open")
local q = Session:route_by_name("tone"):nth_plugin(1)
assert(not q:isnil() and q:display_name() == "Quorvala", "Quorvala is not on the bus")
local tone = Session:route_by_name("tone"):nth_plugin(0)
tone:activate()
if os.getenv("QV_TONE_DB") then
  assert(ARDOUR.LuaAPI.set_processor_param(tone, 1, tonumber(os.getenv("QV_TONE_DB"))), "the tone's level is not set")
end
if os.getenv("QV_FACTORY_PRESET") then
  local plugin = q:to_insert():plugin(0)
  for name in string.gmatch(os.getenv("QV_PRESET_NAMES") or "", "[^|]+") do
    if plugin:preset_by_label(name) then io.stderr:write("preset: " .. name .. "\n") end
  end
  local record = plugin:preset_by_label(os.getenv("QV_FACTORY_PRESET"))
  assert(record, "no preset " .. os.getenv("QV_FACTORY_PRESET"))
  assert(plugin:load_preset(record), "the preset does not load")
end
if os.getenv("QV_BYPASS") == "1" then q:deactivate() end
if os.getenv("QV_GAIN") then
  assert(ARDOUR.LuaAPI.set_processor_param(q, 2, tonumber(os.getenv("QV_GAIN"))), "the gain is not set")
end
local e = Session:simple_export()
e:set_folder(os.getenv("QV_EXPORTS") .. "/" .. os.getenv("QV_EXPORT_NAME"))
e:set_range(0, 96000)
assert(e:set_preset(os.getenv("QV_PRESET")), "no export preset")
assert(e:run_export(), "the export failed")
if os.getenv("QV_SAVE") == "1" then
  assert(Session:save_state("", false, false, false, false, false) == 0, "the session is not saved")
end
close_session()
io.stderr:write("exported\n")
